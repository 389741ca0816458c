// The widgets' data end to end: the korvane host records and saves the sample drive as a child
// process; this test program, another process as a widget extension is, reads what the host
// left in the app group's suite and reload files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/shared/widget_kinds.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/url_text.hpp"
#include "platform/widgets/widget_center.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;

const std::string kWidgetSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

class KorvaneWidgetsTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  std::filesystem::path groupContainer() const {
    return platform::Sandbox(data()).groupContainer(std::string(korvane::kAppGroupIdentifier));
  }

  platform::files::ScratchDirectory scratch{"korvane-widgets"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneWidgetsTest, ARecordedTripLeavesEveryPayloadInTheGroupsSuite) {
  Child child(korvane::testing_support::recordSampleTrip(data(), kWidgetSample, {"--verbose"}),
              errFile());
  ASSERT_EQ(child.finish(), 0) << child.output();
  const std::string quickStartKind = korvane::widgetKind(korvane::kQuickStartWidgetSuffix);
  EXPECT_TRUE(child.saw("widget-reload " + quickStartKind)) << child.output();

  const korvane::AppGroupDefaultsStorage storage(
      korvane::AppGroupDefaultsStorage::openSuite(platform::Sandbox(data())));
  const auto statistics = storage.statistics();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(statistics->rides, 1);
  EXPECT_GT(statistics->timeSummary, 0);
  EXPECT_EQ(storage.quickStartState(), korvane::QuickStartState::statistics(*statistics));
  const auto today = storage.widgetData();
  ASSERT_TRUE(today);
  EXPECT_EQ(today->routeManagerState, korvane::RouteManagerState::readyToRecord);
  EXPECT_FALSE(today->distance.empty());

  const auto trip = storage.lastTrip();
  ASSERT_TRUE(trip);
  EXPECT_FALSE(trip->name.empty());
  EXPECT_FALSE(trip->graphData.points.empty());
  EXPECT_LE(trip->graphData.points.size(), 50u);
  ASSERT_TRUE(trip->imageURL);
  const auto image = platform::pathFromFileURL(*trip->imageURL);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->parent_path(), groupContainer() / korvane::kRoutePreviewsFolderName);

  // Every quick-start write during the drive asked for a reload of its kind.
  const auto reload = platform::widgets::reloadFilePath(groupContainer(), quickStartKind);
  ASSERT_TRUE(reload);
  const auto record = platform::widgets::readReloadRecord(*reload);
  ASSERT_TRUE(record);
  EXPECT_GT(record->sequence, 10);
}

// A data folder named relatively, as scripts/run names it, still gives the last-trip widget a
// link to its map picture: the link once read "file://data/...", a URL whose host is "data".
TEST_F(KorvaneWidgetsTest, ARelativeDataFolderGivesTheLastTripAFileURLThatReachesItsPicture) {
  const std::filesystem::path absoluteSample = std::filesystem::absolute(kWidgetSample);
  Child child(korvane::testing_support::recordSampleTrip("data", absoluteSample.string()),
              errFile(), {}, folder);
  ASSERT_EQ(child.finish(), 0) << child.output();

  const korvane::AppGroupDefaultsStorage storage(
      korvane::AppGroupDefaultsStorage::openSuite(platform::Sandbox(data())));
  const auto trip = storage.lastTrip();
  ASSERT_TRUE(trip && trip->imageURL);
  EXPECT_TRUE(trip->imageURL->starts_with("file:///")) << *trip->imageURL;
  const auto image = platform::pathFromFileURL(*trip->imageURL);
  ASSERT_TRUE(image) << *trip->imageURL;
  EXPECT_TRUE(std::filesystem::is_regular_file(*image)) << *image;
  EXPECT_TRUE(std::filesystem::equivalent(image->parent_path(),
                                          groupContainer() / korvane::kRoutePreviewsFolderName));
}

// --system-version sets the system's version for the whole run: below 14.0 there are no
// home-screen widgets, so only the classic widget's data is kept.
TEST_F(KorvaneWidgetsTest, OnAnOlderSystemOnlyTheClassicWidgetsDataIsKept) {
  Child child(korvane::testing_support::recordSampleTrip(data(), kWidgetSample,
                                                         {"--system-version", "13.0"}),
              errFile());
  ASSERT_EQ(child.finish(), 0) << child.output();
  const korvane::AppGroupDefaultsStorage storage(
      korvane::AppGroupDefaultsStorage::openSuite(platform::Sandbox(data())));
  const auto today = storage.widgetData();
  ASSERT_TRUE(today);
  EXPECT_EQ(today->routeManagerState, korvane::RouteManagerState::readyToRecord);
  EXPECT_FALSE(storage.statistics());
  EXPECT_FALSE(storage.quickStartState());
  EXPECT_FALSE(storage.lastTrip());
}

}  // namespace
