/*
 * Turns the speedometer settings, the recorder's trip and the saved trips into values for an
 * analog and a digital view. The settings become an appearance value that configure() applies;
 * speeds then arrive through update(), while markers and odometers are worked out afresh from the
 * services on each call. An optional carries the difference between "nothing to show" and a real
 * zero all the way to the views.
 */
#include "app/modules/active_trip/speedometer_feed.hpp"

#include <numeric>

#include "app/kit/trip_value_rules.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/units.hpp"

namespace korvane {

// The unit is read once and serves the dial's maximum and both unit texts, so they can't disagree.
// The nested braces fill the structs by position: the neighbouring bools would swap unnoticed if
// their order changed.
TripSpeedometerAppearance TripSpeedometerAppearance::fromSettings(const IUserSettings& settings) {
  const trellium::Units units = settings.speedUnitType();
  const std::string unitText = trellium::speedTitle(units);
  return {settings.speedometerType(),
          {maxValue(settings.speedometerScale(), units), unitText,
           settings.showSpeedometerDigitalSpeed(),
           settings.analogSpeedometerOdometerType() != OdometerType::off},
          {unitText, settings.showSpeedDecimalPointIsOn(),
           settings.digitalSpeedometerOdometerType() != OdometerType::off}};
}

SpeedometerFeed::SpeedometerFeed(AnalogSpeedometerView& analog, DigitalSpeedometerView& digital,
                                 SpeedometerFeedServices services)
    : analog_(analog), digital_(digital), services_(std::move(services)) {
  // The parameter has already been moved from here, so the provider must come from the member.
  analog_.setUnitsProvider(services_.unitsProvider);
  digital_.setUnitsProvider(services_.unitsProvider);
}

void SpeedometerFeed::configure(const TripSpeedometerAppearance& appearance) {
  digital_.configure(appearance.digital);
  analog_.configure(appearance.analog);
  const bool isDigital = appearance.speedometerType == SpeedometerType::digital;
  digital_.setHidden(!isDigital);
  analog_.setHidden(isDigital);
}

void SpeedometerFeed::update(double metresPerSecond) {
  auto dial = platform::requireOutlet(analog_.scaleView, "scaleView");
  dial->setSpeed(metresPerSecond);
  analog_.setSpeedText(dial->maxScaleValue, metresPerSecond);
  digital_.showSpeed(metresPerSecond);
}

void SpeedometerFeed::updateMarkers() {
  const auto& settings = services_.settings;
  const auto& recorder = services_.routeRecorder;
  // Every state but ready counts as under way, so a paused trip keeps its markers.
  const bool underWay = recorder->state() != RouteManagerState::readyToRecord;
  const auto& route = recorder->route();
  std::optional<double> maximum;
  if (underWay && settings->maxSpeedIndicatorIsOn()) {
    // Under way without a route gives a marker at 0, not a missing one. With only the maximum
    // switched on and no route, the dial gets (0, nullopt).
    maximum = route ? route->additionalInfo().maxSpeed : 0;
  }
  std::optional<double> average;
  if (underWay && settings->avgSpeedIndicatorIsOn()) {
    average = route ? TripValueRules::averageSpeed(*route, settings->averageSpeedType()) : 0;
  }
  // Called even when both are empty, so that markers of an earlier trip don't stay on the dial.
  platform::requireOutlet(analog_.scaleView, "scaleView")->setMarkers(maximum, average);
}

std::optional<double> SpeedometerFeed::odometerDistance(OdometerType kind) const {
  const auto& recorder = services_.routeRecorder;
  const bool underWay = recorder->state() != RouteManagerState::readyToRecord;
  // Zero while ready to record, even if the recorder still returns a route, so a trip already
  // saved isn't added twice to the all-trips sum.
  const double current =
      underWay && recorder->route() ? recorder->route()->additionalInfo().distance : 0;
  switch (kind) {
    case OdometerType::off:
      return std::nullopt;
    case OdometerType::current:
      return current;
    case OdometerType::all: {
      const auto& saved = services_.routesService->routes();
      // The 0.0 makes the running sum a double; an integer 0 would cut off fractions at each step.
      // Saved trips of 1000 and 2500 with 300 under way give 3800.
      return std::accumulate(saved.begin(), saved.end(), 0.0,
                             [](double sum, const trellium::RoutePtr& route) {
                               return sum + route->additionalInfo().distance;
                             }) +
             current;
    }
  }
  return std::nullopt;
}

void SpeedometerFeed::updateOdometers() {
  const auto& settings = services_.settings;
  // Tests for a value, not for non-zero: a distance of 0 is still set.
  if (const auto distance = odometerDistance(settings->analogSpeedometerOdometerType())) {
    auto odometer = platform::requireOutlet(analog_.odometerView, "odometerView");
    // A hidden odometer takes its value without animation.
    odometer->setDistance(*distance, odometer->isHidden() ? Animated::no : Animated::yes);
  }
  if (const auto distance = odometerDistance(settings->digitalSpeedometerOdometerType())) {
    auto odometer = platform::requireOutlet(digital_.odometerView, "odometerView");
    odometer->setDistance(*distance, odometer->isHidden() ? Animated::no : Animated::yes);
  }
}

}  // namespace korvane
