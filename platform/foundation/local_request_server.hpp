#pragma once

// LocalRequestServer: the socket through which the extensions (widgets, the Today widget, the
// intent handler) hand open-URL and user-activity requests to the running app.
//
// Protocol: a Unix-domain stream socket; each request is one line of JSON, {"openURL": "..."} or
// {"userActivity": "..."}, answered with one line: {"ok":true} once the request was posted to the
// run loop, or {"ok":false,"error":"..."} after which the server closes that connection. The third
// kind, {"appIntent": "NAME"}, is answered only after the intent handler ran on the run loop:
// {"ok":true,"dialog":"..."} with the intent's dialog, or {"ok":false,"error":"..."} (the
// connection then stays open). Given an activity handler, a user activity is answered the same
// way, after the handler ran: {"ok":true} when the app continued it, else its refusal. A
// connection may send several requests in turn, and may send them before reading any answer
// (LocalRequestConnection keeps each connection's lines and answers).
//
// Invariants:
//  1. Only our own user reaches the app: the socket lives in a folder that is ours and 0700, is
//     itself 0600, and every peer's uid (SO_PEERCRED) must equal ours.
//  2. Bad input never stops the server: malformed JSON, a wrong kind, a line over the size limit
//     or a refused peer end that one connection only.
//  3. The handlers run on the run loop's thread, never on the worker; a request is answered "ok"
//     only after it was posted, an app intent only after its handler returned. The intent's
//     answer reaches the worker through the replies mailbox, which the posted block keeps alive,
//     so a block that runs after the server is gone writes into nothing that was freed.
//  4. A live socket at the path (another app answers) is never taken over; a stale one (nobody
//     answers) is replaced.
//  5. Nobody is locked out: a connection that neither finishes a line nor takes an answer within
//     LocalRequestConnection::kProgressDeadline, or whose request the app leaves unanswered for
//     kReplyDeadline (on the server's clock), is closed; every pending
//     connection is accepted on each turn, from a backlog of kListenBacklog; beyond
//     kMaxConnections at once a newcomer is answered "too many" and closed.
//  6. No answer is dropped while its peer is connected: answers wait per connection and are
//     written as the socket drains (poll for POLLOUT), never with a blocking send.
//
// States: listening (after start() succeeded) -> stopped (destructor: wakes the worker through a
// pipe, joins it, closes every connection and removes the socket file if it is still ours).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/local_request.hpp"
#include "platform/foundation/local_request_connection.hpp"
#include "platform/foundation/private_socket.hpp"
#include "platform/foundation/run_loop.hpp"

namespace platform {

/// Where the app listens: $XDG_RUNTIME_DIR/korvane/requests.sock, or without XDG_RUNTIME_DIR
/// /tmp/korvane-<uid>/requests.sock.
std::filesystem::path defaultLocalRequestSocketPath();

class LocalRequestServer {
 public:
  using Handler = std::function<void(const LocalRequest&)>;
  /// Performs the app intent of that name: its dialog, or why it could not be performed.
  using IntentHandler =
      std::function<Result<LocalRequestDialog, std::string>(const std::string& name)>;
  /// Continues the user activity of that type: why the app refused it, or nothing.
  using ActivityHandler = std::function<std::optional<std::string>(const std::string& type)>;
  static constexpr std::size_t kMaxRequestBytes = LocalRequestConnection::kMaxRequestBytes;
  // Open connections at once; more are refused, so idle clients cannot use up the descriptors.
  static constexpr std::size_t kMaxConnections = 32;
  static constexpr int kListenBacklog = 256;

  /// Listens at `socketPath` (its folder made private as above); each request is posted to
  /// `loop` and handed to `handler` there, each app intent to `intents` (none: app intents are
  /// refused), and each user activity to `activities` when given, which is then answered only
  /// after it ran: {"ok":true}, or {"ok":false,"error":...} with the app's refusal. Deadlines are
  /// kept on `clock` (the wall clock unless a test passes a virtual one). Returns the reason it
  /// could not listen instead (a folder that is not private, another app listening, a path too
  /// long, ...).
  static Result<std::unique_ptr<LocalRequestServer>, std::string> start(
      const std::filesystem::path& socketPath, Handler handler, RunLoop& loop,
      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
      IntentHandler intents = {}, ActivityHandler activities = {});

  LocalRequestServer(const LocalRequestServer&) = delete;
  LocalRequestServer& operator=(const LocalRequestServer&) = delete;
  ~LocalRequestServer();

  const std::filesystem::path& socketPath() const { return socketPath_; }

 private:
  struct Connection;
  class Replies;

  LocalRequestServer(std::filesystem::path socketPath, Handler handler, IntentHandler intents,
                     ActivityHandler activities, RunLoop& loop, std::shared_ptr<const Clock> clock,
                     PrivateListeningSocket listening, int wakeRead, int wakeWrite,
                     std::shared_ptr<Replies> replies);
  void serve();
  void post(const Connection& connection, LocalRequest request) const;
  void takeReplies(std::vector<Connection>& connections) const;
  void acceptAll(std::vector<Connection>& connections);
  void reapHungUp(std::vector<Connection>& connections) const;
  void serveConnection(Connection& connection, short events) const;

  std::filesystem::path socketPath_;
  Handler handler_;
  IntentHandler intents_;
  ActivityHandler activities_;  // empty: user activities are answered once posted
  RunLoop& loop_;
  std::shared_ptr<const Clock> clock_;
  PrivateListeningSocket listening_;  // the file we bound, so we remove only our own
  int wakeRead_;                      // the worker polls it; a byte (or its closing) means "stop"
  int wakeWrite_;
  std::shared_ptr<Replies> replies_;    // app intents' answers on their way to the worker
  std::uint64_t nextConnectionId_ = 0;  // worker only
  std::thread worker_;
};

}  // namespace platform
