// The trip log's edit mode: the selection, the bar buttons and the editing panel, the cards
// sliding in, and what the data source reports as selected.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/ui/animation.hpp"
#include "platform/ui/image_view.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"

namespace shell_test {
namespace {

using namespace trip_log_test;

TEST_F(TripLogTest, EditModeFollowsTheSelection) {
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
  auto bar = panel();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->alpha(), 1);
  // Laid out, it lies over the tab buttons it stands in for, above them.
  container()->view()->layoutIfNeeded();
  const platform::Rect tabButtons = container()->bottomPanel->tabBarFrame();
  EXPECT_GT(tabButtons.height(), 0);
  EXPECT_EQ(bar->frame(), tabButtons);
  EXPECT_EQ(container()->bottomPanel->subviews().back(), bar);
  EXPECT_EQ(bar->exportButton->title(platform::ControlState::normal), text("Action__Export"));
  EXPECT_EQ(bar->deleteButton->title(platform::ControlState::normal), text("Action__Delete"));
  EXPECT_EQ(bar->horizontalConstraints.front()->constant(), 16);
  EXPECT_EQ(card(0)->checkboxImage.lock()->image(),
            korvane::TripLogCollectionCell::checkboxOffImage());
  EXPECT_EQ(card(0)->bgViewLeftConstriant.lock()->constant(), 60);

  struct Step {
    const char* what;
    std::function<void()> act;
    bool exportEnabled, deleteEnabled;
    const char* leftTitle;
  };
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
         press(leftButton());  // select all again
         press(leftButton());
       },
       false, false, "Action__SelectAll"},
      {"last one by hand",
       [&] {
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
  ASSERT_GT(visible, 0u);
  ASSERT_GT(ahead, 0u);
  ASSERT_GT(none, 0u);
  const auto firstCard = card(0);
  platform::Animator::main().clearLog();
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
  collection.setContentOffset(
      platform::Point{collection.contentOffset().x, collection.contentSize().height - 200});
  collection.layoutIfNeeded();
  ASSERT_TRUE(card(11));
  EXPECT_TRUE(card(11)->isEditing());
  EXPECT_EQ(card(11)->bgViewLeftConstriant.lock()->constant(), 60);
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
  log().selectItem({1, 7}, false);
  const auto selected = source.selectedRoutes();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected.front(), source.routesArray()[1]);
}

}  // namespace
}  // namespace shell_test
