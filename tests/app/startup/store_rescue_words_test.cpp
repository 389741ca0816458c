// What the app says of a rescue follows what the rescue holds, on the phone and on the tablet:
// the store file is removed while the disk is full (the rescue cannot copy a byte, so it keeps
// the removed file through the link that names it) or cut to 0 bytes (nothing of the saved trips
// can be read back). The alert of the run, its exit status, what sqlite3 reads from the rescue
// and what the next launch says must all agree, and an empty file left at the path is set aside
// for a new store, and said so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "app/startup/app_coordinator.hpp"
#include "platform/foundation/files.hpp"
#include "platform/localization/localization.hpp"
#include "platform/store/store_rescue.hpp"
#include "tests/app/startup/rescue_fixture.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace shell_test {
namespace {

namespace fs = std::filesystem;
using korvane::RescuedTrips;

enum class Device { phone, tablet };

struct Loss {
  const char* name;
  std::function<void(const fs::path& store, korvane::testing_support::FaultySqliteVfs& disk)> apply;
  RescuedTrips::Kept kept;  // what the rescue holds of the saved trips
  bool leavesAnEmptyFile;   // the next launch sets it aside and starts a new store
};

const Loss kLosses[] = {
    // The rescue cannot write a copy; the removed file is still linked, so it moves aside whole.
    {"store removed while the disk is full",
     [](const fs::path& store, auto& disk) {
       disk.failWritesFromNow();
       fs::remove(store);
     },
     RescuedTrips::Kept::whole, false},
    // The saved trips' pages were in the file: none reads back, and the empty file holds none.
    {"store cut to 0 bytes", [](const fs::path& store, auto&) { fs::resize_file(store, 0); },
     RescuedTrips::Kept::none, true},
};

void PrintTo(const Loss& loss, std::ostream* out) {
  *out << loss.name;
}
void PrintTo(Device device, std::ostream* out) {
  *out << (device == Device::phone ? "phone" : "tablet");
}

using korvane::testing_support::FaultyDisk;

class RescueWordsTest : public FaultyDisk,
                        public RescueFixture,
                        public ::testing::WithParamInterface<std::tuple<Device, Loss>> {
 protected:
  RescueWordsTest() {
    if (std::get<0>(GetParam()) == Device::tablet) profile = platform::DeviceProfile::tablet();
  }
  /// The store's alerts among `shown`, by title.
  static std::vector<std::pair<std::string, std::string>> storeAlerts(
      const std::vector<std::pair<std::string, std::string>>& shown) {
    std::vector<std::pair<std::string, std::string>> store;
    for (const auto& [title, message] : shown) {
      if (message.find("trip file") != std::string::npos ||
          message.find("trip storage") != std::string::npos) {
        store.emplace_back(title, message);
      }
    }
    return store;
  }
  /// The saved trips sqlite3 reads from the rescue's copy of the store, else from the file its
  /// log was written for; none when neither reads.
  static std::optional<std::string> tripsReadBack(const fs::path& rescue) {
    for (const fs::path& file :
         {rescue / "TrackedRoutes.sqlite",
          rescue / platform::store_rescue::kWriteAheadLog / "TrackedRoutes.sqlite"}) {
      if (!fs::exists(file)) continue;
      // The tool fails on a file it cannot read: its answer then is no count.
      const fs::path out = rescue.parent_path() / "cli-output.txt";
      const std::string command = "sqlite3 -batch '" + file.string() +
                                  "' 'SELECT count(*) FROM RouteInfo' > '" + out.string() +
                                  "' 2>/dev/null";
      if (std::system(command.c_str()) == 0) return storage_test::readBytes(out);
    }
    return std::nullopt;
  }
};

TEST_P(RescueWordsTest, TheAlertTheStatusTheRescueAndTheNextLaunchAgree) {
  const Loss& loss = std::get<1>(GetParam());
  launchToTabs();
  for (int trip = 0; trip < 3; ++trip) saveATrip();
  end();  // the saved trips are in the file itself now, not in its log

  launch();
  answerAll();
  recording()->start();
  record(3);
  storeProvider()->waitUntilWritesFinished();
  loss.apply(storeFile(), disk);
  record(1);  // the next commit finds the file changed
  storeProvider()->waitUntilWritesFinished();
  settle();
  ASSERT_TRUE(storeProvider()->isDamaged());
  const auto rescued = RescuedTrips::of(*storeProvider()->lastDamage());
  ASSERT_TRUE(rescued);
  const auto told = storeAlerts(answerAll());
  // The run exits 8: what it meant to store after the damage is not stored.
  EXPECT_TRUE(storeProvider()->hasLostWrites());
  end();
  disk.heal();  // room again for the next launch

  // What sqlite3 reads from the rescue is what the rescue says it holds.
  EXPECT_EQ(rescued->kept, loss.kept);
  const auto readBack = tripsReadBack(rescued->folder);
  if (loss.kept == RescuedTrips::Kept::none) {
    EXPECT_FALSE(readBack) << *readBack;
  } else {
    EXPECT_EQ(readBack, std::to_string(rescued->savedTrips) + "\n");
    EXPECT_EQ(rescued->savedTrips, 3u);
  }
  const std::string folderName = rescued->folder.string();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, platform::localizedString("Alert__StoreDamagedTitle"));
  EXPECT_NE(told[0].second.find(folderName), std::string::npos) << told[0].second;
  if (loss.kept == RescuedTrips::Kept::whole) {
    EXPECT_NE(told[0].second.find("It holds 3 saved trips."), std::string::npos) << told[0].second;
  } else {
    EXPECT_NE(told[0].second.find("None of the trips saved until now could be kept"),
              std::string::npos)
        << told[0].second;
  }

  // The next launch says the same of the folder, and what it did with a file cut to nothing.
  launch();
  const auto atLaunch = storeAlerts(answerAll());
  EXPECT_TRUE(storeProvider()->isLoaded());
  // Each folder once, one alert after another in the order they were made: the earlier run's
  // rescue, then the empty file this very launch set aside.
  std::vector<std::string> titles;
  for (const auto& [title, message] : atLaunch) titles.push_back(title);
  std::vector<std::string> expected{platform::localizedString(loss.kept == RescuedTrips::Kept::none
                                                                  ? "Alert__StoreRescuedNoneTitle"
                                                                  : "Alert__StoreRescuedTitle")};
  if (loss.leavesAnEmptyFile) {
    expected.push_back(platform::localizedString("Alert__StoreEmptySetAsideTitle"));
  }
  ASSERT_EQ(titles, expected);
  const std::string& ofTheRescue = atLaunch.front().second;
  EXPECT_NE(ofTheRescue.find(folderName), std::string::npos) << ofTheRescue;
  EXPECT_EQ(ofTheRescue.find("It holds 3 saved trips.") != std::string::npos,
            loss.kept == RescuedTrips::Kept::whole)
      << ofTheRescue;
  end();
  if (loss.leavesAnEmptyFile) {
    // Kept in a folder of its own, which its alert names.
    std::vector<fs::path> emptyAside;
    for (const auto& entry : fs::directory_iterator(documents())) {
      const fs::path found =
          entry.path() / platform::store_rescue::kFoundEmpty / "TrackedRoutes.sqlite";
      if (platform::files::read(found) == "") emptyAside.push_back(entry.path());
    }
    ASSERT_EQ(emptyAside.size(), 1u);
    EXPECT_NE(atLaunch.back().second.find(emptyAside[0].string()), std::string::npos)
        << atLaunch.back().second;
  }
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, RescueWordsTest,
                         ::testing::Combine(::testing::Values(Device::phone, Device::tablet),
                                            ::testing::ValuesIn(kLosses)),
                         [](const ::testing::TestParamInfo<RescueWordsTest::ParamType>& info) {
                           std::string name =
                               std::get<0>(info.param) == Device::phone ? "Phone_" : "Tablet_";
                           for (const char* c = std::get<1>(info.param).name; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace shell_test
