#pragma once

// The trip log in a launched app: a real store in a scratch folder, the real saved-routes
// service, injected taps; trips saved as ending a recording saves them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/modules/tabs/main_coordinator.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/modules/trip_log/editing_panel_view.hpp"
#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "app/services/map_image_generator.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test::trip_log_test {

using korvane::TripLogDataSource;
using korvane::TripLogViewController;
using platform::IndexPath;
using trellium::RoutePtr;

inline constexpr double kTripStart = 800'000'000;  // seconds since 2001, any fixed day

/// A trip of `seconds` one-second moving points at `speed` m/s and `altitude` m, ending
/// `stopped` seconds still.
inline RoutePtr makeTrip(double creationTime, int seconds, double speed = 10, double altitude = 100,
                         double stopped = 0) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i <= seconds; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), creationTime + i, 3.0, 4.0, speed, altitude + i % 2,
        platform::Coordinate2D{50.0 + i * 1e-4 * speed, 8.0 + i * 5e-5}, 90.0));
  }
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(0, seconds + stopped, stopped),
      std::vector<trellium::LocationPointPtr>{}, creationTime);
  route->setPoints(std::move(points));
  return route;
}

/// One, two and half a minute of driving, an hour apart.
inline std::vector<RoutePtr> threeTrips() {
  return {makeTrip(kTripStart, 60), makeTrip(kTripStart + 3600, 120),
          makeTrip(kTripStart + 7200, 30)};
}

class TripLogTest : public ShellFixture {
 protected:
  void openTripLog() {
    launchToTabs();
    showTripLog();
  }
  void showTripLog() {
    coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::tripLog));
    settle();
  }
  void leaveTripLog() {
    coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::settings));
    settle();
  }
  /// Saves trips through the service, as ending a recording does, and waits for the store and
  /// for their map pictures (drawn off the main thread).
  void saveTrips(const std::vector<RoutePtr>& trips) {
    for (const auto& trip : trips) routesService()->add(trip);
    settle();
    storeProvider()->waitUntilWritesFinished();
    settle();
    delegate->services().mapImages->waitUntilJobsAnswered();
    settle();
  }
  void saveThreeTrips() { saveTrips(threeTrips()); }
  std::shared_ptr<platform::NavigationController> tripLogNavigation() {
    return std::dynamic_pointer_cast<platform::NavigationController>(
        coordinator()->mainCoordinator()->tabs()[0].controller);
  }
  std::shared_ptr<korvane::TripLogCoordinator> tripLogCoordinator() {
    return std::dynamic_pointer_cast<korvane::TripLogCoordinator>(
        coordinator()->mainCoordinator()->tabs()[0].coordinator);
  }
  std::shared_ptr<TripLogViewController> screen() {
    return std::dynamic_pointer_cast<TripLogViewController>(
        tripLogNavigation()->viewControllers().front());
  }
  platform::CollectionView& log() { return *screen()->collectionView; }
  template <typename Cell>
  std::shared_ptr<Cell> cell(IndexPath path) {
    return std::dynamic_pointer_cast<Cell>(log().cellForItem(path));
  }
  std::shared_ptr<korvane::TripLogCollectionCell> card(std::size_t row) {
    return cell<korvane::TripLogCollectionCell>({TripLogDataSource::trips, row});
  }
  platform::Rect frame(IndexPath path) { return *log().layout()->frameForItem(path); }
  /// A tap in the middle of an item, as a finger would.
  void tapItem(IndexPath path) {
    auto& collection = log();
    collection.layoutIfNeeded();
    const auto f = frame(path);
    // Scrolled a little below the top, clear of the bars over the log's edges.
    collection.setContentOffset(
        collection.clampedOffset(platform::Point{collection.contentOffset().x, f.minY() - 100}));
    collection.layoutIfNeeded();
    delegate->window()->tap(
        log().convert(platform::Point{f.midX(), f.midY()}, delegate->window().get()));
    settle();
  }
  std::shared_ptr<platform::BarButtonItem> rightButton() {
    return screen()->navigationItem()->rightBarButtonItem();
  }
  std::shared_ptr<platform::BarButtonItem> leftButton() {
    return screen()->navigationItem()->leftBarButtonItem();
  }
  void press(const std::shared_ptr<platform::BarButtonItem>& item) {
    ASSERT_TRUE(item);
    item->press();
    settle();
  }
  std::shared_ptr<korvane::EditingPanelView> panel() { return container()->editingPanel.lock(); }
  std::string text(std::string_view key) { return platform::localizedString(key); }
};

}  // namespace shell_test::trip_log_test
