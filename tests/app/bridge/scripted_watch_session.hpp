/*
 * Stands in for the phone's side of a watch link without any real connection. Code under test
 * calls it as a WatchConnectivitySession; the answers come from public fields that a test may
 * change at any time, and activations and sends are appended to `calls` in order. Two switches
 * make messages or context updates fail.
 */
#pragma once

// A watch link whose state the test sets and whose sends it records as "kind {json}" lines.

#include <memory>
#include <string>
#include <vector>

#include "platform/watch/watch_connectivity_session.hpp"
#include "platform/watch/watch_frame.hpp"

namespace korvane::bridge_test {

namespace pw = platform::watch;

class ScriptedWatchSession final : public pw::WatchConnectivitySession {
 public:
  bool isSupported() const override { return true; }
  void setDelegate(std::weak_ptr<pw::WatchConnectivitySessionDelegate> delegate) override {
    this->delegate = std::move(delegate);
  }
  void activate() override { calls.push_back("activate"); }
  pw::ActivationState activationState() const override { return state; }
  bool isPaired() const override { return paired; }
  bool isWatchAppInstalled() const override { return installed; }
  bool isReachable() const override { return reachable; }
  void sendMessage(const pw::WatchDictionary& message, ReplyHandler,
                   ErrorHandler errorHandler) override {
    // Recorded even when it fails. The error handler then runs inside this very call, and the
    // reply handler is never called.
    calls.push_back("message " + text(message));
    if (failMessages && errorHandler) errorHandler(pw::WatchSessionError("not reachable"));
  }
  void transferUserInfo(const pw::WatchDictionary& userInfo) override {
    calls.push_back("userInfo " + text(userInfo));
  }
  void updateApplicationContext(const pw::WatchDictionary& context) override {
    // Thrown before anything is recorded, so a refused context leaves no line, unlike a failed
    // message.
    if (failContext) throw pw::WatchSessionError("the context store is full");
    calls.push_back("context " + text(context));
  }

  static std::string text(const pw::WatchDictionary& dictionary) {
    return platform::json::dump(*pw::jsonFromDictionary(dictionary));
  }

  // The defaults describe a link that is ready for use. activate() only records its call and
  // leaves this state as it is.
  pw::ActivationState state = pw::ActivationState::activated;
  bool paired = true;
  bool installed = true;
  bool reachable = true;
  bool failMessages = false;
  bool failContext = false;
  std::weak_ptr<pw::WatchConnectivitySessionDelegate> delegate;
  std::vector<std::string> calls;
};

}  // namespace korvane::bridge_test
