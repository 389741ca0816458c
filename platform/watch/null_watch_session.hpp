/*
 * Answers the session interface with constants and empty bodies, so it keeps no state, starts no
 * thread and needs no order of calls.
 */
#pragma once

#include "platform/watch/watch_connectivity_session.hpp"

namespace platform::watch {

/// The session of a device without watch support: nothing is ever sent or received.
class NullWatchSession final : public WatchConnectivitySession {
 public:
  bool isSupported() const override { return false; }
  void setDelegate(std::weak_ptr<WatchConnectivitySessionDelegate>) override {}
  void activate() override {}
  // Stays notActivated even after activate(), which makes no delegate call either.
  ActivationState activationState() const override { return ActivationState::notActivated; }
  bool isPaired() const override { return false; }
  bool isWatchAppInstalled() const override { return false; }
  bool isReachable() const override { return false; }
  // Both handlers are discarded uncalled, so a caller must not wait for either of them.
  void sendMessage(const WatchDictionary&, ReplyHandler, ErrorHandler) override {}
  void transferUserInfo(const WatchDictionary&) override {}
  void updateApplicationContext(const WatchDictionary&) override {}
};

}  // namespace platform::watch
