#include "app/bridge/start_ride_intent.hpp"

#include "platform/foundation/localization.hpp"

namespace korvane {

platform::intents::IntentResult StartRideIntent::perform() {
  if (handle_) handle_(ExternalAction::startRecording);
  return {platform::localizedString("Shortcuts__StartRide_Done")};
}

std::vector<platform::intents::AppShortcut> AppShortcuts::appShortcuts() const {
  return {{startRideIntentFactory(),
           {kPhrase},
           "Shortcuts__StartRide_ShortTitle",
           kSystemImageName,
           StartRideIntent::kName}};
}

platform::intents::AppIntentFactory AppShortcuts::startRideIntentFactory() const {
  return [handle = handle_]() -> std::unique_ptr<platform::intents::AppIntent> {
    return std::make_unique<StartRideIntent>(handle);
  };
}

}  // namespace korvane
