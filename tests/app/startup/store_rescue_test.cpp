// A trip store file that another program removes, replaces, cuts short or damages while the app
// records:
// the app keeps what it committed in a rescue folder, read through the connection it holds, and
// tells the user to restart; the next launch opens whatever the path then holds as it is, never
// folds the old write-ahead log into it, and tells once where the rescue is.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app_log_writer.hpp"
#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "app/startup/app_coordinator.hpp"
#include "platform/foundation/files.hpp"
#include "platform/localization/localization.hpp"
#include "platform/store/database.hpp"
#include "tests/app/startup/rescue_fixture.hpp"
#include "tests/app/storage/storage_test_support.hpp"

namespace shell_test {
namespace {

/// What another program does to the store file while the app runs. `backup` is a store of the
/// app's from an earlier day, as a user's restore brings it back.
struct Damage {
  const char* name;
  std::function<void(const std::filesystem::path& store, const std::filesystem::path& backup)>
      apply;
  bool leavesAFile;      // a regular file is at the path afterwards
  bool nextLaunchLoads;  // the next launch opens the file at the path as its store
  bool rescueWhole;      // every page is still readable: the cut keeps only those in the log
  // SQLite finds a page of the app's own file damaged: the file itself moves into the rescue,
  // once, and the next launch records into a new store.
  bool damagedPages = false;
};

void PrintTo(const Damage& damage, std::ostream* out) {
  *out << damage.name;
}

const Damage kDamages[] = {
    {"removed", [](const auto& store, const auto&) { std::filesystem::remove(store); }, false, true,
     true},
    {"replaced by another store",
     [](const auto& store, const auto& backup) { std::filesystem::rename(backup, store); }, true,
     true, true},
    {"replaced by a FIFO",
     [](const auto& store, const auto&) {
       std::filesystem::remove(store);
       ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
     },
     false, false, true},
    {"a copy of itself",
     [](const auto& store, const auto&) {
       const auto copy = store.parent_path() / "copy.sqlite";
       std::filesystem::copy_file(store, copy);
       std::filesystem::rename(copy, store);  // the same bytes, but another file
     },
     true, true, true},
    {"truncated",
     [](const auto& store, const auto&) {
       std::filesystem::resize_file(store, std::filesystem::file_size(store) / 2);
     },
     true, false, false},
    // Garbage in the page of the recorded points' index, which the next point's insert reads:
    // SQLite meets it there. The file moves into the rescue; the next launch makes a new store.
    {"a page damaged where SQLite reads it",
     [](const auto& store, const auto&) {
       {
         // Into the file, and the log restarted: the app's connections read the file again.
         auto db = platform::Database::open(store, platform::Database::OpenMode::readWrite);
         ASSERT_TRUE(db);
         ASSERT_TRUE(db.value()->execute("PRAGMA wal_checkpoint(TRUNCATE)"));
       }
       const auto page = std::stoll(storage_test::sqlite3Cli(
           store,
           "SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND tbl_name = "
           "'RoutePointInterrupted'"));
       storage_test::garblePage(store, page);
     },
     true, true, false, true},
};

class StoreRescueTest : public RescueFixture, public ::testing::WithParamInterface<Damage> {
 protected:
  std::string log() const {
    return platform::files::read(*korvane::logFileURL(platform::Sandbox(folder))).value_or("");
  }
};

TEST_P(StoreRescueTest, TheRescueHoldsEveryCommittedTripAndTheNextLaunchLeavesThePathAlone) {
  const Damage& damage = GetParam();
  launchToTabs();
  saveATrip();
  end();
  const auto backup = folder / "backup.sqlite";
  std::filesystem::copy_file(storeFile(), backup);
  {
    // The backup has been edited since: it is not the store of this run.
    auto edited = platform::Database::open(backup, platform::Database::OpenMode::readWrite);
    ASSERT_TRUE(edited);
    ASSERT_TRUE(edited.value()->execute("UPDATE RouteInfo SET name = 'Restored'"));
  }

  launch();
  answerAll();
  saveATrip();
  ASSERT_EQ(routesService()->routes().size(), 2u);
  std::vector<std::uint64_t> saved;
  for (const auto& trip : routesService()->routes()) saved.push_back(trip->routeID());
  std::sort(saved.begin(), saved.end());
  recording()->start();
  record(3);
  storeProvider()->waitUntilWritesFinished();
  const auto recorded = recording()->route()->routeID();

  damage.apply(storeFile(), backup);
  const auto atThePath = platform::files::read(storeFile());
  record(1);  // the next commit finds the file changed
  storeProvider()->waitUntilWritesFinished();
  settle();
  auto provider = storeProvider();
  ASSERT_TRUE(provider->isDamaged());
  const auto error = provider->lastDamage();
  ASSERT_TRUE(error->userInfo.contains(korvane::DatabaseProvider::kRescueFolderKey));
  const std::filesystem::path rescue =
      error->userInfo.at(korvane::DatabaseProvider::kRescueFolderKey);
  // The alert promises no save in this run: it says to restart (or that a new file comes with
  // the next start), and where the rescue is.
  const auto told = answerAll();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first,
            platform::localizedString(damage.damagedPages ? "Alert__StoreFoundDamagedTitle"
                                                          : "Alert__StoreDamagedTitle"));
  EXPECT_NE(told[0].second.find(damage.damagedPages ? "new trip file" : "restarted"),
            std::string::npos)
      << told[0].second;
  EXPECT_NE(told[0].second.find(rescue.string()), std::string::npos) << told[0].second;
  EXPECT_EQ(told[0].second.find("as soon as writing works again"), std::string::npos);
  end();

  // Everything committed before the damage reads back from the rescue. Pages cut from the file
  // that the log does not hold are gone; the log line says the rescue read them damaged.
  // The damaged file is moved, not read into a copy.
  const auto rescued = damage.damagedPages ? rescue / "found damaged" / "TrackedRoutes.sqlite"
                                           : rescue / "TrackedRoutes.sqlite";
  EXPECT_EQ(log().find("TrackedRoutes.sqlite was read with damaged pages") == std::string::npos,
            damage.rescueWhole || damage.damagedPages);
  if (damage.rescueWhole) {
    EXPECT_EQ(storage_test::sqlite3Cli(rescued, "PRAGMA integrity_check"), "ok\n");
  }
  std::string trips;
  for (const auto& id : saved) trips += std::to_string(id) + "\n";
  EXPECT_EQ(storage_test::sqlite3Cli(rescued, "SELECT identifier FROM RouteInfo ORDER BY 1"),
            trips);
  EXPECT_EQ(storage_test::sqlite3Cli(rescued, "SELECT count(*) FROM RoutePoint"), "6\n");
  EXPECT_EQ(storage_test::sqlite3Cli(rescued, "SELECT identifier FROM RouteInfoInterrupted"),
            std::to_string(recorded) + "\n");
  const std::string committed = storage_test::sqlite3Cli(
      // The rows themselves, not an index of them (one row damages an index).
      rescued, "SELECT count(*) FROM RoutePointInterrupted NOT INDEXED WHERE \"timestamp\" <= " +
                   std::to_string(nextTime_ - 1));
  EXPECT_EQ(committed, "3\n");
  EXPECT_FALSE(platform::files::exists(storeFile().string() + "-wal"));
  if (damage.damagedPages) {
    EXPECT_FALSE(platform::files::exists(storeFile())) << "the damaged file left its path";
  } else {
    EXPECT_EQ(platform::files::read(storeFile()), atThePath);
  }

  // The next launch opens what the path holds as it is and tells where the rescue is, once.
  launch();
  const auto atLaunch = answerAll();
  const std::string rescuedTitle = platform::localizedString(
      damage.damagedPages ? "Alert__StoreDamagedRescuedTitle" : "Alert__StoreRescuedTitle");
  const auto rescueAlerts = std::count_if(atLaunch.begin(), atLaunch.end(), [&](const auto& a) {
    return a.first == rescuedTitle && a.second.find(rescue.string()) != std::string::npos;
  });
  EXPECT_EQ(rescueAlerts, 1);
  EXPECT_EQ(storeProvider()->isLoaded(), damage.nextLaunchLoads)
      << (storeProvider()->loadError() ? storeProvider()->loadError()->description : "");
  if (damage.nextLaunchLoads) {
    EXPECT_FALSE(storeProvider()->loadError()) << storeProvider()->loadError()->description;
  }
  end();
  const auto toldAt = log().find(
      damage.damagedPages ? "A rescue folder is left of an earlier run whose store file SQLite "
                            "found damaged: "
                          : "A rescue folder is left of an earlier run whose store file "
                            "changed under the app: ");
  ASSERT_NE(toldAt, std::string::npos);
  EXPECT_NE(log().find(rescue.string(), toldAt), std::string::npos);
  if (damage.damagedPages) {
    EXPECT_TRUE(platform::files::exists(storeFile())) << "a new store took the path";
  } else if (damage.leavesAFile) {
    EXPECT_EQ(platform::files::read(storeFile()), atThePath) << "the file at the path changed";
  } else if (!damage.nextLaunchLoads) {
    struct stat status {};
    ASSERT_EQ(::stat(storeFile().c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is left where it was";
  }

  launch();
  const auto later = answerAll();
  EXPECT_TRUE(std::none_of(later.begin(), later.end(), [&](const auto& a) {
    return a.first == rescuedTitle;
  })) << "told once";
  end();
}

INSTANTIATE_TEST_SUITE_P(Damages, StoreRescueTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
}  // namespace shell_test
