// What the trip log and a saved trip say of a store that cannot give them what it holds, on the
// phone and on the tablet: a trip whose points lie on a page SQLite finds damaged is told as
// damage, never as a sync under way (sync is off), and a log whose store did not load never says
// that no trip was recorded.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "app/modules/saved_trip/saved_trip_view_controller.hpp"
#include "app/modules/trip_log/info_collection_cell.hpp"
#include "platform/foundation/files.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"
#include "tests/app/storage/storage_test_support.hpp"

namespace shell_test::trip_log_test {
namespace {

enum class Device { phone, tablet };

void PrintTo(Device device, std::ostream* out) {
  *out << (device == Device::phone ? "phone" : "tablet");
}

class DamagedStoreScreensTest : public TripLogTest, public ::testing::WithParamInterface<Device> {
 protected:
  DamagedStoreScreensTest() {
    if (GetParam() == Device::tablet) profile = platform::DeviceProfile::tablet();
  }
  std::filesystem::path storeFile() const { return folder / "Documents" / "TrackedRoutes.sqlite"; }
  /// Every alert on screen, answered with its first action: their titles, in turn.
  std::vector<std::string> answerAll() {
    std::vector<std::string> titles;
    while (auto on = alert()) {
      titles.push_back(on->alertTitle().value_or(""));
      if (!on->answer(on->actionTitles().front())) break;
      settle();
    }
    return titles;
  }
  /// The title and the text of the log's information row.
  std::pair<std::string, std::string> infoRow() {
    log().layoutIfNeeded();
    auto info = cell<korvane::InfoCollectionCell>({TripLogDataSource::info, 0});
    if (!info) return {};
    return {info->titleLabel.lock()->text(), info->infoLabel.lock()->text()};
  }
};

TEST_P(DamagedStoreScreensTest, AnOlderTripOnADamagedPageIsToldAsDamageNotAsASync) {
  openTripLog();
  saveTrips({makeTrip(kTripStart, 3000)});  // a long trip: its points fill many pages
  quit();                                   // its last connection folds the log into the file
  const auto leaf = std::stoll(storage_test::sqlite3Cli(
      storeFile(),
      "SELECT pageno FROM dbstat WHERE name = 'RoutePoint' AND pagetype = 'leaf' ORDER BY path "
      "LIMIT 1 OFFSET 20"));
  storage_test::garblePage(storeFile(), leaf);

  launchToTabs();
  showTripLog();
  ASSERT_EQ(routesService()->routes().size(), 1u) << "the trips' own table reads";
  tripLogCoordinator()->showDetails(routesService()->routes().front());
  settle();
  const auto titles = answerAll();
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), platform::localizedString("Alert__TripDamagedTitle"));
  for (const auto& title : titles) {
    EXPECT_NE(title, platform::localizedString("Alert__SyncTitle"));
  }
  EXPECT_FALSE(std::dynamic_pointer_cast<korvane::SavedTripViewController>(
      tripLogNavigation()->topViewController()))
      << "its OK closes the screen";
}

TEST_P(DamagedStoreScreensTest, ALogWhoseStoreDidNotLoadSaysSoNotThatNoTripWasRecorded) {
  std::filesystem::create_directories(storeFile().parent_path());
  ASSERT_TRUE(
      platform::files::writeAtomically(storeFile(), std::string(8192, 'x')));  // no SQLite file
  storeConsent();
  launch();
  answerAll();
  ASSERT_TRUE(storeProvider()->loadError());
  showTripLog();
  answerAll();  // the store's alert over the log
  const auto [title, text] = infoRow();
  EXPECT_EQ(title, platform::localizedString("TripLog__UnavailableTitle"));
  EXPECT_EQ(text, platform::localizedString("TripLog__UnavailableInfo"));
  EXPECT_NE(title, platform::localizedString("TripLog__EmptyTitle"));

  // The explanation is longer than a line: it wraps in the row, every line inside the row.
  auto row = cell<korvane::InfoCollectionCell>({TripLogDataSource::info, 0});
  ASSERT_TRUE(row);
  const auto label = row->infoLabel.lock();
  const platform::Rect shown = label->convert(label->bounds(), row.get());
  const double needed = label->sizeThatFits({shown.width(), 1e6}).height;
  EXPECT_GE(shown.height() + 0.5, needed) << "the text is cut short";
  EXPECT_GT(needed, label->sizeThatFits({1e6, 1e6}).height) << "more than one line";
  EXPECT_GE(shown.minY(), 0);
  EXPECT_LE(shown.maxY(), row->bounds().height() + 0.5);
}

TEST_P(DamagedStoreScreensTest, AnEmptyLogOfALoadedStoreSaysNoTripsYet) {
  openTripLog();
  const auto [title, text] = infoRow();
  EXPECT_EQ(title, platform::localizedString("TripLog__EmptyTitle"));
  EXPECT_EQ(text, platform::localizedString("TripLog__EmptyInfo"));
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, DamagedStoreScreensTest,
                         ::testing::Values(Device::phone, Device::tablet),
                         [](const ::testing::TestParamInfo<Device>& info) {
                           return std::string(info.param == Device::phone ? "Phone" : "Tablet");
                         });

}  // namespace
}  // namespace shell_test::trip_log_test
