// Deleting and exporting from the trip log's edit mode, with a scripted cloud account.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "platform/cloud/testing/fake_cloud_container.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"

namespace shell_test {
namespace {

using namespace trip_log_test;

class TripLogDeleteTest : public TripLogTest {
 protected:
  void SetUp() override { cloud = fakeCloud; }
  // The account answers what it was still asked, as a real one would: a held answer keeps the
  // helper that asked, and with it the container, alive past the test.
  void TearDown() override {
    std::thread([this] { fakeCloud->deliverAnswers(); }).join();
    settle();
  }
  /// Edit mode with the first `count` cards selected.
  void editWithSelection(std::size_t count) {
    press(rightButton());
    for (std::size_t row = 0; row < count; ++row) tapItem({1, row});
  }
  /// Taps Delete and lets the account answer arrive from another thread.
  void tapDelete() {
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
  const auto kept = routesService()->routes()[2]->routeID();
  editWithSelection(2);
  tapDelete();
  answer("Action__Yes");
  EXPECT_FALSE(screen()->isEditing());
  EXPECT_EQ(panel()->alpha(), 0);
  ASSERT_EQ(log().numberOfItems(1), 1u);
  EXPECT_EQ(screen()->dataSource().routesArray().front()->routeID(), kept);
  EXPECT_EQ(cell<korvane::StatisticsCollectionCell>({0, 0})->countLabel->text(), "1");
  // The store agrees at the next appearance.
  storeProvider()->waitUntilWritesFinished();
  leaveTripLog();
  showTripLog();
  EXPECT_EQ(log().numberOfItems(1), 1u);

  // Deleting every trip leaves the empty log.
  editWithSelection(1);
  tapDelete();
  answer("Action__Yes");
  EXPECT_EQ(log().numberOfItems(1), 0u);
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
  platform::NotificationCenter::defaultCenter().post(
      platform::ApplicationNotifications::willResignActive);
  settle();
  EXPECT_FALSE(screen()->isEditing());
  EXPECT_TRUE(log().indexPathsForSelectedItems().empty());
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
  screen()->exportSelected();  // two selected: nothing to export
  EXPECT_FALSE(tripLogNavigation()->presentedViewController());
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

}  // namespace
}  // namespace shell_test
