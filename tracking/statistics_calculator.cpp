/*
 * Folds the trips' stored figures in one pass: sums and maxima go straight into the result, while
 * the averages are summed aside and divided by the trip count at the end.
 */
#include "tracking/statistics_calculator.hpp"

#include <algorithm>

namespace trellium {

RoutesStatistics StatisticsCalculator::calculate(std::span<const RoutePtr> routes) {
  RoutesStatistics result;
  // Besides giving zeros, this return protects front() and the divisions by count below.
  if (routes.empty()) return result;

  double sumAverageMoving = 0;
  double sumAverageTotal = 0;
  double sumAverageElevation = 0;
  // Starting from the first trip instead of 0 keeps negative maxima: altitudes of -30 and -10 give
  // -10.
  result.maxSpeed = routes.front()->additionalInfo().maxSpeed;
  result.maxAltitude = routes.front()->additionalInfo().maxElevation;
  for (const RoutePtr& route : routes) {
    const RouteTimeInfo& time = *route->timeInfo();
    const RouteAdditionalInfo& info = route->additionalInfo();
    result.totalTime += time.allTime;
    result.travelTime += time.allTime - time.stoppedTime;
    result.stoppedTime += time.stoppedTime;
    result.distance += info.distance;
    result.maxSpeed = std::max(result.maxSpeed, info.maxSpeed);
    result.maxAltitude = std::max(result.maxAltitude, info.maxElevation);
    sumAverageMoving += info.averageSpeedMoving;
    // A trip with no time adds 0 but still counts in the divisor. Trips of 1000 m in 100 s and
    // 1000 m in 400 s give (10 + 2.5) / 2 = 6.25 m/s, not 2000 / 500 = 4.
    sumAverageTotal += time.allTime == 0 ? 0.0 : info.distance / time.allTime;
    sumAverageElevation += info.averageElevation();
  }
  const auto count = static_cast<double>(routes.size());
  result.tripsCount = static_cast<std::int64_t>(routes.size());
  result.avgSpeedTravel = sumAverageMoving / count;
  result.avgSpeedTotal = sumAverageTotal / count;
  result.avgAltitude = sumAverageElevation / count;
  return result;
}

RoutesTotals StatisticsCalculator::totals(std::span<const RoutePtr> routes) {
  RoutesTotals result;
  for (const RoutePtr& route : routes) {
    result.totalTime += route->timeInfo()->allTime;
    result.distance += route->additionalInfo().distance;
  }
  return result;
}

}  // namespace trellium
