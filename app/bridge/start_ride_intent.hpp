#pragma once

// StartRideIntent: the app intent behind the app shortcut "Start My Track". It opens the app and
// hands startRecording to the app coordinator, which holds it until launch has finished and
// starts a recording only when the recorder is ready (a running recording goes on). The dialog
// is the same in every case, worded so that it claims no success it cannot know of.
//
// AppShortcuts: the app's one app shortcut, backed by StartRideIntent.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/external_action.hpp"
#include "platform/intents/app_intent.hpp"

namespace korvane {

class StartRideIntent final : public platform::intents::AppIntent {
 public:
  static constexpr const char* kName = "StartRideIntent";
  /// Where the action goes: the app coordinator's handle(), when there is one.
  using ActionHandler = std::function<void(ExternalAction)>;

  explicit StartRideIntent(ActionHandler handle) : handle_(std::move(handle)) {}

  std::string titleKey() const override;
  bool openAppWhenRun() const override { return true; }
  platform::intents::IntentResult perform() override;

 private:
  ActionHandler handle_;
};

class AppShortcuts final : public platform::intents::AppShortcutsProvider {
 public:
  static constexpr const char* kPhrase = "Start My Track";
  static constexpr const char* kSystemImageName = "play.circle";

  explicit AppShortcuts(StartRideIntent::ActionHandler handle) : handle_(std::move(handle)) {}

  std::vector<platform::intents::AppShortcut> appShortcuts() const override;
  /// Makes a new StartRideIntent over the same handler.
  platform::intents::AppIntentFactory startRideIntentFactory() const;

 private:
  StartRideIntent::ActionHandler handle_;
};

}  // namespace korvane
