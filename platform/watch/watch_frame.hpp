#pragma once

// The frames of the local watch link. Each frame is a 4-byte big-endian length followed by that
// many bytes of UTF-8 JSON, one object with a "kind":
//   {"kind":"hello","paired":true,"installed":true,"reachable":true}   watch -> phone, first frame
//   {"kind":"reachability","reachable":false}                          watch -> phone
//   {"kind":"message"|"userInfo"|"context","body":{...}}               both ways
//   {"kind":"message","wantsReply":true,"replyId":7,"body":{...}}      watch -> phone
//   {"kind":"reply","replyId":7,"body":{...}}                          phone -> watch, its answer
//   {"kind":"data","body":"<base64>"}                                  both ways
//   {"kind":"error","message":"..."}                                   phone -> watch
// The body is the payload object unchanged, so a decoder of the payload reads it as it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/watch/watch_connectivity_session.hpp"

namespace platform::watch {

/// The largest frame body either side reads; a longer announced length ends the connection.
inline constexpr std::size_t kMaxWatchFrameBytes = 64 * 1024;

enum class WatchFrameKind { hello, reachability, message, userInfo, context, reply, data, error };

struct WatchFrame {
  WatchFrameKind kind = WatchFrameKind::message;
  bool paired = false;        // hello
  bool installed = false;     // hello
  bool reachable = false;     // hello, reachability
  bool wantsReply = false;    // message
  std::uint64_t replyId = 0;  // message that wants a reply, reply: pairs the two
  json::Json body;            // message, userInfo, context, reply: an object
  Data data;                  // data
  std::string errorMessage;   // error

  static WatchFrame hello(bool paired, bool installed, bool reachable);
  static WatchFrame reachability(bool reachable);
  /// A message, user-info, context or reply frame carrying `body`.
  static WatchFrame payload(WatchFrameKind kind, json::Json body);
  /// A message whose sender waits for the reply numbered `replyId`.
  static WatchFrame request(json::Json body, std::uint64_t replyId);
  /// The answer to the request numbered `replyId`.
  static WatchFrame reply(json::Json body, std::uint64_t replyId);
  static WatchFrame bytes(Data data);
  static WatchFrame error(std::string message);
};

/// The frame's JSON text behind its length prefix; json::EncodeError when the body cannot be
/// written as JSON.
std::string packWatchFrame(const WatchFrame& frame);

/// The frame a body of JSON text holds; nothing when the text is not JSON, has no known kind, or a
/// member has the wrong type (a body that is not an object where one is due, data that is not
/// base64, ...).
std::optional<WatchFrame> unpackWatchFrame(std::string_view text);

/// The name of a frame kind as written on the wire ("userInfo", ...).
std::string_view watchFrameKindName(WatchFrameKind kind);

/// Collects the bytes of one connection and cuts them into frame bodies.
class WatchFrameReader {
 public:
  enum class Status { needMore, frame, tooLarge };

  void append(std::string_view bytes) { buffer_.append(bytes); }
  /// Whether bytes of a frame not yet whole are held.
  bool holdsPartOfAFrame() const { return !buffer_.empty(); }

  /// The next complete frame body into `text`; tooLarge when the next frame announces more than
  /// kMaxWatchFrameBytes (its body is never read: the connection is to be closed).
  Status next(std::string& text);

 private:
  std::string buffer_;
};

/// A JSON object as a dictionary: texts stay texts, numbers and Booleans keep their kind, arrays
/// and objects nest. Nothing for anything else, and for a null anywhere (a dictionary has none).
std::optional<WatchDictionary> dictionaryFromJson(const json::Json& object);

/// A dictionary as a JSON object; nothing when it holds data, a date or a number JSON cannot
/// hold.
std::optional<json::Json> jsonFromDictionary(const WatchDictionary& dictionary);

}  // namespace platform::watch
