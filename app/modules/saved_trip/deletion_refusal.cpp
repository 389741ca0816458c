/*
 * Asks the routes service whether trips can be removed and, if not, presents an alert and returns
 * false.
 */
#include "app/modules/saved_trip/deletion_refusal.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"

namespace korvane {

bool deletionAllowed(const ISavedRoutesService& routes, platform::ViewController& presenter) {
  if (routes.canRemoveRoutes()) return true;
  // The OK action gets no handler, so nothing resumes the deletion once the alert is answered.
  presentAlert(presenter, localized(LocalizationKey::alertDeleteRefusedTitle),
               localized(LocalizationKey::alertDeleteRefusedMessage),
               platform::AlertControllerStyle::alert,
               {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                              platform::AlertActionStyle::defaultStyle)});
  return false;
}

}  // namespace korvane
