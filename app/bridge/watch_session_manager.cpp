/*
 * Guards the watch link in both directions. Outgoing calls look at the session's state first and
 * become a live message, a queued transfer, a context update or nothing. Incoming callbacks copy
 * their arguments into a closure, and one helper posts it to the main loop and looks up the
 * delegate there. An instance has to be owned by a shared_ptr, since both registering with the
 * session and posting take a pointer from it.
 */
#include "app/bridge/watch_session_manager.hpp"

#include <utility>

namespace korvane {

namespace pw = platform::watch;

// The support test runs before the move; a null or unsupported session leaves session_ null, which
// the sending methods test for.
SessionManager::SessionManager(std::shared_ptr<pw::WatchConnectivitySession> session,
                               platform::RunLoop& mainLoop)
    : session_(session && session->isSupported() ? std::move(session) : nullptr),
      mainLoop_(mainLoop) {}

void SessionManager::activate() {
  if (!session_) return;
  // Set before activating, so that the activation result finds its delegate.
  session_->setDelegate(weak_from_this());
  session_->activate();
}

// session_ must not be null here; both callers test it first.
bool SessionManager::isActivatedPairedAndInstalled() const {
  return session_->activationState() == pw::ActivationState::activated && session_->isPaired() &&
         session_->isWatchAppInstalled();
}

void SessionManager::send(const pw::WatchDictionary& message,
                          pw::WatchConnectivitySession::ReplyHandler replyHandler,
                          pw::WatchConnectivitySession::ErrorHandler errorHandler) {
  if (!session_) return;
  if (isActivatedPairedAndInstalled() && session_->isReachable()) {
    session_->sendMessage(message, std::move(replyHandler), std::move(errorHandler));
  } else {
    // Also taken when the watch is paired and its app installed but not reachable; the handlers
    // are then dropped uncalled.
    session_->transferUserInfo(message);
  }
}

void SessionManager::updateApplicationContext(const pw::WatchDictionary& applicationContext) {
  if (!session_ || !isActivatedPairedAndInstalled()) return;
  session_->updateApplicationContext(applicationContext);
}

void SessionManager::forward(std::function<void(SessionManagerDelegate&)> call) {
  // The strong self keeps the manager alive until the task runs. The delegate is looked up only
  // then, so one set after posting still gets the call.
  mainLoop_.post([self = shared_from_this(), call = std::move(call)] {
    if (auto delegate = self->delegate_.lock()) call(*delegate);
  });
}

void SessionManager::activationDidComplete(pw::ActivationState state,
                                           const std::optional<std::string>& error) {
  // A failed activation ends here; the delegate hears nothing of it.
  if (state != pw::ActivationState::activated || error) return;
  forward([](SessionManagerDelegate& delegate) { delegate.activationDidCompleted(); });
}

void SessionManager::didReceiveMessage(const pw::WatchDictionary& message) {
  // Captured by copy, because the task runs after this callback has returned.
  forward([message](SessionManagerDelegate& delegate) { delegate.didReciveWithMessage(message); });
}

void SessionManager::didReceiveMessage(const pw::WatchDictionary& message,
                                       pw::WatchReplySender reply) {
  forward([message, reply = std::move(reply)](SessionManagerDelegate& delegate) {
    delegate.didReciveWithMessage(message, reply);
  });
}

void SessionManager::didReceiveUserInfo(const pw::WatchDictionary& userInfo) {
  // A user-info transfer reaches the delegate exactly like a message.
  forward(
      [userInfo](SessionManagerDelegate& delegate) { delegate.didReciveWithMessage(userInfo); });
}

void SessionManager::didReceiveMessageData(const platform::Data& messageData) {
  forward(
      [messageData](SessionManagerDelegate& delegate) { delegate.didReciveWithData(messageData); });
}

void SessionManager::didReceiveApplicationContext(const pw::WatchDictionary& applicationContext) {
  forward([applicationContext](SessionManagerDelegate& delegate) {
    delegate.didReciveWithApplicationContext(applicationContext);
  });
}

}  // namespace korvane
