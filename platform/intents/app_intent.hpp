#pragma once

// App intents and app shortcuts: actions an app offers the system, which the system runs on the
// user's word (a phrase, a tile in the shortcuts list) without the user opening a screen first.
// An AppShortcutsProvider lists the app's shortcuts; the system reads them and, when the user
// picks one, makes the shortcut's intent and calls perform() on the main loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::intents {

/// What an intent gives back: the dialog the system says or shows.
struct IntentResult {
  std::string dialog;
  bool operator==(const IntentResult&) const = default;
};

class AppIntent {
 public:
  virtual ~AppIntent() = default;
  /// The localisation key of the intent's title.
  virtual std::string titleKey() const = 0;
  /// Whether the system brings the app forward before it performs the intent.
  virtual bool openAppWhenRun() const { return false; }
  /// Runs the intent; on the main loop.
  virtual IntentResult perform() = 0;
};

using AppIntentFactory = std::function<std::unique_ptr<AppIntent>()>;

/// One shortcut the system offers for the app.
struct AppShortcut {
  AppIntentFactory intent;
  std::vector<std::string> phrases;
  std::string shortTitleKey;  // localisation key
  std::string systemImageName;
  std::string intentName;  // the name the app registers the intent under (AppIntentRegistry)
};

class AppShortcutsProvider {
 public:
  virtual ~AppShortcutsProvider() = default;
  virtual std::vector<AppShortcut> appShortcuts() const = 0;
  /// The colour of the shortcuts' tiles; empty: the system's default.
  virtual std::string shortcutTileColor() const { return {}; }
};

}  // namespace platform::intents
