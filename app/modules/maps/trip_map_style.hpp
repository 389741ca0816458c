#pragma once

// How a live trip map looks and answers, shared by the phone's live map page and the tablet's
// trip screen: the route map's set-up, the user marker by the recorder's state, the follow
// button's cycle and icons, the current-speed readout and the status bar over the map type.

#include <optional>
#include <string_view>

#include "app/core/route_manager_state.hpp"
#include "app/kit/status_bar_placeholder_view.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/maps/map_type.hpp"
#include "platform/ui/view_controller.hpp"
#include "tracking/route_map/route_map_view.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// Flags anchored at their foot, the speed-coloured line at the roads' width, the stored map
/// type, the flag pictures, the speed gradient of the appearance, then the user marker.
void setUpTripMap(trellium::RouteMapView& map, platform::MapType type, bool dark,
                  std::weak_ptr<trellium::RouteMapViewDelegate> delegate, RouteManagerState state);

/// The paused marker while the trip is paused, the active one otherwise.
void updateTripLocationImage(trellium::RouteMapView& map, RouteManagerState state);

/// off -> on -> on with heading -> off.
trellium::FollowUserTrackingMode nextFollowMode(trellium::FollowUserTrackingMode mode);
/// "mapFollowUserOffIcon", "mapFollowUserOnIcon" or "mapFollowUserHeadingIcon".
std::string_view followIconName(trellium::FollowUserTrackingMode mode);

/// The current speed on the map: one fraction digit rounded toward zero, the unit title right
/// after it, at 28 and 14 points in the value font; "-" at 28 without a speed.
platform::AttributedString mapSpeedText(const trellium::IUnitsProvider& units,
                                        std::optional<double> metresPerSecond);

/// The strip behind the status bar: the standard colour over the muted standard map.
StatusBarPlaceholderOption statusBarPlaceholderOption(platform::MapType type);
/// Over a map: dark content on the muted standard map in light mode, light content otherwise.
platform::StatusBarStyle statusBarStyleOverMap(platform::MapType type, bool dark);

}  // namespace korvane
