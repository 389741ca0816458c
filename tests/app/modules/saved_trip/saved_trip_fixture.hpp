#pragma once

// A launched app with the trip log open, saved trips through the real service and store, and a
// scripted cloud account, for the saved-trip screens' tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "app/modules/tabs/main_coordinator.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/services/map_image_generator.hpp"
#include "platform/cloud/fake_cloud_container.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test::saved_trip_test {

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

class SavedTripTest : public ShellFixture {
 protected:
  /// A header as the service lists it: the figures, no points.
  RoutePtr headerOf(const RoutePtr& route) const {
    for (const auto& listed : services().routesService->routes()) {
      if (listed->routeID() == route->routeID()) return listed;
    }
    return nullptr;
  }
  void SetUp() override { cloud = fakeCloud; }
  void TearDown() override {
    std::thread([this] { fakeCloud->deliverAnswers(); }).join();
    settle();
  }
  void open() {
    storeConsent();
    launch();
    answer("Action__Accept");
    coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::tripLog));
    settle();
  }
  void save(const std::vector<RoutePtr>& trips) {
    for (const auto& trip : trips) services().routesService->add(trip);
    waitForStore();
  }
  void waitForStore() {
    settle();
    delegate->services().databaseProvider->waitUntilWritesFinished();
    settle();
    delegate->services().mapImages->waitUntilJobsAnswered();
    settle();
  }
  std::shared_ptr<platform::NavigationController> navigation() {
    return std::dynamic_pointer_cast<platform::NavigationController>(
        coordinator()->mainCoordinator()->tabs()[0].controller);
  }
  std::shared_ptr<korvane::TripLogCoordinator> tripLog() {
    return std::dynamic_pointer_cast<korvane::TripLogCoordinator>(
        coordinator()->mainCoordinator()->tabs()[0].coordinator);
  }
  /// Opens the trip's saved-trip screen as a tap in the log does.
  std::shared_ptr<korvane::SavedTripInfoViewController> details(const RoutePtr& header) {
    tripLog()->showDetails(header);
    settle();
    return std::dynamic_pointer_cast<korvane::SavedTripInfoViewController>(
        navigation()->topViewController());
  }
  static std::string value(const std::weak_ptr<korvane::DataViewCell>& cell) {
    return cell.lock()->value().string();
  }
  std::string text(std::string_view key) { return platform::localizedString(key); }

  std::shared_ptr<platform::FakeCloudContainer> fakeCloud =
      std::make_shared<platform::FakeCloudContainer>();
};

}  // namespace shell_test::saved_trip_test
