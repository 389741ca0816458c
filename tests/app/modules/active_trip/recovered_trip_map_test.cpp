// A trip interrupted while it recorded, brought back at the next launch before any fix: the live
// map draws its line at once, at a scale where it reads, on the phone's map page and on the
// tablet's trip screen alike (one page serves both).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "tests/app/modules/active_trip/phone_trip_tab_fixture.hpp"

namespace shell_test {
namespace {

class RecoveredTripMapTest : public PhoneTripTabTest,
                             public ::testing::WithParamInterface<const char*> {
 protected:
  bool isTablet() const { return std::string(GetParam()) == "tablet"; }
  /// The launched app's live map page on screen: the phone's third page, shown as a swipe shows
  /// it, or the tablet's trip screen's.
  std::shared_ptr<korvane::MapViewController> mapPage() {
    if (!isTablet()) {
      pages()->select(2);
      settle();
      return std::dynamic_pointer_cast<korvane::MapViewController>(pages()->controllers().at(2));
    }
    auto tabs = std::dynamic_pointer_cast<platform::TabBarController>(
        delegate->window()->rootViewController());
    for (const auto& tab : tabs->viewControllers()) {
      if (auto screen = std::dynamic_pointer_cast<korvane::TripViewController>(tab)) {
        return screen->mapPage();
      }
    }
    return nullptr;
  }
};

TEST_P(RecoveredTripMapTest, TheRecoveredLineShowsBeforeAnyFix) {
  profile = isTablet() ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone();
  replay = platform::makeReplaySourceForFile(
      std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx", env.runLoop());
  launchToTabs();
  coordinator()->handle(korvane::ExternalAction::startRecording);
  settle();
  for (int second = 0; second < 40; ++second) env.advance(1);
  settle();
  quit();  // killed while recording

  replay.reset();  // the next launch hears no fix
  launchToTabs();
  ASSERT_EQ(recorder()->state(), korvane::RouteManagerState::recording);
  const auto route = recorder()->route();
  ASSERT_TRUE(route);
  ASSERT_GT(route->locationPointsArray().size(), 30u);
  EXPECT_FALSE(locationService()->locationObserver()->value()) << "no fix yet";

  auto page = mapPage();
  ASSERT_TRUE(page);
  auto map = page->tripMapView.lock();
  ASSERT_TRUE(map);
  const auto& line = map->routePolylineOverlay();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->pointCount(), route->locationPointsArray().size());
  EXPECT_TRUE(map->startRouteAnnotation());
  // Around the trip's last point, at the scale a first fix opens: the line reads, not a dot.
  const auto region = map->mapView()->region();
  const auto last = route->locationPointsArray().back()->coordinate();
  EXPECT_NEAR(region.center.latitude, last.latitude, 1e-6);
  EXPECT_NEAR(region.center.longitude, last.longitude, 1e-6);
  EXPECT_LT(region.span.latitudeDelta, 0.05);
  EXPECT_FALSE(map->isInitialUserRegion()) << "the user's own place comes with the first fix";
}

INSTANTIATE_TEST_SUITE_P(Devices, RecoveredTripMapTest, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace shell_test
