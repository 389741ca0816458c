// The trip log in a launched app: a real store in a scratch folder, the real saved-routes
// service, injected taps, the animation log and a scripted cloud account.

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/modules/export/export_report_view_controller.hpp"
#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"
#include "app/modules/tabs/main_coordinator.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/modules/trip_log/editing_panel_view.hpp"
#include "app/modules/trip_log/info_collection_cell.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "app/modules/trip_log/statistics_info_view_controller.hpp"
#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/cloud/fake_cloud_container.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/app/storage/forwarding_database_provider.hpp"

namespace shell_test {
namespace {

using korvane::TripLogDataSource;
using korvane::TripLogViewController;
using platform::IndexPath;
using trellium::RoutePtr;

// Drives a launched app through its trip log tab and checks what the screens show. Tests save
// trips built by makeTrip through the real saved-routes service, then leave and reselect the tab,
// because several checks are about what the next appearance reads. Taps go to the window at an
// item's position, so layout and scrolling take part. Groups of tests cover rows by device, edit
// mode, deletion against a scripted cloud account, the coordinator's screens, and the statistics
// figures. The device profile and the cloud account are fixture state and have to be set before
// the app is launched.
constexpr double kTripStart = 800'000'000;  // seconds since 2001, any fixed day

/// A trip of `seconds` one-second moving points at `speed` m/s and `altitude` m, ending
/// `stopped` seconds still.
RoutePtr makeTrip(double creationTime, int seconds, double speed = 10, double altitude = 100,
                  double stopped = 0) {
  std::vector<trellium::LocationPointPtr> points;
  // The bound is inclusive, so a trip of 60 seconds gets 61 points, stamped from creationTime to
  // creationTime + 60, and the points span the full duration.
  for (int i = 0; i <= seconds; ++i) {
    // The altitude alternates by one metre (100, 101, 100 and so on) and the latitude step grows
    // with the speed: at 10 m/s each point lies 0.001 degrees further north, so a 60-second trip
    // runs from 50.0 to 50.06. A faster trip therefore also covers more ground.
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), creationTime + i, 3.0, 4.0, speed, altitude + i % 2,
        platform::Coordinate2D{50.0 + i * 1e-4 * speed, 8.0 + i * 5e-5}, 90.0));
  }
  // The stop is counted inside the total time and given again by itself: 1250 moving seconds with
  // a 95-second stop give a total of 1345 and a stopped time of 95. No points are made for the
  // stop.
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(0, seconds + stopped, stopped),
      std::vector<trellium::LocationPointPtr>{}, creationTime);
  route->setPoints(std::move(points));
  return route;
}

// Helpers shared by the trip log tests. Those that act on the app end with settle(), so a test can
// read the screen right after calling one. A test for a particular device sets profile before the
// first launch helper runs.
class TripLogTest : public ShellFixture {
 protected:
  // The log has its first appearance here, before a test has saved anything. Tests that need a
  // fresh appearance over saved trips call leaveTripLog and showTripLog afterwards.
  void openTripLog() {
    launchToTabs();
    showTripLog();
  }
  void showTripLog() {
    // Selecting the tab that is already in front is a reselect, which closes a sheet and pops to
    // the root. A test that wants a new appearance of the log has to call leaveTripLog first.
    coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::tripLog));
    settle();
  }
  void leaveTripLog() {
    // Another tab has to come to the front for the log to disappear. Leaving also ends edit mode,
    // so a selection does not survive this call.
    coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::settings));
    settle();
  }
  /// Saves trips through the service, as ending a recording does, and waits for the store and
  /// for their map pictures (drawn off the main thread).
  void saveTrips(const std::vector<RoutePtr>& trips) {
    for (const auto& trip : trips) services().routesService->add(trip);
    settle();
    // The steps have to stay in this order: the trips go to the service, the store finishes its
    // writes, and the map pictures are answered last. The settle() after each wait runs what that
    // background work left for the main thread, so on return the cards' previews can be compared.
    delegate->services().databaseProvider->waitUntilWritesFinished();
    settle();
    delegate->services().mapImages->waitUntilJobsAnswered();
    settle();
  }
  void saveThreeTrips() {
    // The start times are an hour apart and rising, while the log lists the newest first. Row 0 is
    // therefore the 30-second trip, row 1 the 120-second one and row 2 the 60-second one.
    saveTrips({makeTrip(kTripStart, 60), makeTrip(kTripStart + 3600, 120),
               makeTrip(kTripStart + 7200, 30)});
  }
  // Tab 0 holds the trip log. The cast gives null if that tab's controller is not a navigation
  // controller, and callers use the result without checking it.
  std::shared_ptr<platform::NavigationController> tripLogNavigation() {
    return std::dynamic_pointer_cast<platform::NavigationController>(
        coordinator()->mainCoordinator()->tabs()[0].controller);
  }
  // Takes the root of the navigation stack rather than its top, so the log is still found while a
  // saved trip or the statistics screen is pushed over it. It is looked up on each call and so
  // follows a test that replaces the root.
  std::shared_ptr<TripLogViewController> screen() {
    return std::dynamic_pointer_cast<TripLogViewController>(
        tripLogNavigation()->viewControllers().front());
  }
  // The reference belongs to the current root screen. One kept across a change of root would refer
  // to the old log's collection.
  platform::CollectionView& log() { return *screen()->collectionView; }
  template <typename Cell>
  std::shared_ptr<Cell> cell(IndexPath path) {
    // Null either when the item has no cell at the moment, for instance far off screen, or when
    // its cell is of another type. Tests that may meet either case check the result before using
    // it.
    return std::dynamic_pointer_cast<Cell>(log().cellForItem(path));
  }
  std::shared_ptr<korvane::TripLogCollectionCell> card(std::size_t row) {
    return cell<korvane::TripLogCollectionCell>({TripLogDataSource::trips, row});
  }
  // Dereferences the layout's answer directly, so the path has to name an item that the layout
  // knows, in a section that currently has rows.
  platform::Rect frame(IndexPath path) { return *log().layout()->frameForItem(path); }
  /// A tap in the middle of an item, as a finger would.
  void tapItem(IndexPath path) {
    // The layout is brought up to date before the frame is read, since a change just made to the
    // list or to edit mode could otherwise leave an old position.
    auto& collection = log();
    collection.layoutIfNeeded();
    // An item at minY 500 asks for offset 400, which puts it 100 points below the collection's top
    // edge. Near either end of the content the clamped offset wins and the item lands elsewhere,
    // which is why the tap point is converted after the scroll and not computed here.
    const auto f = frame(path);
    // Scrolled a little below the top, clear of the bars over the log's edges.
    collection.setContentOffset(
        collection.clampedOffset(platform::Point{collection.contentOffset().x, f.minY() - 100}));
    // Lays out again at the new offset so that the item has its cell in place when the tap is
    // delivered.
    collection.layoutIfNeeded();
    // The frame is in the collection's content coordinates while the window expects its own, so
    // the middle of the item is converted first. The tap then goes through normal hit testing: a
    // view lying over the item would receive it instead.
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
    // A missing button is reported here instead of crashing on the next line. The assertion
    // returns from this helper only, so the calling test carries on.
    ASSERT_TRUE(item);
    item->press();
    settle();
  }
  // The container holds the panel weakly, so this is null when no panel exists. After edit mode
  // ends the panel can still be there with alpha 0, so tests check its alpha rather than its
  // absence.
  std::shared_ptr<korvane::EditingPanelView> panel() { return container()->editingPanel.lock(); }
  std::string text(std::string_view key) { return platform::localizedString(key); }
};

// --- the screen and its rows ---

/// What differs by device in the rows' checks.
struct DeviceCase {
  // Copied into the fixture's profile before launch; the remaining fields are the results expected
  // on that device.
  platform::DeviceProfile profile;
  // Expected height in points of the information row shown under an empty log: 90 on the phone,
  // 121 on the tablet.
  double infoHeight;
  // Picks the side insets, the card grid to check and the name of the case in test listings.
  bool phone;
  platform::NavigationItem::LargeTitleDisplayMode largeTitle;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DeviceCase& c, std::ostream* out) {
  *out << (c.phone ? "phone" : "tablet");
}

class TripLogRowsTest : public TripLogTest, public ::testing::WithParamInterface<DeviceCase> {};

// The last argument names the instances, so the runs are listed as
// Devices/TripLogRowsTest.RowsAndSizes/Phone and the same with Tablet, instead of by index. The
// names have to stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Devices, TripLogRowsTest,
    ::testing::Values(DeviceCase{platform::DeviceProfile::phone(), 90, true,
                                 platform::NavigationItem::LargeTitleDisplayMode::always},
                      DeviceCase{platform::DeviceProfile::tablet(), 121, false,
                                 platform::NavigationItem::LargeTitleDisplayMode::never}),
    [](const auto& info) { return std::string(info.param.phone ? "Phone" : "Tablet"); });

// Goes through one launch twice: first the empty log, then the same collection with three trips.
// The collection reference stays valid because the root screen is not replaced in between.
TEST_P(TripLogRowsTest, RowsAndSizes) {
  const DeviceCase& c = GetParam();
  {
    // Has to come before launchToTabs, as the screens are built for the profile in force at
    // launch.
    profile = c.profile;
    launchToTabs();
    showTripLog();
    auto& collection = log();
    const double side = c.phone ? 16 : 20;
    // The width left between the insets, from which the expected card sizes below are computed. A
    // collection 390 points wide on the phone would leave 390 - 2 * 16 = 358.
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
    // The statistics section has no header, so the layout gives no frame for it. The trips section
    // keeps its 44-point header even while it has no rows.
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
    // The sections swap roles: once there are trips the information row goes away and Edit becomes
    // available. The section count itself is not affected by an empty section.
    EXPECT_EQ(collection.numberOfItems(1), 3u);
    EXPECT_EQ(collection.numberOfItems(2), 0u);
    EXPECT_TRUE(rightButton()->isEnabled());
    EXPECT_EQ(cell<korvane::StatisticsCollectionCell>({0, 0})->countLabel->text(), "3");
    EXPECT_EQ(card(0)->tripDateLabel->text(), services().routesService->routes().front()->name());
    if (c.phone) {
      EXPECT_EQ(frame({1, 0}).size, (platform::Size{width, 180}));
      EXPECT_EQ(frame({1, 1}).minY() - frame({1, 0}).maxY(), 10);  // one card per line
    } else {
      // Two columns: 20 points come off the width and the rest is halved. The picture part keeps
      // the proportion 314 to 600 and 80 points are added beneath the scaling, so only part of the
      // height grows with the width.
      const double w = (width - 20) * 0.5;
      EXPECT_EQ(frame({1, 0}).size, (platform::Size{w, w * 314 / 600 + 80}));
      EXPECT_EQ(frame({0, 0}).size, (platform::Size{w, 72}));
      EXPECT_EQ(frame({1, 1}).minY(), frame({1, 0}).minY());  // two cards share a line
      EXPECT_EQ(frame({1, 1}).minX() - frame({1, 0}).maxX(), 10);
      EXPECT_EQ(frame({1, 2}).minY() - frame({1, 0}).maxY(), 20);
      // A wider collection (a rotated tablet) gives wider cards at the next layout.
      auto bounds = collection.frame();
      bounds.size.width = 1040;  // 1000 points between the insets
      // The order matters: the collection gets its new frame, the screen is told of the
      // transition, and the layout pass then produces the frames read below. The transition has
      // zero duration and an identity transform, so there is no animation to wait for.
      collection.setFrame(bounds);
      platform::TransitionCoordinator transition(0, platform::AffineTransform::identity());
      screen()->viewWillTransition(bounds.size, transition);
      collection.layoutIfNeeded();
      // With 1000 points between the insets a card is (1000 - 20) * 0.5 = 490 wide and 490 * 314 /
      // 600 + 80 = 336.43 high. The height is not a round number, hence the tolerance.
      EXPECT_EQ(frame({1, 0}).width(), 490);
      EXPECT_NEAR(frame({1, 0}).height(), 336.43, 0.01);
    }
  }
}

/// The store as it looks while it migrates: not loaded; everything else goes to the real one.
class MigratingProvider final : public korvane::testing_support::ForwardingDatabaseProvider {
 public:
  using ForwardingDatabaseProvider::ForwardingDatabaseProvider;
  // One flag answers both questions below, so the provider is either migrating or loaded and
  // cannot report both. A test flips it to end the migration.
  bool loaded = false;
  bool isLoaded() const override { return loaded; }
  bool isInMigration() const override { return !loaded; }
};

// Combines the real service, which already lists three trips, with a provider that claims to be
// migrating. A tombstone put into the store then tells the two states apart: the list keeps three
// trips until the store is read again.
TEST_F(TripLogTest, WhileTheStoreMigratesEveryAppearanceWarnsAndNothingIsReread) {
  launchToTabs();
  saveThreeTrips();
  auto migrating = std::make_shared<MigratingProvider>(delegate->services().databaseProvider);
  // The tab's root becomes a trip log over the migrating store.
  tripLogNavigation()->setViewControllers(
      {TripLogViewController::make({services().routesService, migrating, services().unitsProvider},
                                   {}, {}, {}, {})},
      false);
  // A trip deleted on another device: its tombstone reaches the store.
  const auto gone = services().routesService->routes().front()->routeID();
  // Written to the storage directly and not through the service, so the service's list still has
  // the trip. That is what makes a count of 3 below evidence that no reread took place.
  delegate->services().savedStorage->addTombstones({gone});
  delegate->services().databaseProvider->waitUntilWritesFinished();

  // Two rounds, because the warning belongs to each appearance during the migration and not just
  // to the first one.
  for (int appearance = 0; appearance < 2; ++appearance) {
    SCOPED_TRACE(appearance);
    showTripLog();
    auto shown = alert();
    ASSERT_TRUE(shown);
    // An absent title and an empty one are treated alike.
    EXPECT_EQ(shown->alertTitle().value_or(""), "");
    EXPECT_EQ(shown->message(), text("Alert__DatabaseMigration"));
    // The alert is answered before the tab changes, so the alert found in the second round is a
    // new one.
    answer("Action__OK");
    EXPECT_EQ(log().numberOfItems(1), 3u);  // the list as it was, not read again
    leaveTripLog();
  }
  // Loaded: the next appearance reads the store and drops the tombstoned trip.
  migrating->loaded = true;
  showTripLog();
  EXPECT_FALSE(alert());
  EXPECT_EQ(log().numberOfItems(1), 2u);
  for (const auto& route : screen()->dataSource().routesArray()) EXPECT_NE(route->routeID(), gone);
}

TEST_F(TripLogTest, CardsShowTheirTripWithPreviewAndCount) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  const auto routes = services().routesService->routes();
  // Stops the test here if a trip is missing, since the loop below indexes the list by row.
  ASSERT_EQ(routes.size(), 3u);
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto shown = card(row);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tripDateLabel->text(), routes[row]->name());
    EXPECT_EQ(shown->distanceTitleLabel->text(), text("TripLog__TripDistanceTitle"));
    EXPECT_EQ(shown->tripTimeTitleLabel->text(), text("TripLog__TripElapsedTimeTitle"));
    // The picture exists by now because saveTrips waited for the map jobs. The card is expected to
    // show the very image the service holds, so the comparison needs no pixels.
    const auto preview = services().routesService->previewImage(routes[row]->routeID());
    ASSERT_TRUE(preview);
    EXPECT_EQ(shown->mapImageView.lock()->image(), preview);
  }
  // Newest first: 30 s, 120 s, 60 s of driving, hours always shown.
  EXPECT_EQ(card(0)->tripTimeLabel->text(), "0h00m30s");
  EXPECT_EQ(card(1)->tripTimeLabel->text(), "0h02m00s");
}

// --- edit mode ---

TEST_F(TripLogTest, EditModeFollowsTheSelection) {
  // Walks one edit session through a table of selection steps, then cancels it. The three trips
  // matter: the left button's title depends on whether the whole list is selected.
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  // A card selected outside edit mode is deselected on entering it.
  log().selectItem({TripLogDataSource::trips, 0}, false);
  press(rightButton());
  EXPECT_TRUE(screen()->isEditing());
  EXPECT_TRUE(log().indexPathsForSelectedItems().empty());
  EXPECT_EQ(rightButton()->title(), text("Action__Cancel"));
  EXPECT_EQ(rightButton()->style(), platform::BarButtonItemStyle::done);
  // Kept for the whole test, so the panel's alpha can still be checked after Cancel has hidden it.
  auto bar = panel();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->alpha(), 1);
  // Laid out, it lies over the tab buttons it stands in for, above them.
  container()->view()->layoutIfNeeded();
  const platform::Rect tabButtons = container()->bottomPanel->tabBarFrame();
  EXPECT_GT(tabButtons.height(), 0);
  // The panel has to match the tab buttons' frame exactly and be the last subview, as the later
  // subview is drawn on top and takes the touches.
  EXPECT_EQ(bar->frame(), tabButtons);
  EXPECT_EQ(container()->bottomPanel->subviews().back(), bar);
  EXPECT_EQ(bar->exportButton->title(platform::ControlState::normal), text("Action__Export"));
  EXPECT_EQ(bar->deleteButton->title(platform::ControlState::normal), text("Action__Delete"));
  EXPECT_EQ(bar->horizontalConstraints.front()->constant(), 16);
  EXPECT_EQ(card(0)->checkboxImage.lock()->image(),
            korvane::TripLogCollectionCell::checkboxOffImage());
  // In edit mode the card's background moves 60 points from the left to make room for the
  // checkbox; after Cancel this constant is back at 0.
  EXPECT_EQ(card(0)->bgViewLeftConstriant.lock()->constant(), 60);

  // One action and the state expected right after it. The steps share the selection, so each
  // starts from what the one before it left, and moving or removing a step changes the meaning of
  // those that follow.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool exportEnabled, deleteEnabled;
    const char* leftTitle;
  };
  // The expectations follow three rules: Export needs exactly one selected trip, Delete needs at
  // least one, and the left button offers to deselect once the three trips are selected. Two
  // selected trips therefore disable Export but leave Delete enabled.
  const Step steps[] = {
      {"start", [] {}, false, false, "Action__SelectAll"},
      {"one selected",
       [&] {
         tapItem({1, 0});
       },
       true, true, "Action__SelectAll"},
      {"two selected",
       [&] {
         tapItem({1, 1});
       },
       false, true, "Action__SelectAll"},
      {"back to one",
       [&] {
         tapItem({1, 1});
       },
       true, true, "Action__SelectAll"},
      {"statistics tap does nothing",
       [&] {
         // Row 0 of the statistics section is no trip. The tap must leave the single selected card
         // as the whole selection, so the buttons stay as they were.
         tapItem({0, 0});
       },
       true, true, "Action__SelectAll"},
      {"select all", [&] { press(leftButton()); }, false, true, "Action__DeselectAll"},
      {"one deselected",
       [&] {
         tapItem({1, 2});
       },
       false, true, "Action__SelectAll"},
      {"deselect all",
       [&] {
         // The step before left two of three trips selected, so the button reads Select All again.
         // The first press brings the selection to three and the second clears it.
         press(leftButton());  // select all again
         press(leftButton());
       },
       false, false, "Action__SelectAll"},
      {"last one by hand",
       [&] {
         // Selecting the three trips one at a time has to give the same button title as Select All
         // does, so the title comes from the selection and not from which button was pressed.
         tapItem({1, 0});
         tapItem({1, 1});
         tapItem({1, 2});
       },
       false, true, "Action__DeselectAll"},
      {"last one deselected",
       [&] {
         tapItem({1, 0});
         tapItem({1, 1});
         tapItem({1, 2});
       },
       false, false, "Action__SelectAll"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(bar->exportButton->isEnabled(), step.exportEnabled);
    EXPECT_EQ(bar->deleteButton->isEnabled(), step.deleteEnabled);
    // Checked again in each step, since the title can only be read while the button exists;
    // outside edit mode there is none.
    ASSERT_TRUE(leftButton());
    EXPECT_EQ(leftButton()->title(), text(step.leftTitle));
  }
  EXPECT_FALSE(log().indexPathsForSelectedItems().count({0, 0}));
  EXPECT_EQ(tripLogNavigation()->viewControllers().size(), 1u);  // nothing was opened

  // A selected card shows its checkbox and the darkening layer.
  tapItem({1, 1});
  EXPECT_EQ(card(1)->checkboxImage.lock()->image(),
            korvane::TripLogCollectionCell::checkboxOnImage());
  EXPECT_TRUE(card(1)->isHighlightShown());

  // Cancel: out of edit mode, selection cleared, cards back, panel hidden.
  press(rightButton());
  EXPECT_FALSE(screen()->isEditing());
  EXPECT_TRUE(log().indexPathsForSelectedItems().empty());
  EXPECT_EQ(rightButton()->title(), text("Action__Edit"));
  EXPECT_EQ(rightButton()->style(), platform::BarButtonItemStyle::plain);
  EXPECT_FALSE(leftButton());
  EXPECT_EQ(bar->alpha(), 0);
  EXPECT_EQ(card(1)->bgViewLeftConstriant.lock()->constant(), 0);
  EXPECT_FALSE(card(1)->isHighlightShown());
}

// Twelve trips are enough to have cards in three states when edit mode begins: visible, prepared
// off screen, and without a cell. Each kind has to end up in edit mode, by a different route.
TEST_F(TripLogTest, VisibleCardsSlideAndOthersAreReloaded) {
  openTripLog();
  std::vector<RoutePtr> trips;
  for (int i = 0; i < 12; ++i) trips.push_back(makeTrip(kTripStart + i * 3600, 20));
  saveTrips(trips);
  leaveTripLog();
  showTripLog();
  auto& collection = log();
  // Cards on screen, cards one screen ahead, and cards without a cell at all.
  std::size_t visible = 0, ahead = 0, none = 0;
  // A cell can exist without being visible. Comparing card(row) with this list separates the two:
  // null counts as none, a listed cell as visible, and a cell that is not listed as ahead.
  const auto shown = collection.visibleCells();
  for (std::size_t row = 0; row < 12; ++row) {
    auto c = card(row);
    if (!c) {
      ++none;
    } else if (std::find(shown.begin(), shown.end(), c) != shown.end()) {
      ++visible;
    } else {
      ++ahead;
    }
  }
  // Without these checks a taller screen or smaller cards could leave one of the three kinds
  // empty, and the test would pass without having covered it.
  ASSERT_GT(visible, 0u);
  ASSERT_GT(ahead, 0u);
  ASSERT_GT(none, 0u);
  const auto firstCard = card(0);
  // Emptied just before Edit is pressed, so that a 0.3-second record found afterwards comes from
  // entering edit mode.
  platform::Animator::main().clearLog();
  // If the visible rows were reloaded, card(0) could be a different cell object. Comparing it with
  // firstCard shows that the existing cell was animated in place.
  press(rightButton());
  // The visible cards animate in place (0.3 s); the checkbox shows once the slide ends.
  EXPECT_EQ(card(0), firstCard);
  bool slid = false;
  for (const auto& record : platform::Animator::main().log()) slid |= record.duration == 0.3;
  EXPECT_TRUE(slid);
  EXPECT_EQ(firstCard->checkboxImage.lock()->superview()->alpha(), 1);
  // Every card that exists is in edit mode; those made later take it from their row.
  for (std::size_t row = 0; row < 12; ++row) {
    if (auto c = card(row)) {
      EXPECT_TRUE(c->isEditing()) << row;
    }
  }
  // Scrolls close to the end of the content so that the last row gets a cell, then checks that
  // this card has both the editing state and the 60-point shift.
  collection.setContentOffset(
      platform::Point{collection.contentOffset().x, collection.contentSize().height - 200});
  collection.layoutIfNeeded();
  ASSERT_TRUE(card(11));
  EXPECT_TRUE(card(11)->isEditing());
  EXPECT_EQ(card(11)->bgViewLeftConstriant.lock()->constant(), 60);
}

// --- export and delete ---

class TripLogDeleteTest : public TripLogTest {
 protected:
  // Runs before the test body, so the scripted account is in place when openTripLog launches the
  // app. The fixture's own fakeCloud pointer is kept to set the status and release answers.
  void SetUp() override { cloud = fakeCloud; }
  // The account answers what it was still asked, as a real one would: a held answer keeps the
  // helper that asked, and with it the container, alive past the test.
  void TearDown() override {
    // The answers are delivered from another thread, and the join makes sure that delivery is
    // complete before settle() runs what it queued for the main thread.
    std::thread([this] { fakeCloud->deliverAnswers(); }).join();
    settle();
  }
  /// Edit mode with the first `count` cards selected.
  void editWithSelection(std::size_t count) {
    // Expects the log to be outside edit mode: inside it the same button reads Cancel and would
    // end the mode. The taps toggle, so the rows also have to start out unselected, as they do on
    // entering.
    press(rightButton());
    for (std::size_t row = 0; row < count; ++row) tapItem({1, row});
  }
  /// Taps Delete and lets the account answer arrive from another thread.
  void tapDelete() {
    // Fires the button's action directly instead of tapping the window. The confirmation depends
    // on the account's status, so it is there to read only after the answers are delivered and
    // settled.
    panel()->deleteButton->sendActions(platform::ControlEvent::touchUpInside);
    std::thread([this] { fakeCloud->deliverAnswers(); }).join();
    settle();
  }

  std::shared_ptr<platform::FakeCloudContainer> fakeCloud =
      std::make_shared<platform::FakeCloudContainer>();
};

TEST_F(TripLogDeleteTest, TheAlertSaysWhatTheAccountMeans) {
  struct Case {
    platform::CloudAccountStatus status;
    std::optional<platform::CloudError> error;
    std::optional<std::string> title;
    const char* message;
  };
  // Only an available account gives the iCloud wording with a title. No account and a failed
  // status check both fall back to the plain question with an empty title, so an offline user can
  // still delete.
  const Case cases[] = {
      {platform::CloudAccountStatus::available, std::nullopt, text("Alert__DeleteRoutes"),
       "Alert__DeleteRoutesInICloud"},
      {platform::CloudAccountStatus::noAccount, std::nullopt, std::string(),
       "Alert__DeleteRoutesTitle"},
      {platform::CloudAccountStatus::couldNotDetermine,
       platform::CloudError{platform::CloudError::networkUnavailable, "offline"}, std::string(),
       "Alert__DeleteRoutesTitle"},
  };
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  editWithSelection(1);
  // The selection is made once, before the loop. The later cases rely on Cancel keeping both the
  // mode and the selected trip, which is checked at the end of each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fakeCloud->setAccountStatus(c.status, c.error);
    tapDelete();
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->alertTitle().value_or(""), c.title.value_or(""));
    EXPECT_EQ(shown->message(), korvane::alertMessage(c.title, text(c.message)));
    EXPECT_EQ(shown->actionTitles(),
              (std::vector<std::string>{text("Action__Cancel"), text("Action__Yes")}));
    // Cancel keeps the mode and the selection.
    answer("Action__Cancel");
    EXPECT_TRUE(screen()->isEditing());
    EXPECT_EQ(log().indexPathsForSelectedItems().size(), 1u);
  }
}

TEST_F(TripLogDeleteTest, YesRemovesTheSelectedTripsAndEndsEditing) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  // Index 2 is the oldest trip. The two newest are in rows 0 and 1, which editWithSelection(2)
  // picks, so this one has to survive.
  const auto kept = services().routesService->routes()[2]->routeID();
  editWithSelection(2);
  tapDelete();
  answer("Action__Yes");
  EXPECT_FALSE(screen()->isEditing());
  EXPECT_EQ(panel()->alpha(), 0);
  ASSERT_EQ(log().numberOfItems(1), 1u);
  EXPECT_EQ(screen()->dataSource().routesArray().front()->routeID(), kept);
  EXPECT_EQ(cell<korvane::StatisticsCollectionCell>({0, 0})->countLabel->text(), "1");
  // The store agrees at the next appearance.
  delegate->services().databaseProvider->waitUntilWritesFinished();
  leaveTripLog();
  showTripLog();
  EXPECT_EQ(log().numberOfItems(1), 1u);

  // Deleting every trip leaves the empty log.
  editWithSelection(1);
  tapDelete();
  answer("Action__Yes");
  EXPECT_EQ(log().numberOfItems(1), 0u);
  // With the last trip deleted the information row returns and Edit is disabled, the same state as
  // a log that never had trips.
  EXPECT_EQ(log().numberOfItems(2), 1u);
  EXPECT_FALSE(rightButton()->isEnabled());
}

TEST_F(TripLogDeleteTest, ResigningActiveEndsEditingAndALateYesDeletesNothing) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  editWithSelection(2);
  tapDelete();
  ASSERT_TRUE(alert());
  // Posted while the confirmation is still open, as when the user leaves the app without
  // answering. Edit mode ends and the selection is cleared under the alert.
  platform::NotificationCenter::defaultCenter().post(
      platform::ApplicationNotifications::willResignActive);
  settle();
  EXPECT_FALSE(screen()->isEditing());
  EXPECT_TRUE(log().indexPathsForSelectedItems().empty());
  // The late answer finds no selected trips, so the list stays at three. An alert that had
  // remembered the selection it was opened for would delete two here.
  answer("Action__Yes");
  EXPECT_EQ(log().numberOfItems(1), 3u);
  EXPECT_FALSE(screen()->isEditing());

  // A tab switch ends edit mode too.
  editWithSelection(1);
  leaveTripLog();
  EXPECT_FALSE(screen()->isEditing());
  EXPECT_EQ(panel()->alpha(), 0);
}

TEST_F(TripLogDeleteTest, ExportTakesExactlyOneTripAndKeepsTheMode) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  editWithSelection(2);
  // Called on the screen directly, because the Export button is disabled with two trips selected
  // and could not show that the action itself refuses.
  screen()->exportSelected();  // two selected: nothing to export
  EXPECT_FALSE(tripLogNavigation()->presentedViewController());
  // Row 1 was already selected, so this tap deselects it and leaves row 0 as the one trip to
  // export.
  tapItem({1, 1});
  panel()->exportButton->sendActions(platform::ControlEvent::touchUpInside);
  settle();
  // On the phone the export sheet comes in a navigation controller of its own.
  auto sheet = std::dynamic_pointer_cast<platform::NavigationController>(
      tripLogNavigation()->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<korvane::ExportTripViewController>(sheet->topViewController()));
  EXPECT_TRUE(screen()->isEditing());
  EXPECT_EQ(log().indexPathsForSelectedItems().size(), 1u);
}

// --- what the data source keeps to itself ---

TEST_F(TripLogTest, SelectedRoutesNameOnlyListedTrips) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  auto& source = screen()->dataSource();
  // The statistics row stays selected after a tap outside edit mode.
  tapItem({0, 0});
  EXPECT_TRUE(log().indexPathsForSelectedItems().count({0, 0}));
  EXPECT_TRUE(source.selectedRoutes().empty());
  // A selection that outlived its trips (the list shrank under it) names nothing.
  log().selectItem({1, 1}, false);
  // Row 7 does not exist in a list of three. With {0, 0} and {1, 1} selected as well, only {1, 1}
  // maps to a trip, so one route comes back.
  log().selectItem({1, 7}, false);
  const auto selected = source.selectedRoutes();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected.front(), source.routesArray()[1]);
}

// --- the coordinator ---

class TripLogCoordinatorTest : public TripLogTest {
 protected:
  std::shared_ptr<korvane::TripLogCoordinator> tripLogCoordinator() {
    // Taken from the same tab entry as tripLogNavigation(), so the coordinator and the navigation
    // controller used in these tests belong together.
    return std::dynamic_pointer_cast<korvane::TripLogCoordinator>(
        coordinator()->mainCoordinator()->tabs()[0].coordinator);
  }
  void expectLastTripMapOpens(bool phone);
};

/// The phone presents the map-and-graphs screen of the newest trip; the tablet pushes its
/// saved-trip screen; nothing opens without trips.
void TripLogCoordinatorTest::expectLastTripMapOpens(bool phone) {
  profile = phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet();
  launchToTabs();
  showTripLog();
  auto tripLog = tripLogCoordinator();
  // Asked first with an empty log: nothing may be presented or pushed, which also proves that what
  // is found after the second request was opened by it.
  tripLog->handle(korvane::ExternalAction::showLastTripMap);
  settle();
  EXPECT_FALSE(tripLogNavigation()->presentedViewController());
  EXPECT_EQ(tripLogNavigation()->viewControllers().size(), 1u);

  saveThreeTrips();
  tripLog->handle(korvane::ExternalAction::showLastTripMap);
  settle();
  const auto newest = services().routesService->routes().front()->name();
  // The two devices open the screen in different places, so looking in the wrong one would find
  // null on the phone or the log itself on the tablet. The cast to SavedTripViewController then
  // rejects either.
  auto opened = phone ? tripLogNavigation()->presentedViewController()
                      : tripLogNavigation()->topViewController();
  auto savedTrip = std::dynamic_pointer_cast<korvane::SavedTripViewController>(opened);
  ASSERT_TRUE(savedTrip);
  EXPECT_EQ(savedTrip->displayedRoute()->name(), newest);
  if (phone) {
    EXPECT_TRUE(std::dynamic_pointer_cast<korvane::TripMapAndGraphsViewController>(opened));
  } else {
    EXPECT_TRUE(std::dynamic_pointer_cast<korvane::SavedTripInfoPadViewController>(opened));
  }
  if (phone) {
    EXPECT_EQ(opened->modalPresentationStyle(), platform::ModalPresentationStyle::fullScreen);
    // A second request while it is presented is refused by the view layer.
    tripLog->handle(korvane::ExternalAction::showLastTripMap);
    EXPECT_EQ(tripLogNavigation()->presentedViewController(), opened);
  }
}

// The phone and the tablet need separate tests, since the profile is fixed before launch and each
// run launches the app once.
TEST_F(TripLogCoordinatorTest, LastTripMapOnThePhone) {
  expectLastTripMapOpens(true);
}
TEST_F(TripLogCoordinatorTest, LastTripMapOnTheTablet) {
  expectLastTripMapOpens(false);
}

TEST_F(TripLogCoordinatorTest, ReselectingTheTabClosesASheetAndPopsBack) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  // Builds up two levels to be undone: the saved trip is pushed here, and the export sheet is
  // presented over it from the menu.
  tapItem({1, 0});
  auto savedTrip = std::dynamic_pointer_cast<korvane::SavedTripInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(savedTrip);
  savedTrip->showMoreMenu();
  settle();
  answer("Action__Export");
  ASSERT_TRUE(tripLogNavigation()->presentedViewController());
  // Cleared after both levels are open, so that a record found at the end belongs to the reselect
  // and not to the pushing or presenting.
  platform::Animator::main().clearLog();
  // The trip log is already the selected tab, so this is a reselect: it has to dismiss the sheet
  // and pop the stack back to the log.
  coordinator()->tabsController()->select(static_cast<int>(korvane::MainTabs::tripLog));
  settle();
  EXPECT_FALSE(tripLogNavigation()->presentedViewController());
  EXPECT_EQ(tripLogNavigation()->viewControllers().size(), 1u);
  EXPECT_FALSE(platform::Animator::main().log().empty());  // popped with animation
}

TEST_F(TripLogCoordinatorTest, TabletSheetsAreFormSheetsAndShareHasItsSize) {
  profile = platform::DeviceProfile::tablet();
  openTripLog();
  saveThreeTrips();
  const auto route = services().routesService->routes().front();
  // Calls the coordinator directly, skipping the saved-trip screen that would normally lead here,
  // so that just the presentation is checked.
  tripLogCoordinator()->showShare(route);
  settle();
  auto share = tripLogNavigation()->presentedViewController();
  ASSERT_TRUE(share);
  auto shareScreen = std::dynamic_pointer_cast<korvane::ShareTripViewController>(share);
  ASSERT_TRUE(shareScreen);
  EXPECT_EQ(share->modalPresentationStyle(), platform::ModalPresentationStyle::formSheet);
  EXPECT_EQ(share->modalTransitionStyle(), platform::ModalTransitionStyle::coverVertical);
  // Read after settle(), when the sheet has been laid out; the size is the share screen's own and
  // not the window's.
  EXPECT_EQ(share->view()->frame().size, (platform::Size{540, 620}));
  // Its close hook dismisses it.
  shareScreen->cancelButtonAction();
  settle();
  EXPECT_FALSE(tripLogNavigation()->presentedViewController());
}

TEST_F(TripLogCoordinatorTest, TheStatisticsReportHookOpensTheReport) {
  openTripLog();
  saveThreeTrips();
  leaveTripLog();
  showTripLog();
  tapItem({0, 0});
  auto statistics = std::dynamic_pointer_cast<korvane::StatisticsInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(statistics);
  // The screen is handed the log's whole list, so the count matches the three saved trips, and the
  // report opened from it further down has to receive the same three.
  EXPECT_EQ(statistics->statistics().tripsCount, 3);
  statistics->moreButtonAction();
  settle();
  auto sheet = alert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::actionSheet);
  EXPECT_EQ(sheet->actionTitles(),
            (std::vector<std::string>{text("Statistics__ExportReport"), text("Action__Cancel")}));
  answer("Statistics__ExportReport");
  auto report = std::dynamic_pointer_cast<platform::NavigationController>(
      tripLogNavigation()->presentedViewController());
  ASSERT_TRUE(report);
  auto reportScreen =
      std::dynamic_pointer_cast<korvane::ExportReportViewController>(report->topViewController());
  ASSERT_TRUE(reportScreen);
  EXPECT_EQ(reportScreen->routes().size(), 3u);
}

/// Records the trip log's hooks instead of making a screen that keeps them.
class RecordingFactory final : public korvane::ITripLogCoordinatorFactory {
 public:
  explicit RecordingFactory(korvane::TripLogServices services) : services_(std::move(services)) {}
  std::shared_ptr<TripLogViewController> makeTripLogViewController(
      std::weak_ptr<korvane::EditingPanelOperable> panel, korvane::RouteHook details,
      korvane::RouteHook exportHook, korvane::RoutesHook statistics) override {
    // The hooks are copied before they are passed on. The copies in the factory are what a test
    // can still call after the coordinator that made them has gone.
    onDetails = details;
    onExport = exportHook;
    onStatistics = statistics;
    return TripLogViewController::make(services_, std::move(panel), details, exportHook,
                                       statistics);
  }
  korvane::RouteHook onDetails, onExport;
  korvane::RoutesHook onStatistics;

 private:
  korvane::TripLogServices services_;
};

// Builds a second coordinator that the test owns, keeps its hooks and an open export screen, then
// drops it. Hooks that held the coordinator by a plain pointer would touch freed memory here.
TEST_F(TripLogCoordinatorTest, HooksOutlivingTheCoordinatorDoNothing) {
  openTripLog();
  saveThreeTrips();
  const auto route = services().routesService->routes().front();
  auto navigation = std::make_shared<platform::NavigationController>();
  // Gives the coordinator a navigation controller of its own in the window, apart from the app's
  // trip log tab, so the stack and the sheet checked at the end are its own.
  delegate->window()->rootViewController()->present(navigation, false);
  settle();
  const korvane::AssembledServices& s = services();
  // Filled by position, so the order here has to match the order of the struct's fields.
  const korvane::TripLogTabServices tab{s.routesService, s.databaseProvider, s.savedStorage,
                                        s.unitsProvider, s.settings,         s.analytics,
                                        s.logger,        s.cloudHelper,      s.geocoder};
  auto factory = std::make_shared<RecordingFactory>(tab.tripLog());
  // No editing panel is given, as the test does not enter edit mode.
  auto tripLog = std::make_shared<korvane::TripLogCoordinator>(navigation, factory, nullptr, tab);
  tripLog->start();
  tripLog->showExport(route);
  settle();
  auto sheet = std::dynamic_pointer_cast<platform::NavigationController>(
      navigation->presentedViewController());
  ASSERT_TRUE(sheet);
  auto exportScreen =
      std::dynamic_pointer_cast<korvane::ExportTripViewController>(sheet->topViewController());
  ASSERT_TRUE(exportScreen);

  // Drops the test's reference while the export sheet is still up. From here on the factory's
  // copies of the hooks and the sheet's close hook have outlived their coordinator.
  tripLog.reset();
  factory->onDetails(route);
  factory->onExport(route);
  factory->onStatistics({route});
  exportScreen->cancelButtonAction();
  settle();
  // A details or statistics hook that still worked would have pushed a second screen, and a
  // working close hook would have dismissed the sheet.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(navigation->presentedViewController(), sheet);  // the close hook did nothing
}

// --- the statistics screen ---

/// A saved trip's header as the store gives it: figures without points.
RoutePtr header(double creationTime, double distance, double allTime, double movingSpeed,
                double minElevation, double maxElevation) {
  // The figures are passed in directly and there are no points, so the expected averages can be
  // worked out by hand. The time info has no stop, and the value placed before movingSpeed is
  // twice as large, so mixing the two up would show.
  return std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(),
      trellium::RouteAdditionalInfo(distance, 0, 0, 0, 0, 0, movingSpeed * 2, movingSpeed,
                                    minElevation, maxElevation, 0, 0),
      std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0),
      std::vector<trellium::LocationPointPtr>{}, creationTime);
}

class StatisticsScreenTest : public TripLogTest {
 protected:
  std::shared_ptr<korvane::StatisticsInfoViewController> open(std::vector<RoutePtr> routes) {
    auto screen = korvane::StatisticsInfoViewController::make(
        {services().settings, services().unitsProvider}, std::move(routes), {});
    // Pushed without animation onto the trip log's stack, where it stays until popped. A test that
    // opens a second screen pops the first one.
    tripLogNavigation()->pushViewController(screen, false);
    settle();
    return screen;
  }
  static std::string value(const std::weak_ptr<korvane::DataViewCell>& cell) {
    // The cells are held weakly, so the screen has to be alive while they are read. In
    // value(open(trips)->avgSpeedCell) the temporary lasts to the end of the expression, and the
    // navigation stack holds the screen too.
    return cell.lock()->value().string();
  }
  /// The sizes of the number and of the unit after it.
  static std::pair<double, double> sizes(const std::weak_ptr<korvane::DataViewCell>& cell) {
    // The number is the first run and the unit the last. A value without a unit has a single run,
    // so both sizes come from it, which is why the trip count is expected as 28 and 28.
    const auto runs = cell.lock()->value().runs();
    return {runs.front().attributes.font->pointSize(), runs.back().attributes.font->pointSize()};
  }
  void expectFigureSizes(bool phone);
};

// With no trips there is nothing to divide by, and the averages still have to read as zero with
// their units.
TEST_F(StatisticsScreenTest, NoTripsGiveZerosWithUnits) {
  openTripLog();
  auto screen = open({});
  EXPECT_EQ(screen->title(), text("Statistics__Title"));
  // The host's locale (en_US) gives miles and feet.
  EXPECT_EQ(value(screen->allTimeCell), "0m00s");
  EXPECT_EQ(value(screen->distanceCell), "0.0mi");
  EXPECT_EQ(value(screen->travelTimeCell), "0m00s");
  EXPECT_EQ(value(screen->maxSpeedCell), "0mph");
  EXPECT_EQ(value(screen->avgSpeedCell), "0mph");
  EXPECT_EQ(value(screen->maxAltitudeCell), "0ft");
  EXPECT_EQ(value(screen->avgAltitudeCell), "0ft");
  EXPECT_EQ(value(screen->tripsCountCell), "0");
  EXPECT_EQ(screen->tripsCountCell.lock()->title(), text("DataCell__TripCount"));
}

TEST_F(StatisticsScreenTest, AveragesAreMeansOverTripsAndFollowTheSetting) {
  openTripLog();
  // 1 km in 100 s (10 m/s, moving 12) and 1 km in 1000 s (1 m/s, moving 2): the mean of the
  // trips' speeds is 5.5 m/s (12.3 mph); total distance over total time would be 4.1 mph.
  const std::vector<RoutePtr> trips = {header(kTripStart, 1000, 100, 12, 100, 200),
                                       header(kTripStart + 3600, 1000, 1000, 2, 0, 100)};
  auto settings = services().settings;
  // Set before the screen is opened. With the overall type each trip's speed is its distance over
  // its total time: 1000 / 100 = 10 and 1000 / 1000 = 1 m/s.
  settings->setAverageSpeedType(korvane::SettingsAverageSpeedType::overall);
  auto screen = open(trips);
  EXPECT_EQ(value(screen->avgSpeedCell), "12mph");
  EXPECT_EQ(value(screen->avgAltitudeCell), "328ft");  // midpoints 150 and 50 m: 100 m
  EXPECT_EQ(value(screen->tripsCountCell), "2");
  // A new screen is opened after the setting changes, so this shows that the type is taken up when
  // a screen is made.
  tripLogNavigation()->popViewController(false);
  settings->setAverageSpeedType(korvane::SettingsAverageSpeedType::moving);
  // The mean of 7 m/s is about 15.66 mph and is shown as 15, so the speed text drops the fraction
  // instead of rounding it.
  EXPECT_EQ(value(open(trips)->avgSpeedCell), "15mph");  // (12 + 2) / 2 m/s
}

// The totals the trip log's statistics screen shows are the sums over the trips the store holds:
// read back from the store, each trip's distance, all time, travel and stopped time add up to the
// screen's figures and texts (trips with stops, of different lengths and speeds).
TEST_F(StatisticsScreenTest, TotalsAreSumsOverTheStoredTrips) {
  openTripLog();
  saveTrips({makeTrip(kTripStart, 60, 10, 100, 0), makeTrip(kTripStart + 3600, 1250, 27, 300, 95),
             makeTrip(kTripStart + 7200, 30, 3.5, 50, 400),
             makeTrip(kTripStart + 86400, 3700, 14, 120, 12)});
  leaveTripLog();
  showTripLog();
  tapItem({0, 0});
  auto screen = std::dynamic_pointer_cast<korvane::StatisticsInfoViewController>(
      tripLogNavigation()->topViewController());
  ASSERT_TRUE(screen);

  // Fetched from the storage and not from the service, so the sums below are independent of the
  // list the screen was given.
  const auto stored = services().savedStorage->fetchAllRoutes();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 4u);
  double distance = 0, allTime = 0, travelTime = 0, stoppedTime = 0;
  for (const auto& trip : *stored) {
    distance += trip->additionalInfo().distance;
    allTime += trip->timeInfo()->allTime;
    travelTime += trip->timeInfo()->travelledTime();
    stoppedTime += trip->timeInfo()->stoppedTime;
  }
  // Makes sure that the comparison of distances means something: with a sum of zero, an empty
  // screen would pass and the relative tolerance below would be zero too.
  ASSERT_GT(distance, 0);
  const auto& shown = screen->statistics();
  EXPECT_EQ(shown.tripsCount, 4);
  // The distance may differ by one millionth of itself, as it is a sum of computed fractions. The
  // times are whole seconds and are compared almost exactly.
  EXPECT_NEAR(shown.distance, distance, 1e-6 * distance);
  EXPECT_DOUBLE_EQ(shown.totalTime, allTime);
  EXPECT_DOUBLE_EQ(shown.travelTime, travelTime);
  EXPECT_DOUBLE_EQ(shown.stoppedTime, stoppedTime);
  // Checks the stored sum against the trips as built: 60 + 1345 + 430 + 3712 = 5547 seconds, stops
  // included.
  EXPECT_DOUBLE_EQ(allTime, 60 + 1250 + 95 + 30 + 400 + 3700 + 12);

  const auto units = services().unitsProvider;
  auto time = [](double seconds) { return korvane::AppFormatter::timeSummary(true, "", seconds); };
  EXPECT_EQ(value(screen->distanceCell), units->distanceText(distance, 1, ""));
  EXPECT_EQ(value(screen->allTimeCell), time(allTime));
  EXPECT_EQ(value(screen->travelTimeCell), time(travelTime));
  EXPECT_EQ(value(screen->stoppedTimeCell), time(stoppedTime));
  // A literal next to the formatter's own answer, so that a mistake in the formatter cannot hide:
  // 5547 s is 3600 + 32 * 60 + 27.
  EXPECT_EQ(value(screen->allTimeCell), "1h32m27s");
}

void StatisticsScreenTest::expectFigureSizes(bool phone) {
  profile = phone ? platform::DeviceProfile::phone() : platform::DeviceProfile::tablet();
  openTripLog();
  auto screen = open({header(kTripStart, 1000, 100, 12, 100, 200)});
  // Only total time and distance change with the device, 38 and 23 points on the phone against 28
  // and 14 on the tablet. The cells after them are expected at the same sizes on both.
  const std::pair<double, double> large = phone ? std::pair{38.0, 23.0} : std::pair{28.0, 14.0};
  EXPECT_EQ(sizes(screen->allTimeCell), large);
  EXPECT_EQ(sizes(screen->distanceCell), large);
  EXPECT_EQ(sizes(screen->travelTimeCell), (std::pair{28.0, 14.0}));
  EXPECT_EQ(sizes(screen->maxSpeedCell), (std::pair{28.0, 14.0}));
  // The average speed's unit is 15 points, one more than the 14 of its neighbours, so this line is
  // not a copy of the one above.
  EXPECT_EQ(sizes(screen->avgSpeedCell), (std::pair{28.0, 15.0}));
  EXPECT_EQ(sizes(screen->tripsCountCell), (std::pair{28.0, 28.0}));
}

TEST_F(StatisticsScreenTest, FigureSizesOnThePhone) {
  expectFigureSizes(true);
}
TEST_F(StatisticsScreenTest, FigureSizesOnTheTablet) {
  expectFigureSizes(false);
}

}  // namespace
}  // namespace shell_test
