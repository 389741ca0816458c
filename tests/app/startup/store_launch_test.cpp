// The launch over a large trip store: the first screen never waits on a read of the whole
// store. After a run that did not end cleanly the files are read whole, but in the background,
// a slice at a time, once the tabs are up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/app_coordinator.hpp"
#include "platform/store/database.hpp"
#include "tests/app/startup/rescue_fixture.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace shell_test {
namespace {

using korvane::testing_support::FaultyDisk;

class StoreLaunchTest : public FaultyDisk, public RescueFixture {
 protected:
  /// Doubles the saved points `times` times by SQL, as a year of drives grows the store.
  void growPoints(int times) {
    auto opened = platform::Database::open(storeFile(), platform::Database::OpenMode::readWrite);
    ASSERT_TRUE(opened);
    platform::Database& db = *opened.value();
    std::string columns;
    {
      auto s = db.prepare("SELECT name FROM pragma_table_info('RoutePoint') WHERE pk = 0");
      while (s.step() == platform::StepResult::row) {
        columns += (columns.empty() ? "" : ", ") + platform::quoteIdentifier(s.columnText(0));
      }
      ASSERT_TRUE(s.succeeded());
    }
    for (int i = 0; i < times; ++i) {
      ASSERT_TRUE(db.execute("INSERT INTO RoutePoint (" + columns + ") SELECT " + columns +
                             " FROM RoutePoint"));
    }
  }
};

TEST_F(StoreLaunchTest, TheFirstScreenComesBeforeAnyReadOfTheWholeStore) {
  for (const auto& [device, deviceProfile] :
       {std::pair{"phone", platform::DeviceProfile::phone()},
        std::pair{"tablet", platform::DeviceProfile::tablet()}}) {
    SCOPED_TRACE(device);
    std::filesystem::remove_all(folder / "Documents");
    profile = deviceProfile;
    storeConsent();
    launch();
    answerAll();
    saveATrip();
    // Its preview drawn and its curve kept, as a run that ends keeps them.
    delegate->services().mapImages->waitUntilJobsAnswered();
    settle();
    widgetWrites->drain();
    end();
    growPoints(15);  // 3 points become 98,304: some thousand pages
    storage_test::leaveALog(storeFile());
    const auto storePages = std::filesystem::file_size(storeFile()) / 4096;
    ASSERT_GT(storePages, 1000u);

    wholeReads.clear();
    const auto before = disk.databasePageReads();
    launch();
    const auto launchReads = disk.databasePageReads() - before;
    ASSERT_TRUE(coordinator()->isLaunchFinished());
    EXPECT_TRUE(storeProvider()->isLoaded());
    EXPECT_EQ(routesService()->routes().size(), 1u);
    EXPECT_LT(launchReads, storePages / 10) << "of " << storePages << " pages";
    // The whole read waits for its executor; the first screen did not wait for it.
    ASSERT_FALSE(wholeReads.empty());
    int slices = 0;
    while (!wholeReads.empty()) {
      auto slice = std::move(wholeReads.front());
      wholeReads.erase(wholeReads.begin());
      slice();
      ++slices;
    }
    EXPECT_GT(slices, 2);
    finishWrites();
    EXPECT_FALSE(storeProvider()->isDamaged());
    end();
    const auto log =
        platform::files::read(*korvane::logFileURL(platform::Sandbox(folder))).value_or("");
    EXPECT_NE(log.find("The store files were read whole: no damage found"), std::string::npos);
  }
}

}  // namespace
}  // namespace shell_test
