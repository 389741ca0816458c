// The saved-trip screen as the launched app shows it: in the trip log's tab above the bottom
// panel, where a small phone leaves it the least room.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "tests/app/modules/saved_trip/saved_trip_fixture.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"

namespace shell_test {
namespace {

// Adds nothing to the trip-log fixture; it only gives the test a suite name of its own.
class SavedTripInTabsTest : public trip_log_test::TripLogTest {};

TEST_F(SavedTripInTabsTest, OnTheSmallPhoneTheTilesEndAboveTheMapAndGraphsButton) {
  // Chosen before the log opens, so that the screens built afterwards are laid out for this size.
  profile = platform::DeviceProfile::phoneClassic();  // 375 x 667
  openTripLog();
  saveTrips({saved_trip_test::savedTrip(saved_trip_test::kSavedTripStart)});
  tripLogCoordinator()->showDetails(routesService()->routes().front());
  settle();
  auto screen = std::dynamic_pointer_cast<korvane::SavedTripInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(screen);
  screen->view()->layoutIfNeeded();
  const auto button = screen->mapAndGraphsButton.lock();
  // The button and the tiles are converted to the same null target, so their edges compare in one
  // coordinate space whatever their parents are.
  const double buttonTop = button->convert(button->bounds(), nullptr).minY();
  double lowest = 0;
  for (const auto* cell :
       {&screen->allTimeCell, &screen->distanceCell, &screen->travelTimeCell,
        &screen->stoppedTimeCell, &screen->maxAltitudeCell, &screen->avgAltitudeCell,
        &screen->maxSpeedCell, &screen->avgSpeedCell}) {
    const auto tile = cell->lock();
    const platform::Rect frame = tile->convert(tile->bounds(), nullptr);
    // y grows downwards, so the largest maxY is the lowest edge: bottoms at 300, 380 and 460 leave
    // 460, which may still touch a button that starts at 460.
    lowest = std::max(lowest, frame.maxY());
    // Without a minimum height, tiles squeezed flat would pass the check against the button.
    EXPECT_GT(frame.height(), 60) << "a tile keeps room for its title and value";
  }
  EXPECT_LE(lowest, buttonTop) << "the last tiles run under the button";
}

}  // namespace
}  // namespace shell_test
