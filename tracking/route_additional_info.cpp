#include "tracking/route_additional_info.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/maps/map_point.hpp"

namespace trellium {

namespace {

/// Folds `value` into the extremes [minimum, maximum]; the first finite value sets both. A value
/// that is not finite is left out, so the statistics never hold one.
void foldExtreme(double value, double& minimum, double& maximum, bool isFirst) {
  if (!std::isfinite(value)) return;
  if (isFirst || minimum == RouteAdditionalInfo::kLargestValue) {
    minimum = maximum = value;
    return;
  }
  minimum = std::min(minimum, value);
  maximum = std::max(maximum, value);
}

/// `total + value` when that is finite; otherwise `total` stays as it is (an absurd value, or
/// one that would overflow the sum, is left out) and false is returned.
bool addFinite(double& total, double value) {
  const double sum = total + value;
  if (!std::isfinite(sum)) return false;
  total = sum;
  return true;
}

}  // namespace

RouteAdditionalInfo::RouteAdditionalInfo(double distance, double minX, double maxX, double minY,
                                         double maxY, double minSpeed, double maxSpeed,
                                         double averageSpeedMoving, double minElevation,
                                         double maxElevation, double totalAscent,
                                         double totalDescent)
    : distance(distance),
      minX(minX),
      maxX(maxX),
      minY(minY),
      maxY(maxY),
      minSpeed(minSpeed),
      maxSpeed(maxSpeed),
      averageSpeedMoving(averageSpeedMoving),
      minElevation(minElevation),
      maxElevation(maxElevation),
      totalAscent(totalAscent),
      totalDescent(totalDescent) {}

RouteAdditionalInfo::RouteAdditionalInfo(std::span<const LocationPointPtr> points,
                                         const ILocationPointCalculator& calculator)
    : minX(kLargestValue),
      minY(kLargestValue),
      minSpeed(kLargestValue),
      minElevation(kLargestValue) {
  MovingSpeedTally tally{points.size(), 0, 0.0, std::nullopt, {}};
  const LocationPoint* previous = nullptr;
  platform::MapPoint previousMapPoint;
  for (const LocationPointPtr& pointPtr : points) {
    const LocationPoint& point = *pointPtr;
    // Projected once here for both the bounds and the step distance.
    const platform::MapPoint mapPoint = platform::mapPointForCoordinate(point.coordinate());
    foldExtremes(point, mapPoint, previous == nullptr);
    if (point.pointType().isMoving()) {
      countMovingSpeed(tally, point.speed());
      if (previous != nullptr && !previous->pointType().isStartPause()) {
        addStep(point, mapPoint, *previous, previousMapPoint, calculator);
      }
    }
    previous = &point;
    previousMapPoint = mapPoint;
  }
  if (tally.movingPoints > 0) {
    averageSpeedMoving = tally.speedSum / static_cast<double>(tally.movingPoints);
  }
  if (previous != nullptr) {
    tally.lastCoordinate = previous->coordinate();
    tally.lastMapPoint = previousMapPoint;
  }
  tally_ = tally;
}

RouteAdditionalInfo RouteAdditionalInfo::appending(
    const LocationPoint& point, std::span<const LocationPointPtr> pointsBefore,
    const ILocationPointCalculator& calculator) const {
  RouteAdditionalInfo result = *this;
  MovingSpeedTally tally = tallyBefore(pointsBefore);
  const LocationPoint* last = pointsBefore.empty() ? nullptr : pointsBefore.back().get();
  const platform::MapPoint mapPoint = platform::mapPointForCoordinate(point.coordinate());
  result.foldExtremes(point, mapPoint, last == nullptr);
  if (point.pointType().isMoving()) {
    if (countMovingSpeed(tally, point.speed())) {
      result.averageSpeedMoving = tally.speedSum / static_cast<double>(tally.movingPoints);
    }
    if (last != nullptr && !last->pointType().isStartPause()) {
      // Points are shared and may have been edited since: the kept projection serves only
      // while the last point still has the coordinate it was made from.
      const platform::Coordinate2D lastCoordinate = last->coordinate();
      const platform::MapPoint lastMapPoint = tally.lastCoordinate == lastCoordinate
                                                  ? tally.lastMapPoint
                                                  : platform::mapPointForCoordinate(lastCoordinate);
      result.addStep(point, mapPoint, *last, lastMapPoint, calculator);
    }
  }
  ++tally.pointsCovered;
  tally.lastCoordinate = point.coordinate();
  tally.lastMapPoint = mapPoint;
  result.tally_ = tally;
  return result;
}

RouteAdditionalInfo::MovingSpeedTally RouteAdditionalInfo::tallyBefore(
    std::span<const LocationPointPtr> pointsBefore) const {
  if (tally_.has_value() && tally_->pointsCovered == pointsBefore.size()) return *tally_;
  // Statistics built from stored numbers (or handed a list they were not computed over):
  // count the moving points once and take their sum back from the stored mean.
  const auto moving = static_cast<std::size_t>(
      std::count_if(pointsBefore.begin(), pointsBefore.end(),
                    [](const LocationPointPtr& p) { return p->pointType().isMoving(); }));
  return MovingSpeedTally{pointsBefore.size(),
                          moving,
                          averageSpeedMoving * static_cast<double>(moving),
                          std::nullopt,
                          {}};
}

bool RouteAdditionalInfo::countMovingSpeed(MovingSpeedTally& tally, double speed) {
  if (!addFinite(tally.speedSum, speed)) return false;
  ++tally.movingPoints;
  return true;
}

void RouteAdditionalInfo::foldExtremes(const LocationPoint& point, platform::MapPoint mapPoint,
                                       bool isFirstPoint) {
  // The first point sets every extreme: starting the maximums at 0 would report a maximum of 0
  // for a trip whose altitudes are all below sea level.
  foldExtreme(mapPoint.x, minX, maxX, isFirstPoint);
  foldExtreme(mapPoint.y, minY, maxY, isFirstPoint);
  foldExtreme(point.speed(), minSpeed, maxSpeed, isFirstPoint);
  foldExtreme(point.altitude(), minElevation, maxElevation, isFirstPoint);
}

void RouteAdditionalInfo::addStep(const LocationPoint& point, platform::MapPoint mapPoint,
                                  const LocationPoint& previous,
                                  platform::MapPoint previousMapPoint,
                                  const ILocationPointCalculator& calculator) {
  addFinite(distance,
            calculator.distanceWithMapPoints(point, mapPoint, previous, previousMapPoint));
  const double rise = point.altitude() - previous.altitude();
  if (rise > 0) {
    addFinite(totalAscent, rise);
  } else if (rise < 0) {
    addFinite(totalDescent, -rise);
  }
}

bool RouteAdditionalInfo::operator==(const RouteAdditionalInfo& other) const {
  return distance == other.distance && minX == other.minX && maxX == other.maxX &&
         minY == other.minY && maxY == other.maxY && minSpeed == other.minSpeed &&
         maxSpeed == other.maxSpeed && averageSpeedMoving == other.averageSpeedMoving &&
         minElevation == other.minElevation && maxElevation == other.maxElevation;
}

std::string RouteAdditionalInfo::debugDescription() const {
  return fmt::format(
      "distance: {}\nminX: {}\nmaxX: {}\nminY: {}\nmaxY: {}\nminSpeed: {}\nmaxSpeed: {}\n"
      "averageSpeedMoving: {}\nminElevation: {}\nmaxElevation: {}\ntotalAscent: {}\n"
      "totalDescent: {}",
      distance, minX, maxX, minY, maxY, minSpeed, maxSpeed, averageSpeedMoving, minElevation,
      maxElevation, totalAscent, totalDescent);
}

}  // namespace trellium
