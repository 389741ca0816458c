#pragma once

// Trips made of points one second apart, and their entries in the saved list, for the bridge's
// tests.

#include <memory>
#include <string>
#include <vector>

#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace korvane::bridge_test {

/// A trip created at `creationTime` with `count` moving points one second apart at `speed` m/s,
/// `allTime` seconds long; its statistics come from the points.
inline trellium::RoutePtr tripWithPoints(double creationTime, int count, double speed = 10,
                                         double allTime = 307) {
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), creationTime + i, 3, 5, speed, 100,
        platform::Coordinate2D{48.0 + 0.00009 * i, 11.0}, 0));
  }
  const trellium::RouteAdditionalInfo info(points, *calculator);
  auto route = std::make_shared<trellium::Route>(
      calculator, info, std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0), points,
      creationTime);
  route->setName("Ride " + std::to_string(static_cast<long long>(creationTime)));
  return route;
}

/// The trip's list entry: the same header without points, as the saved list holds it.
inline trellium::RoutePtr listEntry(const trellium::Route& stored) {
  auto entry = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), stored.additionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(*stored.timeInfo()),
      std::vector<trellium::LocationPointPtr>{}, stored.creationTime());
  entry->setName(stored.name());
  return entry;
}

}  // namespace korvane::bridge_test
