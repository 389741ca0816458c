/*
 * Turns watch frames into bytes and back: a frame is a four-byte length followed by a JSON object
 * whose "kind" says which other members it has. packWatchFrame builds that form; on the receiving
 * side WatchFrameReader::next cuts the byte stream into JSON texts and unpackWatchFrame decodes
 * one text. Bodies are converted separately, by dictionaryFromJson and jsonFromDictionary, which
 * recurse through nested values together with valueFromJson and jsonFromValue. A text that does
 * not decode gives an empty optional and leaves the reader untouched, so the frames behind it can
 * still be read.
 */
#include "platform/watch/watch_frame.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>

namespace platform::watch {

namespace {

constexpr std::size_t kWatchFrameLengthBytes = 4;

// Searched in both directions, by name and by kind, so a kind missing here could neither be packed
// under its own name nor be recognised on arrival.
constexpr std::array<std::pair<WatchFrameKind, std::string_view>, 8> kWatchFrameKindNames{{
    {WatchFrameKind::hello, "hello"},
    {WatchFrameKind::reachability, "reachability"},
    {WatchFrameKind::message, "message"},
    {WatchFrameKind::userInfo, "userInfo"},
    {WatchFrameKind::context, "context"},
    {WatchFrameKind::reply, "reply"},
    {WatchFrameKind::data, "data"},
    {WatchFrameKind::error, "error"},
}};

std::optional<WatchFrameKind> watchFrameKindNamed(std::string_view name) {
  for (const auto& [kind, text] : kWatchFrameKindNames) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

// One unsupported value fails the whole conversion: in {"a":1,"b":[null]} the null empties the
// result for the array and then for the object, so the caller does not get a dictionary with a
// gap.
std::optional<DefaultsValue> valueFromJson(const json::Json& value) {
  switch (value.type()) {
    case json::Json::value_t::boolean:
      return DefaultsValue(value.get<bool>());
    case json::Json::value_t::number_integer:
      return DefaultsValue(value.get<std::int64_t>());
    case json::Json::value_t::number_unsigned:
      return DefaultsValue(value.get<std::uint64_t>());
    case json::Json::value_t::number_float:
      return DefaultsValue(value.get<double>());
    case json::Json::value_t::string:
      return DefaultsValue(value.get<std::string>());
    case json::Json::value_t::array: {
      DefaultsValue::Array array;
      for (const json::Json& element : value) {
        auto converted = valueFromJson(element);
        if (!converted) return std::nullopt;
        array.push_back(std::move(*converted));
      }
      return DefaultsValue(std::move(array));
    }
    case json::Json::value_t::object: {
      auto dictionary = dictionaryFromJson(value);
      if (!dictionary) return std::nullopt;
      return DefaultsValue(std::move(*dictionary));
    }
    default:
      return std::nullopt;  // null, binary, discarded
  }
}

std::optional<json::Json> jsonFromValue(const DefaultsValue& value) {
  return std::visit(
      [](const auto& stored) -> std::optional<json::Json> {
        using Stored = std::decay_t<decltype(stored)>;
        // Refused rather than written as a string, which valueFromJson would read back as plain
        // text. Raw bytes can travel in a data frame instead.
        if constexpr (std::is_same_v<Stored, Data> || std::is_same_v<Stored, Date>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<Stored, double>) {
          // JSON has no number for NaN or infinity.
          if (!std::isfinite(stored)) return std::nullopt;
          return json::Json(stored);
        } else if constexpr (std::is_same_v<Stored, DefaultsValue::Array>) {
          json::Json array = json::Json::array();
          for (const DefaultsValue& element : stored) {
            auto converted = jsonFromValue(element);
            if (!converted) return std::nullopt;
            array.push_back(std::move(*converted));
          }
          return array;
        } else if constexpr (std::is_same_v<Stored, WatchDictionary>) {
          return jsonFromDictionary(stored);
        } else {
          return json::Json(stored);
        }
      },
      value.storage());
}

}  // namespace

WatchFrame WatchFrame::hello(bool paired, bool installed, bool reachable) {
  WatchFrame frame;
  frame.kind = WatchFrameKind::hello;
  frame.paired = paired;
  frame.installed = installed;
  frame.reachable = reachable;
  return frame;
}

WatchFrame WatchFrame::reachability(bool reachable) {
  WatchFrame frame;
  frame.kind = WatchFrameKind::reachability;
  frame.reachable = reachable;
  return frame;
}

WatchFrame WatchFrame::payload(WatchFrameKind kind, json::Json body) {
  WatchFrame frame;
  frame.kind = kind;
  frame.body = std::move(body);
  return frame;
}

// The other side sends replyId back in its reply frame, which is how an answer is matched to its
// request.
WatchFrame WatchFrame::request(json::Json body, std::uint64_t replyId) {
  WatchFrame frame = payload(WatchFrameKind::message, std::move(body));
  frame.wantsReply = true;
  frame.replyId = replyId;
  return frame;
}

WatchFrame WatchFrame::reply(json::Json body, std::uint64_t replyId) {
  WatchFrame frame = payload(WatchFrameKind::reply, std::move(body));
  frame.replyId = replyId;
  return frame;
}

WatchFrame WatchFrame::bytes(Data data) {
  WatchFrame frame;
  frame.kind = WatchFrameKind::data;
  frame.data = std::move(data);
  return frame;
}

WatchFrame WatchFrame::error(std::string message) {
  WatchFrame frame;
  frame.kind = WatchFrameKind::error;
  frame.errorMessage = std::move(message);
  return frame;
}

std::string_view watchFrameKindName(WatchFrameKind kind) {
  for (const auto& [known, text] : kWatchFrameKindNames) {
    if (known == kind) return text;
  }
  // This name is not in the table, so unpackWatchFrame rejects a frame that carries it.
  return "unknown";
}

std::string packWatchFrame(const WatchFrame& frame) {
  json::Json object = json::Json::object();
  object["kind"] = std::string(watchFrameKindName(frame.kind));
  // Only the members that belong to the kind are written. unpackWatchFrame looks them up by the
  // same names, so the two switches have to change together.
  switch (frame.kind) {
    case WatchFrameKind::hello:
      object["paired"] = frame.paired;
      object["installed"] = frame.installed;
      object["reachable"] = frame.reachable;
      break;
    case WatchFrameKind::reachability:
      object["reachable"] = frame.reachable;
      break;
    case WatchFrameKind::message:
      if (frame.wantsReply) {
        object["wantsReply"] = true;
        object["replyId"] = frame.replyId;
      }
      object["body"] = frame.body;
      break;
    case WatchFrameKind::reply:
      object["replyId"] = frame.replyId;
      object["body"] = frame.body;
      break;
    case WatchFrameKind::userInfo:
    case WatchFrameKind::context:
      object["body"] = frame.body;
      break;
    case WatchFrameKind::data:
      object["body"] = base64Encode(frame.data);
      break;
    case WatchFrameKind::error:
      object["message"] = frame.errorMessage;
      break;
  }
  const std::string text = json::dump(object);
  const auto length = static_cast<std::uint32_t>(text.size());
  std::string packed;
  packed.reserve(kWatchFrameLengthBytes + text.size());
  // Highest byte first: a text of 300 bytes, 0x12C, gets the prefix 0, 0, 1, 44.
  for (int shift = 24; shift >= 0; shift -= 8) {
    packed.push_back(static_cast<char>((length >> shift) & 0xFF));
  }
  packed += text;
  return packed;
}

std::optional<WatchFrame> unpackWatchFrame(std::string_view text) {
  // A DecodeError thrown while parsing or looking up a member ends here as an empty result, so
  // malformed text from a peer does not unwind through the I/O thread.
  try {
    const json::Json object = json::parse(text);
    const auto kind = watchFrameKindNamed(json::getString(object, "kind"));
    if (!kind) return std::nullopt;
    WatchFrame frame;
    frame.kind = *kind;
    switch (*kind) {
      case WatchFrameKind::hello:
        frame.paired = json::getBool(object, "paired");
        frame.installed = json::getBool(object, "installed");
        frame.reachable = json::getBool(object, "reachable");
        break;
      case WatchFrameKind::reachability:
        frame.reachable = json::getBool(object, "reachable");
        break;
      case WatchFrameKind::message:
        // wantsReply may be missing, as packWatchFrame writes it only when true; replyId is looked
        // up only when an answer is wanted.
        if (const json::Json* wantsReply = json::optionalMember(object, "wantsReply")) {
          frame.wantsReply = json::getBool(*wantsReply);
        }
        if (frame.wantsReply) frame.replyId = json::getUInt64(object, "replyId");
        frame.body = json::member(object, "body");
        // dictionaryFromJson takes nothing but objects, so a body of another type is refused
        // already here.
        if (!frame.body.is_object()) return std::nullopt;
        break;
      case WatchFrameKind::reply:
        frame.replyId = json::getUInt64(object, "replyId");
        [[fallthrough]];
      case WatchFrameKind::userInfo:
      case WatchFrameKind::context:
        frame.body = json::member(object, "body");
        if (!frame.body.is_object()) return std::nullopt;
        break;
      case WatchFrameKind::data: {
        auto bytes = base64Decode(json::getString(object, "body"));
        if (!bytes) return std::nullopt;
        frame.data = std::move(*bytes);
        break;
      }
      case WatchFrameKind::error:
        frame.errorMessage = json::getString(object, "message");
        break;
    }
    return frame;
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

// Takes at most one frame out, so the caller repeats until needMore. After tooLarge nothing has
// been removed and another call would give the same answer, so the caller has to give up the
// connection.
WatchFrameReader::Status WatchFrameReader::next(std::string& text) {
  if (buffer_.size() < kWatchFrameLengthBytes) return Status::needMore;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kWatchFrameLengthBytes; ++i) {
    // Goes through unsigned char because a negative char would set the high bits when widened. The
    // bytes 0, 0, 1, 44 give 1 after the third step and 1 * 256 + 44 = 300 after the fourth.
    length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
  }
  // Checked before waiting for the body; otherwise the buffer would grow towards whatever length
  // the peer announced.
  if (length > kMaxWatchFrameBytes) return Status::tooLarge;
  if (buffer_.size() < kWatchFrameLengthBytes + length) return Status::needMore;
  text.assign(buffer_, kWatchFrameLengthBytes, length);
  // With a length of 300 and 310 bytes buffered, 304 are removed and 6 stay: the prefix and the
  // first two bytes of the next frame.
  buffer_.erase(0, kWatchFrameLengthBytes + length);
  return Status::frame;
}

std::optional<WatchDictionary> dictionaryFromJson(const json::Json& object) {
  if (!object.is_object()) return std::nullopt;
  WatchDictionary dictionary;
  for (const auto& [key, value] : object.items()) {
    auto converted = valueFromJson(value);
    if (!converted) return std::nullopt;
    dictionary.emplace(key, std::move(*converted));
  }
  return dictionary;
}

// Gives nothing when one value cannot be written, since a shortened object would look complete to
// the peer.
std::optional<json::Json> jsonFromDictionary(const WatchDictionary& dictionary) {
  json::Json object = json::Json::object();
  for (const auto& [key, value] : dictionary) {
    auto converted = jsonFromValue(value);
    if (!converted) return std::nullopt;
    object[key] = std::move(*converted);
  }
  return object;
}

}  // namespace platform::watch
