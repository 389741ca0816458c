/*
 * Checks the storage that the app and its extensions share through one defaults suite, using real
 * files in a scratch suite. The first tests cover what creating, reading and writing do to the
 * keys, including values that do not decode and several storages on the same file. The last two
 * fork a child process to write or sweep at the same time as the parent. There a pipe holds the
 * child back until the parent is ready, and the child's exit code carries its verdict.
 */
#include "app/bridge/shared/app_group_defaults_storage.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "tests/app/bridge/shared/bridge_test_support.hpp"
#include "tests/platform/foundation/wait_on_loop.hpp"

namespace korvane {
namespace {

using bridge_test::ScratchSuite;
using Key = AppGroupStorageKey;

const WidgetStatisticsData kTotals{12, 45296.5, {"123.4", "km"}};

TEST(AppGroupDefaultsStorageTest, CreatingAStorageLeavesOnlyTheFourKeysWithTheirValues) {
  ScratchSuite scratch;
  scratch.storage()->store(kTotals);
  scratch.storage()->store(WidgetData{RouteManagerState::recording, "2.3km", "05:07"});
  scratch.setText(Key::kLastTrip, "null");
  scratch.setText(Key::kQuickStartState, "not JSON");
  scratch.suite->set(platform::DefaultsValue(std::int64_t{3}), "kOldVersionFlag");
  scratch.suite->set(platform::DefaultsValue("by hand"), "notes");

  // Created after the stray keys were set, so this is the creation that must drop kOldVersionFlag
  // and notes.
  const auto storage = scratch.storage();

  std::vector<std::string> keys;
  for (const auto& [key, value] : scratch.suite->dictionaryRepresentation()) keys.push_back(key);
  // The comparison includes the order, so the four keys are listed by name.
  EXPECT_EQ(keys, (std::vector<std::string>{"kLastTrip", "kQuickStartState", "kUIKitWidgetData",
                                            "kWidgetStatisticsData"}));
  EXPECT_EQ(storage->statistics(), kTotals);
  EXPECT_EQ(storage->widgetData(), (WidgetData{RouteManagerState::recording, "2.3km", "05:07"}));
  EXPECT_EQ(scratch.text(Key::kQuickStartState), "not JSON");  // kept until the next write
}

TEST(AppGroupDefaultsStorageTest, WhatIsNotAPayloadReadsAsNothingAndStays) {
  ScratchSuite scratch;
  const auto storage = scratch.storage();
  EXPECT_FALSE(storage->lastTrip());  // absent
  // Storing no trip writes the text null under the key instead of removing it; both read back as
  // nothing.
  storage->store(std::optional<Trip>());
  EXPECT_EQ(scratch.text(Key::kLastTrip), "null");
  EXPECT_FALSE(storage->lastTrip());

  // Well-formed JSON with all the fields can still fail to decode, and then it too reads as
  // nothing.
  scratch.setText(Key::kUIKitWidgetData,
                  R"({"routeManagerState":3,"distance":"","timeSummary":""})");
  EXPECT_FALSE(storage->widgetData());
  scratch.suite->set(platform::DefaultsValue("a text, not bytes"), "kWidgetStatisticsData");
  EXPECT_FALSE(storage->statistics());
  EXPECT_EQ(scratch.suite->string("kWidgetStatisticsData"), "a text, not bytes");
}

TEST(AppGroupDefaultsStorageTest, APayloadThatCannotBeWrittenLeavesThePreviousOne) {
  ScratchSuite scratch;
  const auto storage = scratch.storage();
  storage->store(kTotals);
  WidgetStatisticsData broken = kTotals;
  // JSON has no way to write NaN, so encoding this payload fails, and the earlier value must
  // survive that.
  broken.timeSummary = std::numeric_limits<double>::quiet_NaN();
  storage->store(broken);
  EXPECT_EQ(storage->statistics(), kTotals);
}

TEST(AppGroupDefaultsStorageTest, TwoStoragesOnOneSuiteSeeEachOthersWritesAtOnce) {
  ScratchSuite scratch;
  const auto writer = scratch.storage();
  const auto reader = scratch.storage();
  writer->store(QuickStartState::statistics(kTotals));
  EXPECT_EQ(reader->quickStartState(), QuickStartState::statistics(kTotals));
  // Another suite object on the same file, as another program of the group opens it.
  const AppGroupDefaultsStorage other(AppGroupDefaultsStorage::openSuite(scratch.sandbox));
  writer->store(WidgetData{RouteManagerState::suspended, "1.0km", "00:10"});
  EXPECT_EQ(other.widgetData(), (WidgetData{RouteManagerState::suspended, "1.0km", "00:10"}));
}

TEST(AppGroupDefaultsStorageTest, AReadGivesWhatTheBytesHoldNowWhoeverChangedThem) {
  ScratchSuite scratch;
  const auto storage = scratch.storage();
  const WidgetData ours{RouteManagerState::recording, "2.3km", "05:07"};
  const WidgetData theirs{RouteManagerState::suspended, "9.9km", "10:00"};
  storage->store(ours);
  // Keeps the exact stored text, so that a later row can put the same bytes back without going
  // through a storage.
  const std::string oursText = scratch.text(Key::kUIKitWidgetData);
  // Another program of the group, with a suite object of its own on the same file.
  AppGroupDefaultsStorage other(AppGroupDefaultsStorage::openSuite(scratch.sandbox));

  // One step: `change` alters the stored value and `read` is what the storage must then give. The
  // steps build on each other, so their order matters. After the second row the file holds theirs,
  // and the third restores our old bytes; a storage that kept serving a value it had decoded
  // earlier would fail one of the two.
  struct Row {
    const char* what;
    std::function<void()> change;
    std::optional<WidgetData> read;
  };
  const Row rows[] = {
      {"unchanged", [] {}, ours},
      {"another program wrote", [&] { other.store(theirs); }, theirs},
      {"our bytes again, written by hand",
       [&] { scratch.setText(Key::kUIKitWidgetData, oursText); }, ours},
      {"bytes that do not decode", [&] { scratch.setText(Key::kUIKitWidgetData, "{}"); },
       std::nullopt},
      {"ours stored again", [&] { storage->store(ours); }, ours},
      {"the key removed", [&] { scratch.suite->removeObject("kUIKitWidgetData"); }, std::nullopt},
      {"theirs again", [&] { other.store(theirs); }, theirs},
      // Removed by hand, not through a suite object: read at the next check of the file.
      {"the suite's file removed",
       [&] {
         ASSERT_TRUE(platform::files::remove(scratch.suite->file()));
         // The file vanished without the suite being told, so the check of the file is asked for
         // explicitly.
         storage->synchronize();
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    // Adds the row's description to a failure, as all rows share one expectation.
    SCOPED_TRACE(row.what);
    row.change();
    EXPECT_EQ(storage->widgetData(), row.read);
  }
}

// A child process forked before any watcher thread exists waits for the parent's go (a pipe),
// runs `work` and exits with its answer.
template <class Work>
pid_t forkWorker(int go[2], Work work) {
  // Both processes hold both pipe ends after the fork, and each closes the one it does not use. If
  // the child kept its write end, it would never see the end of the pipe.
  const pid_t child = ::fork();
  if (child != 0) {
    ::close(go[0]);
    return child;
  }
  ::close(go[1]);
  char byte = 0;
  // Blocks until the parent writes its byte. If the parent closes the pipe or dies first, read
  // returns 0 and the child exits with 1 without working. It leaves by _exit, so that exit
  // handlers and static destructors copied from the parent do not run twice.
  const bool started = ::read(go[0], &byte, 1) == 1;
  ::_exit(started && work() ? 0 : 1);
}

// Waits for the child to end and reaps it. Death by a signal counts as failure, just like a
// nonzero exit code.
bool exitedCleanly(pid_t child) {
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AppGroupDefaultsStorageTest, AWriteInAnotherProcessReachesTheObserver) {
  ScratchSuite scratch;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  // The fork must stay ahead of the task environment and the storage: a child gets only the
  // forking thread, and locks held by other threads would stay locked in it.
  const pid_t child = forkWorker(go, [&] {
    AppGroupDefaultsStorage(AppGroupDefaultsStorage::openSuite(scratch.sandbox)).store(kTotals);
    return true;
  });
  platform::testing::TaskEnvironment environment;
  const auto storage = scratch.storage();
  std::vector<std::optional<WidgetStatisticsData>> seen;
  // The observer runs once during registration and again for the child's write, so two entries are
  // expected in all.
  const auto token = storage->addObserver(Key::kWidgetStatisticsData, [&] {
    seen.push_back(storage->statistics());
    platform::RunLoop::main().stop();
  });
  ASSERT_EQ(seen.size(), 1u);  // told at once, with nothing stored yet
  EXPECT_FALSE(seen[0]);

  // The child is released only now, so its write cannot slip in before the first, empty report.
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  const bool reported =
      platform::test_support::runLoopUntil(environment.runLoop(), [&] { return seen.size() == 2; });
  // Checked before `reported`, so the child is reaped even when no report came.
  ASSERT_TRUE(exitedCleanly(child));
  ASSERT_TRUE(reported);
  EXPECT_EQ(seen[1], kTotals);
}

TEST(AppGroupDefaultsStorageTest, SweepsInAnotherProcessNeverLoseTheAppsLastWrite) {
  constexpr int kRounds = 200;
  ScratchSuite scratch;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = forkWorker(go, [&] {
    const auto suite = AppGroupDefaultsStorage::openSuite(scratch.sandbox);
    for (int round = 0; round < kRounds; ++round) {
      // Each round plants a stray key and creates a storage, which must sweep it away. Meanwhile
      // the parent writes to the same file, so that 200 rounds give the two many chances to
      // collide.
      suite->set(platform::DefaultsValue(std::int64_t{round}), "kStale");
      const AppGroupDefaultsStorage sweeping(suite);
      if (suite->object("kStale")) return false;
    }
    return true;
  });
  const auto storage = scratch.storage();
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  for (int round = 0; round < kRounds; ++round) {
    // The round number goes into both payloads, so a lost write shows as an older number.
    storage->store(WidgetStatisticsData{round, 1, {"1.0", "km"}});
    storage->store(WidgetData{RouteManagerState::recording, std::to_string(round), "00:01"});
  }
  ASSERT_TRUE(exitedCleanly(child));
  // The last round is 199. A sweep that wrote back an outdated copy of the suite would leave a
  // smaller number or no payload here.
  EXPECT_EQ(storage->statistics(), (WidgetStatisticsData{kRounds - 1, 1, {"1.0", "km"}}));
  EXPECT_EQ(storage->widgetData()->distance, std::to_string(kRounds - 1));
}

}  // namespace
}  // namespace korvane
