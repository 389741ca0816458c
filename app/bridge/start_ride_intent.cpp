/*
 * Offers the system one shortcut whose factory builds a fresh intent around a copy of the stored
 * handler; running that intent passes a start request to the handler and returns the closing
 * dialog.
 */
#include "app/bridge/start_ride_intent.hpp"

#include "app/kit/localization_key.hpp"
#include "app/kit/localization_key_raw.hpp"

namespace korvane {

std::string StartRideIntent::titleKey() const {
  return std::string(rawValue(LocalizationKey::shortcutsStartRideTitle));
}

platform::intents::IntentResult StartRideIntent::perform() {
  // Calling an empty std::function throws std::bad_function_call, so the request is skipped when
  // no handler was given.
  if (handle_) handle_(ExternalAction::startRecording);
  return {localized(LocalizationKey::shortcutsStartRideDone)};
}

std::vector<platform::intents::AppShortcut> AppShortcuts::appShortcuts() const {
  return {{startRideIntentFactory(),
           {kPhrase},
           std::string(rawValue(LocalizationKey::shortcutsStartRideShortTitle)),
           kSystemImageName,
           StartRideIntent::kName}};
}

platform::intents::AppIntentFactory AppShortcuts::startRideIntentFactory() const {
  return [handle = handle_]() -> std::unique_ptr<platform::intents::AppIntent> {
    return std::make_unique<StartRideIntent>(handle);
  };
}

}  // namespace korvane
