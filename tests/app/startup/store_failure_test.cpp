// The app over a trip store that does not work: a store that fails to load, and writes that
// fail for a while (the file layer fails on demand).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "app/startup/app_coordinator.hpp"
#include "app/storage/deleted_route_repository.hpp"
#include "platform/foundation/localization.hpp"
#include "tests/app/startup/shell_fixture.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace shell_test {
namespace {

using korvane::ExternalAction;
using korvane::RouteManagerState;

std::string bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The file layer is in place before the app opens its store.
struct FaultyDisk {
  korvane::testing_support::FaultySqliteVfs disk;
};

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
};

TEST_F(StoreFailureTest, AStoreThatFailsToLoadIsToldAndStartSaysWhyAndTheFileIsLeftAlone) {
  std::filesystem::create_directories(storeFile().parent_path());
  {
    std::ofstream out(storeFile(), std::ios::binary);
    out << std::string(4096, '\x42') << "not a trip store";
  }
  const std::string before = bytes(storeFile());
  storeConsent();
  launch();
  const std::string loadTitle = platform::localizedString("Alert__StoreLoadFailedTitle");
  const auto titles = answerAll();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), loadTitle), 1);
  auto provider = storeProvider();
  ASSERT_TRUE(provider->loadError());
  EXPECT_FALSE(provider->isLoaded());
  EXPECT_FALSE(coordinator()->isStoreLoaded());

  // Start says why it cannot record, not "updating your trip history".
  coordinator()->handle(ExternalAction::startRecording);
  settle();
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), loadTitle);
  EXPECT_NE(alert()->message()->find(platform::localizedString("StoreFailure__Damaged")),
            std::string::npos)
      << *alert()->message();
  EXPECT_EQ(recorder()->state(), RouteManagerState::readyToRecord);
  answerAll();
  EXPECT_EQ(bytes(storeFile()), before);
}

TEST_F(StoreFailureTest, FailedWritesAreToldOncePerEpisode) {
  launchToTabs();
  answerAll();
  auto alerts = coordinator()->storeAlerts();
  const std::string title = platform::localizedString("Alert__StoreWriteFailedTitle");

  disk.failWritesFromNow();  // the disk fills
  write(1);
  write(2);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), title);
  EXPECT_NE(alert()->message()->find(platform::localizedString("StoreFailure__DiskFull")),
            std::string::npos)
      << *alert()->message();
  answerAll();
  write(3);  // the same episode: told already
  EXPECT_FALSE(alert());
  EXPECT_EQ(alerts->writeFailureAlertsShown(), 1);

  disk.heal();  // room again: the episode ends with the first stored write
  write(4);
  EXPECT_FALSE(alert());
  disk.failWritesFromNow(SQLITE_IOERR_WRITE);  // a new episode, another reason
  write(5);
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->alertTitle(), title);
  EXPECT_EQ(alerts->writeFailureAlertsShown(), 2);
  answerAll();
  disk.heal();
}

}  // namespace
}  // namespace shell_test
