#pragma once

// Saved trips for the saved-trip screens' tests, opened from the trip log as a tap there opens
// them, over the real service and store and a scripted cloud account.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "tests/app/modules/stored_trips_fixture.hpp"

namespace saved_trip_test {

using trellium::RoutePtr;

inline constexpr double kSavedTripStart = 800'000'000;  // seconds since 2001

/// `seconds` one-second moving points at `speed` m/s climbing from `altitude` m, then a stop.
inline std::vector<trellium::LocationPointPtr> drivePoints(double start, int seconds, double speed,
                                                           double altitude) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i <= seconds; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), start + i, 3.0, 4.0, speed + i % 3, altitude + i,
        platform::Coordinate2D{50.0 + i * 2e-4, 8.0 + i * 1e-4}, 90.0));
  }
  return points;
}

inline RoutePtr savedTrip(double start, int seconds = 60, double speed = 10, double altitude = 100,
                          double stopped = 10) {
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(0, seconds + stopped, stopped),
      std::vector<trellium::LocationPointPtr>{}, start);
  route->setPoints(drivePoints(start, seconds, speed, altitude));
  return route;
}

class SavedTripTest : public korvane::testing::StoredTripsFixture {
 protected:
  /// A header as the service lists it: the figures, no points.
  RoutePtr headerOf(const RoutePtr& route) const {
    for (const auto& listed : routesService->routes()) {
      if (listed->routeID() == route->routeID()) return listed;
    }
    return nullptr;
  }
  std::shared_ptr<korvane::TripLogCoordinator> tripLog() { return tripLogCoordinator; }
  /// Opens the trip's saved-trip screen as a tap in the log does.
  std::shared_ptr<korvane::SavedTripInfoViewController> details(const RoutePtr& header) {
    tripLog()->showDetails(header);
    settle();
    return std::dynamic_pointer_cast<korvane::SavedTripInfoViewController>(
        navigation->topViewController());
  }
};

}  // namespace saved_trip_test
