#pragma once

// WatchConnectivitySession: the link between the phone app and its companion watch app. The app
// holds one session for the process (or none where the device has no watch support) and is told
// of the link's events through a weakly held delegate.
//
// Threads: every delegate call arrives on the session's own I/O thread, never on the caller's;
// sends and the link state may be read and called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/defaults_value.hpp"

namespace platform::watch {

/// A dictionary as it crosses the link: text keys, property-list values.
using WatchDictionary = DefaultsValue::Dictionary;

enum class ActivationState { notActivated = 0, inactive = 1, activated = 2 };

/// The link's failures: a message that could not be sent, a context that could not be stored.
class WatchSessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Sends the answer to a message whose sender waits for one; callable from any thread.
using WatchReplySender = std::function<void(const WatchDictionary& reply)>;

class WatchConnectivitySessionDelegate {
 public:
  virtual ~WatchConnectivitySessionDelegate() = default;

  /// Activation ended in `state`; `error` says why when it failed.
  virtual void activationDidComplete(ActivationState state,
                                     const std::optional<std::string>& error) = 0;
  virtual void sessionDidBecomeInactive() = 0;
  virtual void sessionDidDeactivate() = 0;
  virtual void didReceiveMessage(const WatchDictionary& message) = 0;
  /// A message whose sender waits for the answer that `reply` sends.
  virtual void didReceiveMessage(const WatchDictionary& message, WatchReplySender reply) = 0;
  virtual void didReceiveUserInfo(const WatchDictionary& userInfo) = 0;
  virtual void didReceiveMessageData(const Data& messageData) = 0;
  virtual void didReceiveApplicationContext(const WatchDictionary& applicationContext) = 0;
};

class WatchConnectivitySession {
 public:
  using ReplyHandler = std::function<void(const WatchDictionary& reply)>;
  using ErrorHandler = std::function<void(const WatchSessionError& error)>;

  virtual ~WatchConnectivitySession() = default;

  /// Whether this device can pair with a watch at all; without it the app holds no session.
  virtual bool isSupported() const = 0;

  virtual void setDelegate(std::weak_ptr<WatchConnectivitySessionDelegate> delegate) = 0;
  virtual void activate() = 0;

  virtual ActivationState activationState() const = 0;
  virtual bool isPaired() const = 0;
  virtual bool isWatchAppInstalled() const = 0;
  virtual bool isReachable() const = 0;

  /// A live message; a failure reaches `errorHandler` on the session's thread.
  virtual void sendMessage(const WatchDictionary& message, ReplyHandler replyHandler,
                           ErrorHandler errorHandler) = 0;
  /// Queued and delivered once the watch app can be reached.
  virtual void transferUserInfo(const WatchDictionary& userInfo) = 0;
  /// The newest state for the watch app; throws WatchSessionError when it cannot be stored.
  virtual void updateApplicationContext(const WatchDictionary& applicationContext) = 0;
};

}  // namespace platform::watch
