#pragma once

// SessionManager: the thin layer between the watch session service and the platform's watch link.
// It owns the link's session (none where the device has no watch support), is its delegate, and
// moves each of the link's callbacks to the main run loop, one posted task each, in delivery
// order, where it calls its own weakly held delegate. Sends pick a live message or a queued
// user-info transfer by the state of the link.
//
// Invariants:
//  1. The session never changes after construction; without one, sends do nothing and no
//     callback arrives.
//  2. Delegate calls happen on the main loop only; a delegate gone by then is not called.
//  3. A live message is sent only while the session is activated, the watch paired, its app
//     installed and reachable; otherwise the dictionary is queued as a user-info transfer.
//  4. The application context is updated only while activated, paired and installed; otherwise
//     the call does nothing and throws nothing.

#include <memory>

#include "platform/foundation/run_loop.hpp"
#include "platform/watch/watch_connectivity_session.hpp"

namespace korvane {

/// What the session manager tells its owner; each method is optional (does nothing unless
/// overridden). Called on the main loop.
class SessionManagerDelegate {
 public:
  virtual ~SessionManagerDelegate() = default;
  virtual void activationDidCompleted() {}
  virtual void didReciveWithData(const platform::Data& data) { (void)data; }
  /// A message or a user-info transfer.
  virtual void didReciveWithMessage(const platform::watch::WatchDictionary& message) {
    (void)message;
  }
  /// A message whose sender waits for the answer that `reply` sends; taken as a plain message
  /// unless overridden.
  virtual void didReciveWithMessage(const platform::watch::WatchDictionary& message,
                                    const platform::watch::WatchReplySender& reply) {
    (void)reply;
    didReciveWithMessage(message);
  }
  virtual void didReciveWithApplicationContext(
      const platform::watch::WatchDictionary& applicationContext) {
    (void)applicationContext;
  }
};

class SessionManager final : public platform::watch::WatchConnectivitySessionDelegate,
                             public std::enable_shared_from_this<SessionManager> {
 public:
  /// Holds `session` when it is supported, else none; callbacks are posted to `mainLoop`.
  SessionManager(std::shared_ptr<platform::watch::WatchConnectivitySession> session,
                 platform::RunLoop& mainLoop);

  bool hasSession() const { return session_ != nullptr; }
  void setDelegate(std::weak_ptr<SessionManagerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// Becomes the session's delegate and activates it.
  void activate();

  /// A live message when the watch app can be reached (invariant 3), else a queued user-info
  /// transfer. The handlers are for the live message only and run on the link's thread.
  void send(const platform::watch::WatchDictionary& message,
            platform::watch::WatchConnectivitySession::ReplyHandler replyHandler,
            platform::watch::WatchConnectivitySession::ErrorHandler errorHandler);

  /// Throws the link's error when the update fails (invariant 4).
  void updateApplicationContext(const platform::watch::WatchDictionary& applicationContext);

  // The link's callbacks, on its thread.
  void activationDidComplete(platform::watch::ActivationState state,
                             const std::optional<std::string>& error) override;
  void sessionDidBecomeInactive() override {}
  void sessionDidDeactivate() override {}
  void didReceiveMessage(const platform::watch::WatchDictionary& message) override;
  void didReceiveMessage(const platform::watch::WatchDictionary& message,
                         platform::watch::WatchReplySender reply) override;
  void didReceiveUserInfo(const platform::watch::WatchDictionary& userInfo) override;
  void didReceiveMessageData(const platform::Data& messageData) override;
  void didReceiveApplicationContext(
      const platform::watch::WatchDictionary& applicationContext) override;

 private:
  bool isActivatedPairedAndInstalled() const;
  /// Posts `call` for the delegate to the main loop (invariant 2).
  void forward(std::function<void(SessionManagerDelegate&)> call);

  const std::shared_ptr<platform::watch::WatchConnectivitySession> session_;
  platform::RunLoop& mainLoop_;
  std::weak_ptr<SessionManagerDelegate> delegate_;
};

}  // namespace korvane
