#pragma once

// The diagnostic attachment of the support mail, "log.txt": the user's three display settings,
// the all-time statistics of the saved trips and the figures of the trip being recorded.
//
// It is made from typed values only, copied when the mail is written: it never dumps the
// settings, the user defaults, the log file or the environment, so a connection string, a
// password or anything else stored beside the settings cannot reach the mail. The numbers are
// the raw values (seconds, metres, metres per second), not the user's units: support reads them.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/core/settings_types.hpp"
#include "app/core/speedometer_types.hpp"
#include "tracking/route.hpp"
#include "tracking/statistics_calculator.hpp"
#include "tracking/units.hpp"

namespace korvane {

class IUserSettings;

struct DiagnosticLog {
  /// The trip being recorded.
  struct CurrentTrip {
    double creationTime = 0;   // seconds since 2001-01-01 UTC
    double distance = 0;       // metres
    double maxSpeed = 0;       // m/s
    double minSpeed = 0;       // m/s
    double maxElevation = 0;   // metres
    double minElevation = 0;   // metres
    double stoppedTime = 0;    // seconds
    double travelledTime = 0;  // seconds, all time less stopped time
  };

  SpeedometerType speedometerType = SpeedometerType::analog;
  trellium::Units units = trellium::Units::km;
  SettingsAverageSpeedType averageSpeedType = SettingsAverageSpeedType::moving;
  trellium::RoutesStatistics statistics;  // over the saved trips
  std::size_t tripCount = 0;              // saved trips
  std::optional<CurrentTrip> currentTrip;

  /// The values of now: the settings read once, the statistics over `routes` (each non-null).
  static DiagnosticLog capture(const trellium::RoutePtr& currentRoute,
                               std::span<const trellium::RoutePtr> routes,
                               const IUserSettings& settings);

  /// The fourteen lines joined by "\n", without a final newline; the last line is the current
  /// trip's block of eight lines, or empty.
  std::string text() const;
};

}  // namespace korvane
