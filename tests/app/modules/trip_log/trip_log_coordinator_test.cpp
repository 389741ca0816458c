// The trip log's coordinator: what its hooks and actions open, on the phone and the tablet.

#include "app/modules/trip_log/trip_log_coordinator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules/export/export_report_view_controller.hpp"
#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"
#include "app/modules/trip_log/statistics_info_view_controller.hpp"
#include "platform/ui/animation.hpp"
#include "tests/app/modules/stored_trips_fixture.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"

namespace shell_test {
namespace {

using namespace trip_log_test;

/// The coordinator over a navigation stack in a window, made from its bundle without a launch.
class TripLogCoordinatorTest : public korvane::testing::StoredTripsFixture {
 protected:
  // The device-dependent checks of both LastTripMap tests live here, and `phone` picks the profile
  // and the expected kind of screen. It returns void because ASSERT_TRUE can only be used in void
  // functions; a failed one ends this helper, not the test that called it.
  void expectLastTripMapOpens(bool phone);
};

/// The coordinator as the launched app's trip log tab runs it.
class TripLogCoordinatorInTabsTest : public TripLogTest {};

/// The phone presents the map-and-graphs screen of the newest trip; the tablet pushes its
/// saved-trip screen; nothing opens without trips.
void TripLogCoordinatorTest::expectLastTripMapOpens(bool phone) {
  // Chosen before openTripLog(), so that the log is opened under the device being tested.
  profile = phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet();
  openTripLog();
  auto tripLog = tripLogCoordinator;
  // No trips are saved yet, so both routes to a screen are checked afterwards: nothing is
  // presented, and the stack still holds one controller, the log itself.
  tripLog->handle(korvane::ExternalAction::showLastTripMap);
  settle();
  EXPECT_FALSE(navigation->presentedViewController());
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  save(threeTrips());
  // The same coordinator is asked again, so it has to look the trips up at each request instead of
  // remembering that there were none.
  tripLog->handle(korvane::ExternalAction::showLastTripMap);
  settle();
  // The front of the service's list counts as the newest trip; this check depends on that order.
  const auto newest = services().routesService->routes().front()->name();
  // If the screen opens the wrong way for the device, this yields null or the log itself, and the
  // cast below fails.
  auto opened = phone ? navigation->presentedViewController() : navigation->topViewController();
  auto savedTrip = std::dynamic_pointer_cast<korvane::SavedTripViewController>(opened);
  ASSERT_TRUE(savedTrip);
  EXPECT_EQ(savedTrip->displayedRoute()->name(), newest);
  // The shared base class was enough to read the route; now the concrete screen for each device is
  // checked.
  if (phone) {
    EXPECT_TRUE(std::dynamic_pointer_cast<korvane::TripMapAndGraphsViewController>(opened));
  } else {
    EXPECT_TRUE(std::dynamic_pointer_cast<korvane::SavedTripInfoPadViewController>(opened));
  }
  if (phone) {
    EXPECT_EQ(opened->modalPresentationStyle(), platform::ModalPresentationStyle::fullScreen);
    // A second request while it is presented is refused by the view layer.
    tripLog->handle(korvane::ExternalAction::showLastTripMap);
    // Comparing pointers shows that the very same screen is still up, not an equal one that
    // replaced it.
    EXPECT_EQ(navigation->presentedViewController(), opened);
  }
}

TEST_F(TripLogCoordinatorTest, LastTripMapOnThePhone) {
  expectLastTripMapOpens(true);
}
TEST_F(TripLogCoordinatorTest, LastTripMapOnTheTablet) {
  expectLastTripMapOpens(false);
}

TEST_F(TripLogCoordinatorInTabsTest, ReselectingTheTabClosesASheetAndPopsBack) {
  openTripLog();
  saveThreeTrips();
  // Leaving and returning makes the log appear anew after the save, before its cards are tapped.
  leaveTripLog();
  showTripLog();
  // Section 1 holds the trip cards and section 0 the statistics, so this opens the first trip.
  tapItem({1, 0});
  auto savedTrip = std::dynamic_pointer_cast<korvane::SavedTripInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(savedTrip);
  savedTrip->showMoreMenu();
  settle();
  answer("Action__Export");
  // There are now two layers to undo: a presented sheet and, beneath it, a pushed trip screen.
  ASSERT_TRUE(tripLogNavigation()->presentedViewController());
  // Cleared once the sheet is up, so that the final check sees only animations started by the
  // reselection.
  platform::Animator::main().clearLog();
  // The trip log tab is already selected, so this counts as a reselection, and the one call has to
  // remove both layers.
  coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::tripLog));
  settle();
  EXPECT_FALSE(tripLogNavigation()->presentedViewController());
  EXPECT_EQ(tripLogNavigation()->viewControllers().size(), 1u);
  EXPECT_FALSE(platform::Animator::main().log().empty());  // popped with animation
}

TEST_F(TripLogCoordinatorTest, TabletSheetsAreFormSheetsAndShareHasItsSize) {
  profile = platform::DeviceProfile::tablet();
  openTripLog();
  save(threeTrips());
  const auto route = routesService->routes().front();
  tripLogCoordinator->showShare(route);
  settle();
  auto share = navigation->presentedViewController();
  ASSERT_TRUE(share);
  auto shareScreen = std::dynamic_pointer_cast<korvane::ShareTripViewController>(share);
  ASSERT_TRUE(shareScreen);
  EXPECT_EQ(share->modalPresentationStyle(), platform::ModalPresentationStyle::formSheet);
  EXPECT_EQ(share->modalTransitionStyle(), platform::ModalTransitionStyle::coverVertical);
  EXPECT_EQ(share->view()->frame().size, (platform::Size{540, 620}));
  // Its close hook dismisses it.
  shareScreen->cancelButtonAction();
  settle();
  EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(TripLogCoordinatorInTabsTest, TheStatisticsReportHookOpensTheReport) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  tapItem({0, 0});
  auto statistics = std::dynamic_pointer_cast<korvane::StatisticsInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(statistics);
  EXPECT_EQ(statistics->statistics().tripsCount, 3);
  statistics->moreButtonAction();
  settle();
  auto sheet = alert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::actionSheet);
  // The whole vector is compared, so an extra action or a different order fails as well.
  EXPECT_EQ(sheet->actionTitles(),
            (std::vector<std::string>{text("Statistics__ExportReport"), text("Action__Cancel")}));
  answer("Statistics__ExportReport");
  // The report comes wrapped in a navigation controller of its own, hence one cast for the wrapper
  // and another for the screen inside.
  auto report = std::dynamic_pointer_cast<platform::NavigationController>(
      tripLogNavigation()->presentedViewController());
  ASSERT_TRUE(report);
  auto reportScreen =
      std::dynamic_pointer_cast<korvane::ExportReportViewController>(report->topViewController());
  ASSERT_TRUE(reportScreen);
  // All three saved trips must travel through the statistics hook into the report.
  EXPECT_EQ(reportScreen->routes().size(), 3u);
}

/// Records the trip log's hooks instead of making a screen that keeps them.
class RecordingFactory final : public korvane::ITripLogCoordinatorFactory {
 public:
  explicit RecordingFactory(korvane::TripLogServices services) : services_(std::move(services)) {}
  // Keeps copies of the three hooks and still returns a working screen. The hooks are copied, not
  // moved, because the same arguments are passed on to make() afterwards.
  std::shared_ptr<TripLogViewController> makeTripLogViewController(
      std::weak_ptr<korvane::EditingPanelOperable> panel, korvane::RouteHook details,
      korvane::RouteHook exportHook, korvane::RoutesHook statistics) override {
    onDetails = details;
    onExport = exportHook;
    onStatistics = statistics;
    return TripLogViewController::make(services_, std::move(panel), details, exportHook,
                                       statistics);
  }
  // Set by makeTripLogViewController, so a test may call them only after the coordinator has asked
  // for its screen.
  korvane::RouteHook onDetails, onExport;
  korvane::RoutesHook onStatistics;

 private:
  korvane::TripLogServices services_;
};

TEST_F(TripLogCoordinatorTest, HooksOutlivingTheCoordinatorDoNothing) {
  openTripLog();
  save(threeTrips());
  const auto route = routesService->routes().front();
  // Hides the fixture's member of the same name: this coordinator gets a stack of its own,
  // presented in the window so that it can present sheets in turn.
  auto navigation = std::make_shared<platform::NavigationController>();
  window->rootViewController()->present(navigation, false);
  settle();
  const korvane::TripLogTabServices tab = services();
  auto factory = std::make_shared<RecordingFactory>(tab.tripLog());
  auto tripLog = std::make_shared<korvane::TripLogCoordinator>(navigation, factory, nullptr, tab);
  tripLog->start();
  // Opened while the coordinator is alive, so that the export screen holds a close hook that can
  // outlive it.
  tripLog->showExport(route);
  settle();
  auto sheet = std::dynamic_pointer_cast<platform::NavigationController>(
      navigation->presentedViewController());
  ASSERT_TRUE(sheet);
  auto exportScreen =
      std::dynamic_pointer_cast<korvane::ExportTripViewController>(sheet->topViewController());
  ASSERT_TRUE(exportScreen);

  // Drops the test's reference while the factory and the export screen keep their hooks. A hook
  // owning the coordinator would keep it alive and still act, and one holding a plain pointer
  // would reach a destroyed object.
  tripLog.reset();
  factory->onDetails(route);
  factory->onExport(route);
  factory->onStatistics({route});
  exportScreen->cancelButtonAction();
  settle();
  // A details or statistics screen pushed by a late hook would make this 2.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(navigation->presentedViewController(), sheet);  // the close hook did nothing
}

}  // namespace
}  // namespace shell_test
