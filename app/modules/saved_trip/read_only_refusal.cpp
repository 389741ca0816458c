/*
 * Gate to run before changing saved trips: it asks the store afresh on each call and presents the
 * refusal itself, so on false a caller only has to stop.
 */
#include "app/modules/saved_trip/read_only_refusal.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"
#include "app/modules/saved_trip/trip_store_alerts.hpp"

namespace korvane {

bool changeAllowed(const ISavedRoutesService& routes, platform::ViewController& presenter) {
  if (routes.canChangeRoutes()) return true;
  presentOnTop(presenter,
               makeStoreOKAlert(LocalizationKey::alertReadOnlyRefusedTitle,
                                localized(LocalizationKey::alertReadOnlyRefusedMessage)));
  return false;
}

}  // namespace korvane
