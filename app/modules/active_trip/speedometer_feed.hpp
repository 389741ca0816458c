#pragma once

// What the phone's speedometer page and the tablet's speedometer panel do alike to their two
// speedometers: configure both from the settings, feed both every speed, place the dial's
// markers and roll both odometers. Both speedometers are always configured and fed, whichever
// one shows, so that switching shows current values at once. Settings, recorder and saved trips
// are asked again on each call; no value is kept here (the views skip what they already show).
// Building a feed is cheap: the views ignore a units provider they already have.

#include <memory>
#include <optional>
#include <string>

#include "app/core/speedometer_types.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "app/storage/app_user_settings.hpp"

namespace korvane {

class IRouteRecorder;
class ISavedRoutesService;

/// What the feed reads: the speedometer settings, the trip under way, the saved trips (for the
/// all-trips odometer) and the units both speedometers show.
struct SpeedometerFeedServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
};

/// How the two speedometers look, from the speedometer settings.
struct TripSpeedometerAppearance {
  SpeedometerType speedometerType;
  AnalogSpeedometerView::Appearance analog;
  DigitalSpeedometerView::Appearance digital;

  static TripSpeedometerAppearance fromSettings(const IUserSettings& settings);
  bool operator==(const TripSpeedometerAppearance&) const = default;
};

class SpeedometerFeed {
 public:
  /// Hands both speedometers the units they show.
  SpeedometerFeed(AnalogSpeedometerView& analog, DigitalSpeedometerView& digital,
                  SpeedometerFeedServices services);

  /// Configures both (digital first), then shows the chosen one and hides the other.
  void configure(const TripSpeedometerAppearance& appearance);
  /// The dial's needle and speed label, and the digital readout.
  void update(double metresPerSecond);
  /// The maximum and average markers of the trip under way (none when not under way or
  /// switched off).
  void updateMarkers();
  /// Both odometers by their settings; an odometer set to off keeps what it showed.
  void updateOdometers();

  /// Metres for an odometer of `kind`: the current trip, or the saved trips plus the current
  /// one; nothing for off.
  std::optional<double> odometerDistance(OdometerType kind) const;

 private:
  AnalogSpeedometerView& analog_;
  DigitalSpeedometerView& digital_;
  SpeedometerFeedServices services_;
};

}  // namespace korvane
