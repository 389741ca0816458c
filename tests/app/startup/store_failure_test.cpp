// The app over a trip store that does not work: a store that fails to load, and writes that
// fail for a while (the file layer fails on demand).

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "app/startup/app_coordinator.hpp"
#include "app/storage/deleted_route_repository.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/localization/localization.hpp"
#include "platform/store/database.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace shell_test {
namespace {

using korvane::ExternalAction;
using korvane::RouteManagerState;

std::string bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using korvane::testing_support::FaultyDisk;

class StoreFailureTest : public FaultyDisk, public ShellFixture {
 protected:
  /// Answers every alert on screen with its first action; their titles, newest first.
  std::vector<std::string> answerAll() {
    std::vector<std::string> titles;
    while (auto shown = alert()) {
      titles.push_back(shown->alertTitle().value_or(""));
      if (!shown->answer(shown->actionTitles().front())) break;
      settle();
    }
    return titles;
  }
  /// A write of one tombstone, run to its end, and what the main loop does with its outcome.
  void write(std::uint64_t identifier) {
    auto provider = storeProvider();
    provider->enqueue(platform::QueuePriority::normal,
                      [provider, identifier](platform::ManagedObjectContext& context) {
                        korvane::DeletedRouteRepository(provider).insert({identifier}, context);
                      });
    provider->waitUntilWritesFinished();
    settle();
  }
  std::filesystem::path storeFile() const { return folder / "Documents" / "TrackedRoutes.sqlite"; }
  /// The app at its tabs with every alert answered, recording.
  std::shared_ptr<korvane::RouteRecorder> launchAndStartRecording() {
    launchToTabs();
    answerAll();
    auto recorder =
        korvane::registeredAs<korvane::RouteRecorder>(korvane::InjectedValues::routeRecorder);
    recorder->start();
    return recorder;
  }
};

// Every way a file at the store's path cannot be loaded is told as it is, in the same words at
// launch, by start and by the trip log, and the file is left as it was.
TEST_F(StoreFailureTest, AStoreThatFailsToLoadIsToldAsItIsAndTheFileIsLeftAlone) {
  struct Case {
    const char* what;
    const char* reason;                                      // the key of the words
    std::function<void(const std::filesystem::path&)> make;  // the file at the store's path
  };
  const auto storeWithVersion = [this](int version) {
    return [this, version](const std::filesystem::path& file) {
      launchToTabs();  // a store of this version, then marked as written by another one
      storeProvider()->close();
      quit();
      auto db = platform::Database::open(file, platform::Database::OpenMode::readWrite);
      ASSERT_TRUE(db);
      // The version the file says it is, and the oldest one it says can read it.
      const std::string v = std::to_string(version);
      ASSERT_TRUE(db.value()->execute("PRAGMA user_version = " + v));
      ASSERT_TRUE(db.value()->execute("UPDATE _Metadata SET value = '" + v +
                                      "' WHERE key = 'compatibleVersion'"));
    };
  };
  const Case cases[] = {
      {"another program's SQLite file", "StoreFailure__OtherProgram",
       [](const std::filesystem::path& file) {
         auto db = platform::Database::open(file, platform::Database::OpenMode::readWriteCreate);
         ASSERT_TRUE(db);
         ASSERT_TRUE(db.value()->execute("CREATE TABLE other (x)"));
       }},
      {"an old store no migration carries forward", "StoreFailure__CannotMigrate",
       storeWithVersion(-1)},
      {"a store of a newer version", "StoreFailure__NewerVersion",
       storeWithVersion(korvane::TrackingDataModel::kCurrentVersion + 1)},
      {"a damaged file", "StoreFailure__Damaged",
       [](const std::filesystem::path& file) {
         std::ofstream out(file, std::ios::binary);
         out << std::string(4096, '\x42') << "not a trip store";
       }},
  };
  const std::string loadTitle = platform::localizedString("Alert__StoreLoadFailedTitle");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder / "Documents");
    std::filesystem::create_directories(storeFile().parent_path());
    c.make(storeFile());
    const std::string before = bytes(storeFile());
    storeConsent();
    // A store of another version loads as a migration would, on this executor: at once.
    storeLoadingExecutor = [](std::function<void()> load) { load(); };
    launch();
    const std::string reason = platform::localizedString(c.reason);
    const auto toldAsItIs = [&](const char* where) {
      ASSERT_TRUE(alert()) << where;
      EXPECT_EQ(alert()->alertTitle(), loadTitle) << where;
      EXPECT_NE(alert()->message()->find(reason), std::string::npos)
          << where << ": " << *alert()->message();
    };
    int toldAtLaunch = 0;
    while (alert()) {  // the head-up warning too, before or after, as the load ends
      if (alert()->alertTitle() == loadTitle) {
        toldAsItIs("at launch");
        ++toldAtLaunch;
      }
      ASSERT_TRUE(alert()->answer(alert()->actionTitles().front()));
      settle();
    }
    EXPECT_EQ(toldAtLaunch, 1);
    auto provider = storeProvider();
    ASSERT_TRUE(provider->loadError());
    EXPECT_FALSE(provider->isLoaded());
    EXPECT_FALSE(coordinator()->isStoreLoaded());

    // Start says why it cannot record, not "updating your trip history"; so does the trip log.
    coordinator()->handle(ExternalAction::startRecording);
    settle();
    toldAsItIs("by start");
    EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
    answerAll();
    coordinator()->handle(ExternalAction::showLastTripInfo);
    settle();
    toldAsItIs("by the trip log");
    answerAll();
    quit();
    EXPECT_EQ(bytes(storeFile()), before);
  }
}

// "Your Trip Is Not Being Saved" (recording goes on in memory) is said while a trip records,
// once per episode of failed writes; a failure while nothing records is told by whoever asked
// for the write (a failed save by the end of the trip), never in these words.
TEST_F(StoreFailureTest, FailedWritesAreToldOncePerEpisodeWhileATripRecords) {
  launchToTabs();
  answerAll();
  auto alerts = coordinator()->storeAlerts();
  const std::string title = platform::localizedString("Alert__StoreWriteFailedTitle");

  disk.failWritesFromNow();  // the disk fills while nothing records
  write(1);
  EXPECT_FALSE(alert()) << "no recording goes on to speak of";
  disk.heal();
  write(2);

  auto recorder =
      korvane::registeredAs<korvane::RouteRecorder>(korvane::InjectedValues::routeRecorder);
  recorder->start();
  settle();
  disk.failWritesFromNow();  // the disk fills while a trip records
  write(3);
  write(4);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), title);
  EXPECT_NE(alert()->message()->find(platform::localizedString("StoreFailure__DiskFull")),
            std::string::npos)
      << *alert()->message();
  answerAll();
  write(5);  // the same episode: told already
  EXPECT_FALSE(alert());
  EXPECT_EQ(alerts->writeFailureAlertsShown(), 1);

  disk.heal();  // room again: the episode ends with the first stored write
  write(6);
  EXPECT_FALSE(alert());
  disk.failWritesFromNow(SQLITE_IOERR_WRITE);  // a new episode, another reason
  write(7);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), title);
  EXPECT_EQ(alerts->writeFailureAlertsShown(), 2);
  answerAll();
  disk.heal();
}

// A disk that fills while the app records, for a while or to the end. What the host's exit
// status tells (8 when something was lost) is what the provider and the recorder say here.
TEST_F(StoreFailureTest, EveryPointRecordedWhileTheDiskWasFullIsStoredOnceItHasRoom) {
  struct Case {
    const char* name;
    bool roomAgain;  // the disk frees before the run ends
  };
  for (const Case& c : {Case{"full for a while", true}, Case{"full to the end", false}}) {
    SCOPED_TRACE(c.name);
    auto recorder = launchAndStartRecording();
    auto provider = storeProvider();
    double t = 800'000'000;
    auto record = [&](int count) {
      for (int i = 0; i < count; ++i) {
        recorder->handle(storage_test::point(t += 1));
        provider->waitUntilWritesFinished();
        env.advance(1);  // a tick between fixes: the recorder tries what waits again
        provider->waitUntilWritesFinished();
        settle();
      }
    };
    record(3);
    disk.failWritesFromNow();
    record(5);
    if (c.roomAgain) disk.heal();
    record(2);
    app->terminate();  // the last try
    provider->waitUntilWritesFinished();
    settle();
    const auto id = recorder->route()->routeID();
    const auto points = recorder->route()->locationPointsArray().size();
    EXPECT_EQ(points, 10u);
    EXPECT_EQ(recorder->hasWritesWaiting(), !c.roomAgain);
    EXPECT_EQ(provider->hasLostWrites() || recorder->hasWritesWaiting(), !c.roomAgain)
        << "exit 8 exactly when something was lost";
    const auto stored =
        delegate->services().interruptedStorage->route(id, korvane::WithPoints::yes);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->locationPointsArray().size(), c.roomAgain ? points : 3u);
    disk.heal();
    answerAll();
    provider->close();
    quit();
    std::filesystem::remove_all(folder / "Documents");
  }
}

// A save the full disk refuses gives the trip back, paused and whole; the save is lost all the
// same, and the run says so.
TEST_F(StoreFailureTest, ASaveTheDiskRefusesKeepsTheTripPaused) {
  auto recorder = launchAndStartRecording();
  auto provider = storeProvider();
  for (double t = 1; t <= 4; ++t) recorder->handle(storage_test::point(800'000'000 + t));
  recorder->pause();
  provider->waitUntilWritesFinished();
  settle();
  const auto trip = recorder->route();
  disk.failWritesFromNow();
  std::vector<bool> outcomes;
  recorder->stop(korvane::RemoveData::no, [&](bool saved) { outcomes.push_back(saved); });
  provider->waitUntilWritesFinished();
  settle();
  EXPECT_EQ(outcomes, (std::vector<bool>{false}));
  EXPECT_EQ(recorder->route(), trip);
  EXPECT_EQ(recorder->state(), RouteManagerState::suspended);
  EXPECT_EQ(trip->locationPointsArray().size(), 4u);
  disk.heal();
  EXPECT_EQ(delegate->services()
                .interruptedStorage->route(trip->routeID(), korvane::WithPoints::yes)
                ->locationPointsArray()
                .size(),
            4u)
      << "its crash-recovery copy is kept";
  EXPECT_TRUE(provider->hasLostWrites());
  answerAll();
}

// A data folder on read-only media: the saved trips show, an interrupted trip waits in its
// crash-recovery copy, and starting a trip says why it cannot be recorded.
TEST_F(StoreFailureTest, OnReadOnlyMediaTheTripsShowAndNothingIsRecorded) {
  auto recording = launchAndStartRecording();
  auto provider = storeProvider();
  double t = 800'000'000;
  for (int i = 0; i < 3; ++i) recording->handle(storage_test::point(t += 1));
  recording->pause();
  recording->stop(korvane::RemoveData::no);
  provider->waitUntilWritesFinished();
  settle();
  recording->start();  // and the app ends while it records
  recording->handle(storage_test::point(t += 1));
  provider->waitUntilWritesFinished();
  provider->close();
  recording.reset();
  provider.reset();
  quit();

  disk.setReadOnlyOpens(true);
  launch();
  answerAll();
  EXPECT_TRUE(storeProvider()->isReadOnly());
  EXPECT_EQ(routesService()->routes().size(), 1u);
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord) << "not recovered";
  coordinator()->handle(ExternalAction::startRecording);
  settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), platform::localizedString("Alert__StoreReadOnlyTitle"));
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  answerAll();
  disk.heal();
}

}  // namespace
}  // namespace shell_test
