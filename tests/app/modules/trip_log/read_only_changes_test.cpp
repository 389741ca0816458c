// Saved trips on read-only media: a change the store cannot take (a deletion, a rename) is refused
// in the same words where the user asks for it (the log's edit mode, the saved-trip screen), on
// the phone and on the tablet, before anything is typed or confirmed. The cards, the names, the
// statistics and the store file stay as they were, nothing meant to be stored was lost, and the
// run has nothing to report.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "tests/app/modules/trip_log/trip_log_fixture.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace shell_test {
namespace {

using namespace trip_log_test;

enum class Device { phone, tablet };

std::string bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using korvane::testing_support::FaultyDisk;

class ReadOnlyChangesTest : public FaultyDisk,
                            public TripLogTest,
                            public ::testing::WithParamInterface<Device> {
 protected:
  ReadOnlyChangesTest() {
    if (GetParam() == Device::tablet) profile = platform::DeviceProfile::tablet();
  }
  std::filesystem::path storeFile() const { return folder / "Documents" / "TrackedRoutes.sqlite"; }
  std::string statisticsCount() {
    return cell<korvane::StatisticsCollectionCell>({TripLogDataSource::statistics, 0})
        ->countLabel->text();
  }
  /// Three trips saved at an earlier launch, and the app launched again on read-only media.
  void openReadOnlyLog() {
    openTripLog();
    saveThreeTrips();
    storeProvider()->close();
    quit();
    disk.setReadOnlyOpens(true);
    openTripLog();
    ASSERT_TRUE(storeProvider()->isReadOnly());
  }
};

TEST_P(ReadOnlyChangesTest, AChangeTheStoreCannotTakeIsRefusedAndTheTripsStay) {
  struct Case {
    const char* where;
    std::function<void()> askToChange;  // up to the refusal
  };
  const auto openNewest = [&] {
    tripLogCoordinator()->showDetails(routesService()->routes().front());
    settle();
    auto details = std::dynamic_pointer_cast<korvane::SavedTripInfoViewController>(
        tripLogNavigation()->topViewController());
    EXPECT_TRUE(details);
    return details;
  };
  const Case cases[] = {
      {"the log's edit mode: one trip selected, Delete",
       [&] {
         press(rightButton());
         tapItem({TripLogDataSource::trips, 0});
         screen()->removeSelected();  // the editing panel's Delete
         settle();
       }},
      {"the saved-trip screen: More, Delete Trip",
       [&] {
         auto details = openNewest();
         ASSERT_TRUE(details);
         details->showMoreMenu();
         settle();
         answer("Action__DeleteTrip");
       }},
      {"the saved-trip screen: More, Name",
       [&] {
         auto details = openNewest();
         ASSERT_TRUE(details);
         details->showMoreMenu();
         settle();
         answer("Action__Name");
       }},
  };
  openReadOnlyLog();
  const std::string before = bytes(storeFile());
  std::vector<std::string> names;
  for (const auto& route : routesService()->routes()) names.push_back(route->name());
  ASSERT_EQ(log().numberOfItems(TripLogDataSource::trips), 3u);
  ASSERT_EQ(statisticsCount(), "3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    c.askToChange();
    auto shown = alert();
    ASSERT_TRUE(shown) << "the refusal is told";
    EXPECT_EQ(shown->alertTitle(), text("Alert__ReadOnlyRefusedTitle"));
    EXPECT_EQ(shown->message(), korvane::alertMessage(text("Alert__ReadOnlyRefusedTitle"),
                                                      text("Alert__ReadOnlyRefusedMessage")));
    EXPECT_EQ(shown->actionTitles(), std::vector<std::string>{text("Action__OK")});
    EXPECT_TRUE(shown->textFields().empty()) << "nothing to type";
    answer("Action__OK");
    EXPECT_FALSE(alert()) << "no confirmation or name field follows";
    EXPECT_EQ(routesService()->routes().size(), 3u);
    std::vector<std::string> namesNow;
    for (const auto& route : routesService()->routes()) namesNow.push_back(route->name());
    EXPECT_EQ(namesNow, names);
    tripLogCoordinator()->reset(false);
    if (screen()->isEditing()) press(rightButton());
    settle();
    EXPECT_EQ(log().numberOfItems(TripLogDataSource::trips), 3u) << "every card stays";
    EXPECT_EQ(statisticsCount(), "3");
  }
  storeProvider()->waitUntilWritesFinished();
  EXPECT_FALSE(storeProvider()->hasLostWrites()) << "nothing meant to be stored was lost";
  EXPECT_FALSE(storeProvider()->hasUnresolvedWriteFailure());
  storeProvider()->close();
  quit();
  EXPECT_EQ(bytes(storeFile()), before);
  disk.heal();
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, ReadOnlyChangesTest,
                         ::testing::Values(Device::phone, Device::tablet),
                         [](const ::testing::TestParamInfo<Device>& info) {
                           return info.param == Device::phone ? "Phone" : "Tablet";
                         });

}  // namespace
}  // namespace shell_test
