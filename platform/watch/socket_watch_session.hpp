#pragma once

// SocketWatchSession: the watch link over a local socket, for a machine without a real watch. The
// phone side listens; a watch program (korvane-watch) connects, announces itself with a hello
// frame and then exchanges the frames of watch_frame.hpp.
//
// Design note. Invariants:
//  1. The link is private to the user: the socket's folder is ours and 0700, the socket 0600, and
//     a peer whose uid is not ours is answered with an error frame and closed.
//  2. One peer at a time: a second one is refused while the first is connected and has said
//     hello; until the first has, newcomers wait in the listening queue (invariant 8).
//  3. Only the I/O thread touches the sockets. Callers append frames to `outgoing_` under the
//     lock and wake the thread through the pipe; delegate calls and error handlers run on the I/O
//     thread, outside the lock.
//  4. Reachable only while a peer is connected and says so; paired and installed stay as the last
//     hello announced them, also after the peer left.
//  5. The user-info outbox holds at most one dictionary, the newest: every phone message is a
//     full snapshot, so an older one queued behind it tells the watch nothing.
//  6. The application context, once stored, is sent to the connected peer and again to each peer
//     that connects.
//  7. A frame announcing more than kMaxWatchFrameBytes closes its connection without its body
//     being read; a frame that does not decode is dropped. Neither stops the session.
//  8. A peer that has not said hello holds the one place for kHelloDeadline at most, and one
//     that stops in the middle of a frame for kFrameDeadline: both are dropped then.
//  9. What arrives before the app has set its delegate waits for it, in order (at most
//     kMaxHeldDeliveries calls; later ones are dropped with a warning), so a watch that connects
//     while the app is still starting loses nothing.
// 10. A message that wants a reply is answered only to the connection that sent it: a reply
//     that comes after that peer left, or after the session is gone, goes nowhere.
//
// States: listening (start() succeeded; not activated) -> activated (activate()) -> stopped
// (destructor: wakes and joins the thread, closes the sockets, removes the socket file if ours).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/private_socket.hpp"
#include "platform/foundation/result.hpp"
#include "platform/watch/watch_connectivity_session.hpp"
#include "platform/watch/watch_frame.hpp"

namespace platform::watch {

class SocketWatchSession final : public WatchConnectivitySession {
 public:
  /// Optional hooks, called on the I/O thread.
  struct Hooks {
    std::function<void(bool connected)> peerChanged;  // a peer connected (true) or left (false)
    std::function<void(std::string_view)> warning;    // a refused peer, an oversized frame, ...
  };

  /// Beside the app's request socket: the private runtime folder's "watch.sock".
  static std::filesystem::path defaultSocketPath();

  /// Seconds a peer has to say hello once accepted.
  static constexpr TimeInterval kHelloDeadline = 5;
  /// Seconds a frame that has begun to arrive has to arrive whole.
  static constexpr TimeInterval kFrameDeadline = 5;
  /// How often the I/O thread looks at the clock while a deadline runs, milliseconds.
  static constexpr int kClockCheckMilliseconds = 100;
  /// Delegate calls kept while the app has set no delegate yet (invariant 9).
  static constexpr std::size_t kMaxHeldDeliveries = 16;

  /// Listens at `socketPath`, or says why it cannot. Deadlines are kept on `clock` (the wall
  /// clock unless a test passes a virtual one).
  static Result<std::unique_ptr<SocketWatchSession>, std::string> start(
      const std::filesystem::path& socketPath, Hooks hooks = {},
      std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

  SocketWatchSession(const SocketWatchSession&) = delete;
  SocketWatchSession& operator=(const SocketWatchSession&) = delete;
  ~SocketWatchSession() override;

  bool isSupported() const override { return true; }
  void setDelegate(std::weak_ptr<WatchConnectivitySessionDelegate> delegate) override;
  void activate() override;
  ActivationState activationState() const override;
  bool isPaired() const override;
  bool isWatchAppInstalled() const override;
  bool isReachable() const override;
  void sendMessage(const WatchDictionary& message, ReplyHandler replyHandler,
                   ErrorHandler errorHandler) override;
  void transferUserInfo(const WatchDictionary& userInfo) override;
  void updateApplicationContext(const WatchDictionary& applicationContext) override;

  const std::filesystem::path& socketPath() const { return socketPath_; }
  /// User-info dictionaries waiting for a reachable peer: 0 or 1.
  std::size_t queuedUserInfoCount() const;

 private:
  SocketWatchSession(std::filesystem::path socketPath, Hooks hooks,
                     std::shared_ptr<const Clock> clock, PrivateListeningSocket listening,
                     int wakeRead, int wakeWrite);
  void serve();
  void acceptPeers();
  /// Reads what the peer sent; false when the connection is to be closed.
  bool readFromPeer();
  /// Writes what the socket takes; false when the peer is gone.
  bool writeToPeer();
  void dropPeer();
  /// Drops a peer whose hello or frame is overdue (invariant 8), saying what it did not do in
  /// time and telling it what was missing.
  void dropPeerOverdue(std::string_view what, std::string_view missing, TimeInterval deadline);
  /// The first deadline of the peer, when one runs.
  std::optional<Date> nextDeadline() const;
  void handleFrame(const WatchFrame& frame);
  using DelegateCall = std::function<void(WatchConnectivitySessionDelegate&)>;
  /// Calls the delegate, or holds the call until there is one (invariant 9).
  void deliver(DelegateCall call);
  void deliverHeld();
  /// The handler that answers the request `replyId` of the connected peer (invariant 10).
  WatchReplySender replySender(std::uint64_t replyId) const;
  void queueReply(std::uint64_t peer, std::uint64_t replyId, const WatchDictionary& reply);
  void runOnIoThread(std::function<void()> call);
  void warn(std::string_view text) const;
  void wake() const;
  // With mutex_ held:
  void queueFrameLocked(const WatchFrame& frame);
  void flushOutboxLocked();

  const std::filesystem::path socketPath_;
  const Hooks hooks_;
  const std::shared_ptr<const Clock> clock_;
  const PrivateListeningSocket listening_;
  const int wakeRead_;
  const int wakeWrite_;
  int peerFd_ = -1;                    // I/O thread only
  WatchFrameReader reader_;            // I/O thread only
  std::optional<Date> helloDeadline_;  // I/O thread only; while the peer has not said hello
  std::optional<Date> frameDeadline_;  // I/O thread only; while part of a frame has come
  std::deque<DelegateCall> held_;      // I/O thread only; until a delegate is set

  /// Where the replies handed out go: this session while it lives.
  struct ReplyRoute {
    explicit ReplyRoute(SocketWatchSession* owner) : session(owner) {}
    std::mutex mutex;
    SocketWatchSession* session;  // none once the session is being destroyed
  };
  const std::shared_ptr<ReplyRoute> replyRoute_;

  mutable std::mutex mutex_;
  std::weak_ptr<WatchConnectivitySessionDelegate> delegate_;
  ActivationState state_ = ActivationState::notActivated;
  bool paired_ = false;
  bool installed_ = false;
  bool reachable_ = false;
  bool connected_ = false;
  std::uint64_t peerNumber_ = 0;  // counts the peers taken; tells a reply's peer from a later one
  bool stopping_ = false;
  std::string outgoing_;
  std::optional<json::Json> queuedUserInfo_;
  std::optional<json::Json> context_;
  std::deque<std::function<void()>> ioCalls_;

  std::thread ioThread_;  // last: started once everything above exists
};

}  // namespace platform::watch
