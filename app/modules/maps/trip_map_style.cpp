/*
 * Holds the look of a live trip map as free functions without state of their own: each works from
 * its arguments and either changes the map it is given or returns a value. setUpTripMap() runs
 * once per map and ends with the user marker, which updateTripLocationImage() then swaps whenever
 * the recorder's state changes. The follow, speed and status-bar helpers only translate a mode,
 * speed or type, so a screen can call them at any time.
 */
#include "app/modules/maps/trip_map_style.hpp"

#include <string>
#include <vector>

#include "app/kit/app_formatter.hpp"
#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/named_colors.hpp"

namespace korvane {

namespace {

constexpr const char* kTripMapSpeedFont = "HelveticaNeueLTPro-Bd";
constexpr double kTripMapSpeedValueSize = 28;  // points
constexpr double kTripMapSpeedUnitSize = 14;   // points

}  // namespace

void setUpTripMap(trellium::RouteMapView& map, platform::MapType type, bool dark,
                  std::weak_ptr<trellium::RouteMapViewDelegate> delegate, RouteManagerState state) {
  // Our start and end badges are round: their centres stand on the line's ends.
  map.setStartAndFinishAnnotationAnchorPoint({0.5, 0.5});
  map.setRouteMapType(trellium::RouteMapType::renderingRoute);
  map.setRouteLineWidth(trellium::RouteLineWidthType::basedOnMapRoads());
  map.setMapType(type);
  map.setStartImage(imageNamed("startRouteFlag"));
  map.setFinishImage(imageNamed("endRouteFlag"));
  std::vector<platform::Color> colors;
  // Each colour is fixed to its light or dark variant here, as the map receives plain colours.
  for (const auto& color : speedGradientColors()) colors.push_back(color.resolved(dark));
  map.setGradientColors(std::move(colors));
  map.setDelegate(std::move(delegate));
  updateTripLocationImage(map, state);
}

void updateTripLocationImage(trellium::RouteMapView& map, RouteManagerState state) {
  // Only a suspended trip gets the paused marker; with no trip running the active one is shown.
  map.setLocationImage(image(state == RouteManagerState::suspended ? ImageKeys::icPausedUserLocation
                                                                   : ImageKeys::icUserLocation));
}

trellium::FollowUserTrackingMode nextFollowMode(trellium::FollowUserTrackingMode mode) {
  using Mode = trellium::FollowUserTrackingMode;
  switch (mode) {
    case Mode::off:
      return Mode::on;
    case Mode::on:
      return Mode::onWithHeading;
    case Mode::onWithHeading:
      return Mode::off;
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler can warn
  // when a new mode is left out above.
  return Mode::on;
}

std::string_view followIconName(trellium::FollowUserTrackingMode mode) {
  switch (mode) {
    case trellium::FollowUserTrackingMode::off:
      return "mapFollowUserOffIcon";
    case trellium::FollowUserTrackingMode::on:
      return "mapFollowUserOnIcon";
    case trellium::FollowUserTrackingMode::onWithHeading:
      return "mapFollowUserHeadingIcon";
  }
  return "mapFollowUserOffIcon";
}

platform::AttributedString mapSpeedText(const trellium::IUnitsProvider& units,
                                        std::optional<double> metresPerSecond) {
  // No speed is different from standing still: an absent value gives a lone dash without a unit,
  // while 0 goes through the formatter and shows as a number.
  if (!metresPerSecond) {
    platform::TextAttributes attributes;
    attributes.font = appFont(kTripMapSpeedFont, kTripMapSpeedValueSize);
    return platform::AttributedString("-", attributes);
  }
  return AppFormatter::valueText(units.speedText(*metresPerSecond, 1, ""), kTripMapSpeedFont,
                                 kTripMapSpeedValueSize, kTripMapSpeedUnitSize);
}

StatusBarPlaceholderOption statusBarPlaceholderOption(platform::MapType type) {
  // Only the muted type counts as standard here; the plain standard type gets the other option,
  // like satellite and hybrid.
  return type == platform::MapType::mutedStandard ? StatusBarPlaceholderOption::standard
                                                  : StatusBarPlaceholderOption::other;
}

platform::StatusBarStyle statusBarStyleOverMap(platform::MapType type, bool dark) {
  // Muted standard in light mode is the one case for dark content. Hybrid in light mode and muted
  // standard in dark mode both give light content.
  if (type != platform::MapType::mutedStandard || dark) {
    return platform::StatusBarStyle::lightContent;
  }
  return platform::StatusBarStyle::darkContent;
}

}  // namespace korvane
