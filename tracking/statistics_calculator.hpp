#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "tracking/route.hpp"

namespace trellium {

/// All-time figures over a list of saved trips.
struct RoutesStatistics {
  std::int64_t tripsCount = 0;
  double totalTime = 0;       // seconds, sum of all times
  double travelTime = 0;      // seconds, sum of all time less stopped time
  double stoppedTime = 0;     // seconds
  double distance = 0;        // metres
  double maxSpeed = 0;        // m/s, largest trip maximum
  double avgSpeedTravel = 0;  // m/s, mean of the trips' moving averages (each trip weighs 1)
  double avgSpeedTotal = 0;   // m/s, mean of the trips' distance / all time (0 for no time)
  double maxAltitude = 0;     // metres, largest trip maximum
  double avgAltitude = 0;     // metres, mean of the trips' average elevations

  bool operator==(const RoutesStatistics&) const = default;
};

/// Sum of all times and of distances over a list of trips.
struct RoutesTotals {
  double totalTime = 0;  // seconds
  double distance = 0;   // metres

  bool operator==(const RoutesTotals&) const = default;
};

/// Folds trip headers (times and statistics only; points are never read) into the figures of
/// the statistics screen, the analytics and the reports. Stateless.
class StatisticsCalculator {
 public:
  /// Sums start at 0; the two maxima start from the first trip's value, so trips whose maxima
  /// are all negative give a negative result; means divide by the number of trips. An empty
  /// list gives 0 everywhere. Every route must be non-null.
  static RoutesStatistics calculate(std::span<const RoutePtr> routes);

  static RoutesTotals totals(std::span<const RoutePtr> routes);
};

}  // namespace trellium
