// The trip log's rows: what the empty and the filled log show, by device; the cards; how the
// log follows the saved-routes service; and a store that is still migrating.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/modules/trip_log/info_collection_cell.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/transition_coordinator.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"
#include "tests/app/storage/forwarding_database_provider.hpp"

namespace shell_test {
namespace {

using namespace trip_log_test;

/// What differs by device in the rows' checks.
struct DeviceCase {
  platform::DeviceProfile profile;
  double infoHeight;
  bool phone;
  platform::NavigationItem::LargeTitleDisplayMode largeTitle;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DeviceCase& c, std::ostream* out) {
  *out << (c.phone ? "phone" : "tablet");
}

class TripLogRowsTest : public TripLogTest, public ::testing::WithParamInterface<DeviceCase> {};

INSTANTIATE_TEST_SUITE_P(
    Devices, TripLogRowsTest,
    ::testing::Values(DeviceCase{platform::DeviceProfile::phone(), 90, true,
                                 platform::NavigationItem::LargeTitleDisplayMode::always},
                      DeviceCase{platform::DeviceProfile::tablet(), 121, false,
                                 platform::NavigationItem::LargeTitleDisplayMode::never}),
    [](const auto& info) { return std::string(info.param.phone ? "Phone" : "Tablet"); });

TEST_P(TripLogRowsTest, RowsAndSizes) {
  const DeviceCase& c = GetParam();
  {
    profile = c.profile;
    launchToTabs();
    showTripLog();
    auto& collection = log();
    const double side = c.phone ? 16 : 20;
    const double width = collection.bounds().width() - 2 * side;
    EXPECT_EQ(collection.accessibilityIdentifier(), korvane::kTripLogTableIdentifier);
    EXPECT_EQ(screen()->title(), text("TripLog__Title"));
    EXPECT_EQ(screen()->navigationItem()->largeTitleDisplayMode(), c.largeTitle);
    EXPECT_EQ(collection.backgroundView() != nullptr, c.phone);
    // No trips: the count 0, the trips title with nothing under it, the information row.
    ASSERT_EQ(collection.numberOfSections(), 3u);
    EXPECT_EQ(collection.numberOfItems(1), 0u);
    ASSERT_EQ(collection.numberOfItems(2), 1u);
    EXPECT_EQ(cell<korvane::StatisticsCollectionCell>({0, 0})->countLabel->text(), "0");
    EXPECT_FALSE(collection.layout()->headerFrame(0));
    EXPECT_EQ(collection.layout()->headerFrame(1)->height(), 44);
    EXPECT_EQ(frame({2, 0}).size, (platform::Size{width, c.infoHeight}));
    auto info = cell<korvane::InfoCollectionCell>({2, 0});
    EXPECT_EQ(info->titleLabel.lock()->text(), text("TripLog__EmptyTitle"));
    EXPECT_EQ(info->infoLabel.lock()->text(), text("TripLog__EmptyInfo"));
    EXPECT_FALSE(rightButton()->isEnabled());
    EXPECT_EQ(rightButton()->title(), text("Action__Edit"));

    // Three trips, newest first, at the next appearance.
    saveThreeTrips();
    leaveTripLog();
    showTripLog();
    EXPECT_EQ(collection.numberOfItems(1), 3u);
    EXPECT_EQ(collection.numberOfItems(2), 0u);
    EXPECT_TRUE(rightButton()->isEnabled());
    EXPECT_EQ(cell<korvane::StatisticsCollectionCell>({0, 0})->countLabel->text(), "3");
    EXPECT_EQ(card(0)->tripDateLabel->text(), routesService()->routes().front()->name());
    if (c.phone) {
      EXPECT_EQ(frame({1, 0}).size, (platform::Size{width, 180}));
      EXPECT_EQ(frame({1, 1}).minY() - frame({1, 0}).maxY(), 10);  // one card per line
    } else {
      const double w = (width - 20) * 0.5;
      EXPECT_EQ(frame({1, 0}).size, (platform::Size{w, w * 314 / 600 + 80}));
      EXPECT_EQ(frame({0, 0}).size, (platform::Size{w, 72}));
      EXPECT_EQ(frame({1, 1}).minY(), frame({1, 0}).minY());  // two cards share a line
      EXPECT_EQ(frame({1, 1}).minX() - frame({1, 0}).maxX(), 10);
      EXPECT_EQ(frame({1, 2}).minY() - frame({1, 0}).maxY(), 20);
      // A wider collection (a rotated tablet) gives wider cards at the next layout.
      auto bounds = collection.frame();
      bounds.size.width = 1040;  // 1000 points between the insets
      collection.setFrame(bounds);
      platform::TransitionCoordinator transition(0, platform::AffineTransform::identity());
      screen()->viewWillTransition(bounds.size, transition);
      collection.layoutIfNeeded();
      EXPECT_EQ(frame({1, 0}).width(), 490);
      EXPECT_NEAR(frame({1, 0}).height(), 336.43, 0.01);
    }
  }
}

/// The store as it looks while it migrates: not loaded; everything else goes to the real one.
class MigratingProvider final : public korvane::testing_support::ForwardingDatabaseProvider {
 public:
  using ForwardingDatabaseProvider::ForwardingDatabaseProvider;
  bool loaded = false;
  bool isLoaded() const override { return loaded; }
  bool isInMigration() const override { return !loaded; }
};

TEST_F(TripLogTest, WhileTheStoreMigratesEveryAppearanceWarnsAndNothingIsReread) {
  launchToTabs();
  saveThreeTrips();
  auto migrating = std::make_shared<MigratingProvider>(storeProvider());
  // The tab's root becomes a trip log over the migrating store.
  tripLogNavigation()->setViewControllers(
      {TripLogViewController::make({routesService(), migrating, unitsProvider(), environment()}, {},
                                   {}, {}, {})},
      false);
  // A trip deleted on another device: its tombstone reaches the store.
  const auto gone = routesService()->routes().front()->routeID();
  delegate->services().savedStorage->addTombstones({gone});
  storeProvider()->waitUntilWritesFinished();

  for (int appearance = 0; appearance < 2; ++appearance) {
    SCOPED_TRACE(appearance);
    showTripLog();
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->alertTitle().value_or(""), "");
    EXPECT_EQ(shown->message(), text("Alert__DatabaseMigration"));
    answer("Action__OK");
    EXPECT_EQ(log().numberOfItems(1), 3u);  // the list as it was, not read again
    leaveTripLog();
  }
  // Loaded: the service reads the store again, as the app has it do once loading ends; the log
  // drops the tombstoned trip at once, and the next appearance warns no more.
  migrating->loaded = true;
  routesService()->updateRoutes();
  settle();
  EXPECT_EQ(log().numberOfItems(1), 2u);
  showTripLog();
  EXPECT_FALSE(alert());
  EXPECT_EQ(log().numberOfItems(1), 2u);
  for (const auto& route : screen()->dataSource().routesArray()) EXPECT_NE(route->routeID(), gone);
}

// The log shows the service's list as the service changes it, and an appearance reads nothing
// from the store: a trip written to the store behind the service shows only once the service
// reads the store again (as it does for the cloud mirror's changes).
TEST_F(TripLogTest, TheLogFollowsTheServiceAndAnAppearanceReadsNoStore) {
  openTripLog();
  saveThreeTrips();
  // Saved while the log is on screen: shown at once, with their pictures.
  ASSERT_EQ(log().numberOfItems(1), 3u);
  const auto routes = routesService()->routes();
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(card(row));
    const auto preview = routesService()->previewImage(routes[row]->routeID());
    ASSERT_TRUE(preview);
    EXPECT_EQ(card(row)->mapImageView.lock()->image(), preview);
  }

  const auto behind = makeTrip(kTripStart + 4 * 3600, 90);
  delegate->services().savedStorage->saveRoute(*behind);
  storeProvider()->waitUntilWritesFinished();
  leaveTripLog();
  showTripLog();
  EXPECT_EQ(log().numberOfItems(1), 3u);
  routesService()->updateRoutes();
  settle();
  ASSERT_EQ(log().numberOfItems(1), 4u);
  EXPECT_EQ(screen()->dataSource().routesArray().front()->routeID(), behind->routeID());

  // A rename shows on its card at once.
  auto renamed = makeTrip(routes[1]->creationTime(), 120);
  renamed->setName("Harbour loop");
  routesService()->update(renamed);
  settle();
  EXPECT_EQ(card(2)->tripDateLabel->text(), "Harbour loop");

  // Other units: the cards are made again at the next appearance.
  const std::string before = card(0)->distanceLabel->text();
  const bool miles = unitsProvider()->units() == trellium::Units::miles;
  settings()->setSpeedUnitType(miles ? trellium::Units::km : trellium::Units::miles);
  leaveTripLog();
  showTripLog();
  EXPECT_NE(card(0)->distanceLabel->text(), before);
}

TEST_F(TripLogTest, CardsShowTheirTripWithPreviewAndCount) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  const auto routes = routesService()->routes();
  ASSERT_EQ(routes.size(), 3u);
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto shown = card(row);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tripDateLabel->text(), routes[row]->name());
    EXPECT_EQ(shown->distanceTitleLabel->text(), text("TripLog__TripDistanceTitle"));
    EXPECT_EQ(shown->tripTimeTitleLabel->text(), text("TripLog__TripElapsedTimeTitle"));
    const auto preview = routesService()->previewImage(routes[row]->routeID());
    ASSERT_TRUE(preview);
    EXPECT_EQ(shown->mapImageView.lock()->image(), preview);
  }
  // Newest first: 30 s, 120 s, 60 s of driving, hours always shown.
  EXPECT_EQ(card(0)->tripTimeLabel->text(), "0h00m30s");
  EXPECT_EQ(card(1)->tripTimeLabel->text(), "0h02m00s");
}

}  // namespace
}  // namespace shell_test
