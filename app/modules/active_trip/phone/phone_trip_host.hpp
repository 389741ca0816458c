#pragma once

// IPhoneTripHost: what the phone's trip tab needs of the controller that hosts it (the tab
// container): a place for the paused-trip sheet over its bottom panel, the trip controls the sheet
// resumes through, the flag that the head-up display covers it, the controller to present on, and
// the external actions it carries out.

#include <memory>

#include "app/kit/coordinator.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"

namespace platform {
class ViewController;
}  // namespace platform

namespace korvane {

class TripControls;

class IPhoneTripHost : public IExternalActionHandler {
 public:
  /// The paused sheet's strip, shown over the bottom panel; the trip coordinator builds the sheet
  /// with it.
  static constexpr double kSheetRevealedHeight = 63;  // points

  virtual bool isHUDShown() const = 0;
  virtual void setHUDShown(bool shown) = 0;
  virtual std::shared_ptr<IPausedTripPulleyController> pausedRoutePulley() const = 0;
  virtual void setPausedRoutePulley(std::shared_ptr<IPausedTripPulleyController> pulley) = 0;
  /// The host's trip controls, which the paused-trip sheet resumes through.
  virtual std::shared_ptr<TripControls> tripControls() const = 0;
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
};

}  // namespace korvane
