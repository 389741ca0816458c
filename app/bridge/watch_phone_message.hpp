#pragma once

// PhoneCommunicationMessage: the snapshot the phone sends the watch, every value already a
// display text in the user's units and language. "context" and "widgetStatistics" are always
// present; "location" only while a last fix is remembered and "route" only while the recorder
// holds a route; an absent member is left out, never null.

#include <optional>
#include <string>

#include "app/bridge/shared/widget_statistics_data.hpp"
#include "app/core/route_manager_state.hpp"
#include "app/core/settings_types.hpp"
#include "platform/foundation/json.hpp"
#include "platform/watch/watch_connectivity_session.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

struct PhoneCommunicationContext {
  RouteManagerState routeState = RouteManagerState::readyToRecord;  // written as its integer
  bool isEnoughData = false;
  bool canSaveRoute = true;
  bool isOnboardingShowed = true;
  bool isPrivacyPolicyConsent = false;
  bool operator==(const PhoneCommunicationContext&) const = default;
};

/// The display texts of one location fix.
struct LocationPointInfo {
  std::string heading;
  std::string speed;
  std::string speedUnit;
  std::string altitude;
  std::string coordinate;  // latitude text, a line feed, longitude text

  /// The texts of `point` in the unit system `units` is in now.
  static LocationPointInfo make(const trellium::LocationPoint& point,
                                const trellium::IUnitsProvider& units);
  bool operator==(const LocationPointInfo&) const = default;
};

/// The display values of the route being recorded.
struct RouteInfo {
  std::string allTime;
  double allTimeValue = 0;  // seconds
  std::string travelledTime;
  std::string stoppedTime;
  std::string maxSpeed;
  std::string averageSpeed;
  std::string distance;

  /// The values of `route`; the average speed is the moving one or distance over all time
  /// (0 when the all time is 0), as `averageSpeedType` says.
  static RouteInfo make(const trellium::Route& route, const trellium::IUnitsProvider& units,
                        SettingsAverageSpeedType averageSpeedType);
  bool operator==(const RouteInfo&) const = default;
};

struct PhoneCommunicationMessage {
  PhoneCommunicationContext context;
  std::optional<LocationPointInfo> location;
  std::optional<RouteInfo> route;
  WidgetStatisticsData widgetStatistics;

  platform::json::Json toJson() const;
  /// The watch side's reading: every member of each record required, "routeState" 0, 1 or 2;
  /// json::DecodeError otherwise.
  static PhoneCommunicationMessage fromJson(const platform::json::Json& json);

  /// The form in which the link takes the message: its JSON text parsed back into a dictionary.
  /// Nothing when it cannot be written as JSON (a number that is not finite).
  std::optional<platform::watch::WatchDictionary> dictionary() const;

  bool operator==(const PhoneCommunicationMessage&) const = default;
};

/// A duration as the watch shows it: the abbreviated hours-minutes-seconds text of the current
/// locale with its spaces removed ("1h2m3s"); "" when the formatter gives nothing.
std::string watchTimeText(double seconds);

/// A speed already in the display unit, rounded to a whole number with ties to even, with no
/// separators: the same text in every locale.
std::string watchSpeedText(double displaySpeed);

}  // namespace korvane
