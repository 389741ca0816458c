#include "app/modules/saved_trip/read_only_refusal.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"

namespace korvane {

bool changeAllowed(const ISavedRoutesService& routes, platform::ViewController& presenter) {
  if (routes.canChangeRoutes()) return true;
  presentAlert(presenter, localized(LocalizationKey::alertReadOnlyRefusedTitle),
               localized(LocalizationKey::alertReadOnlyRefusedMessage),
               platform::AlertControllerStyle::alert,
               {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                              platform::AlertActionStyle::defaultStyle)});
  return false;
}

}  // namespace korvane
