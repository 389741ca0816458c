#include "app/services/route_recorder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/storage/point_repository.hpp"
#include "tests/app/services/route_recorder_test_support.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"

namespace korvane {
namespace {

using recording_test::at;
using recording_test::kinds;
using recording_test::RecorderFixture;
using trellium::PointType;

// ---------------------------------------------------------------------------------------------
// Point admission

enum class Step { start, pause, resume, moving, stopping };

struct AdmissionCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> kinds;  // the route's points afterwards, oldest first
  std::size_t ignoredLines;        // "Recording route: ignored point " debug lines
};

class RouteRecorderAdmissionTest : public RecorderFixture,
                                   public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(RouteRecorderAdmissionTest, AdmitsPointsByStateAndLastPoint) {
  const AdmissionCase& c = GetParam();
  makeRecorder();
  double t = 100;
  for (Step step : c.steps) {
    switch (step) {
      case Step::start:
        recorder->start();
        break;
      case Step::pause:
        recorder->pause();
        break;
      case Step::resume:
        recorder->resume();
        break;
      case Step::moving:
        deliver(at(t += 1, PointType::moving(), 5.0));
        break;
      case Step::stopping:
        deliver(at(t += 1, PointType::stopping(), 0.0));
        break;
    }
  }
  EXPECT_EQ(appLog->count("Recording route: ignored point "), c.ignoredLines);
  if (!recorder->route()) {
    EXPECT_TRUE(c.kinds.empty());
    return;
  }
  EXPECT_EQ(kinds(recorder->route()->locationPointsArray()), c.kinds);
  // The crash-recovery store holds the same points with the same kinds.
  drain();
  auto stored = storage->route(recorder->route()->routeID(), WithPoints::yes);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(kinds(stored->locationPointsArray()), c.kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteRecorderAdmissionTest,
    ::testing::Values(
        // Before start there is no route: points go nowhere.
        AdmissionCase{"ReadyIgnoresPoints", {Step::moving, Step::stopping}, {}, 0},
        // The first point of a recording is added whatever its kind.
        AdmissionCase{"FirstStoppingPointAdded", {Step::start, Step::stopping}, {"S"}, 0},
        // A second stopping point right after a stopping one is dropped with the debug line.
        AdmissionCase{"SecondStoppingDropped",
                      {Step::start, Step::stopping, Step::stopping, Step::stopping},
                      {"S"},
                      2},
        // A moving point is always added; a stopping point after a moving one too.
        AdmissionCase{"MovingAndStoppingAdded",
                      {Step::start, Step::stopping, Step::moving, Step::stopping, Step::moving},
                      {"S", "M", "S", "M"},
                      0},
        // A pause that found no points: the first point while paused becomes the start of the
        // pause, every later one is ignored (silently).
        AdmissionCase{"PauseWithoutPointsTakesFirstAsStartPause",
                      {Step::start, Step::pause, Step::stopping, Step::moving, Step::stopping},
                      {"P"},
                      0},
        // A pause that marked the last point: everything while paused is ignored.
        AdmissionCase{"PauseMarksLastPoint",
                      {Step::start, Step::moving, Step::pause, Step::moving, Step::stopping},
                      {"P"},
                      0},
        // After resume the first point ends the pause without a log line; then the recording
        // rules apply again.
        AdmissionCase{"ResumeEndsPause",
                      {Step::start, Step::moving, Step::pause, Step::resume, Step::stopping,
                       Step::stopping, Step::stopping},
                      {"P", "E", "S"},
                      1},
        // Pausing right after an end of pause marks nothing (a pause point stays as it is);
        // the next point while paused becomes the start of the pause.
        AdmissionCase{"PauseAfterEndPause",
                      {Step::start, Step::moving, Step::pause, Step::resume, Step::moving,
                       Step::pause, Step::moving, Step::moving},
                      {"P", "E", "P"},
                      0},
        // Pausing twice: the second pause finds a start of pause and marks nothing.
        AdmissionCase{"PauseTwice",
                      {Step::start, Step::moving, Step::moving, Step::pause, Step::pause},
                      {"M", "P"},
                      0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderFixture, APointOlderThanTheLastOneIsLoggedAndDropped) {
  makeRecorder();
  recorder->start();
  deliver(at(10, PointType::moving(), 5));
  deliver(at(9, PointType::moving(), 5));   // the clock jumped back
  deliver(at(10, PointType::moving(), 6));  // the same time is not older
  deliver(at(12, PointType::moving(), 7));
  EXPECT_EQ(appLog->count("Recording route: dropped a point older than the last one"), 1u);
  const auto id = recorder->route()->routeID();
  drain();
  recorder.reset();  // the process dies; the recovered trip keeps the rule

  makeRecorder();
  recorder->recover();
  ASSERT_NE(recorder->route(), nullptr);
  deliver(at(11, PointType::moving(), 5));
  deliver(at(13, PointType::moving(), 5));
  std::vector<double> times;
  for (const auto& p : recorder->route()->locationPointsArray()) times.push_back(p->timestamp());
  EXPECT_EQ(times, (std::vector<double>{10, 10, 12, 13}));
  drain();
  const auto storedRoute = storage->route(id, WithPoints::yes);
  std::vector<double> stored;
  for (const auto& p : storedRoute->locationPointsArray()) stored.push_back(p->timestamp());
  EXPECT_EQ(stored, times);
}

// The writer held on a slow write until release(): fixes come faster than the disk takes them.
class BusyWriter {
 public:
  explicit BusyWriter(DatabaseProvider& provider) {
    auto started = std::make_shared<std::promise<void>>();
    auto begun = started->get_future();
    provider.enqueue(platform::QueuePriority::veryHigh,
                     [started, freed = freed_](platform::ManagedObjectContext&) {
                       started->set_value();
                       freed.wait();
                     });
    begun.wait();
  }
  ~BusyWriter() { release(); }
  BusyWriter(const BusyWriter&) = delete;
  BusyWriter& operator=(const BusyWriter&) = delete;

  void release() {
    if (!released_) free_.set_value();
    released_ = true;
  }

 private:
  std::promise<void> free_;
  std::shared_future<void> freed_ = free_.get_future().share();
  bool released_ = false;
};

TEST_F(RecorderFixture, FixesThatComeWhileTheWriterIsBehindJoinTheWriteThatWaits) {
  makeRecorder();
  recorder->start();
  drain();
  const auto route = recorder->route();
  // The outcomes of the fix writes, by the points each wrote.
  std::mutex told;
  std::vector<std::size_t> writes;
  const auto outcome = [&](bool stored, std::vector<trellium::LocationPointPtr> points) {
    std::lock_guard lock(told);
    EXPECT_TRUE(stored);
    writes.push_back(points.size());
  };
  double t = 100;
  const auto fix = [&] {
    t += 1;
    auto point = at(t, PointType::moving(), 5 + std::fmod(t, 7));
    route->append(point);
    storage->saveFix(*route, {point}, outcome, {});
  };
  {
    BusyWriter slowDisk(*provider);
    for (int i = 0; i < 300; ++i) fix();  // one write waits; every later fix joins it
    // Another trip's fix never joins it.
    const auto other = std::make_shared<trellium::Route>(
        route->pointCalculator(), trellium::RouteAdditionalInfo(),
        std::make_shared<trellium::RouteTimeInfo>(0, 0, 0),
        std::vector<trellium::LocationPointPtr>{}, route->creationTime() + 10);
    other->append(at(50, PointType::moving(), 3));
    storage->saveFix(*other, other->locationPointsArray(), outcome, {});
  }
  drain();
  // The header stored with them counts every point it came with.
  const auto stored = storage->route(route->routeID(), WithPoints::yes);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->locationPointsArray().size(), 300u);
  EXPECT_DOUBLE_EQ(storedHeader(route->routeID())->additionalInfo().distance,
                   route->additionalInfo().distance);
  fix();  // the queue kept up again: a write of its own
  drain();
  EXPECT_EQ(writes, (std::vector<std::size_t>{300, 1, 1}));
}

TEST_F(RecorderFixture, ARecordingFasterThanTheDiskStoresEveryPointInOrderWithItsPauses) {
  makeRecorder();
  recorder->start();
  drain();
  double t = 100;
  {
    BusyWriter slowDisk(*provider);
    for (int i = 0; i < 200; ++i) deliver(at(t += 1, PointType::moving(), 5));
    recorder->pause();  // marks a point that waits in the write with the others
    recorder->resume();
    for (int i = 0; i < 200; ++i) deliver(at(t += 1, PointType::moving(), 6));
  }
  drain();
  const auto& points = recorder->route()->locationPointsArray();
  const auto stored = storage->route(recorder->route()->routeID(), WithPoints::yes);
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->locationPointsArray().size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ(stored->locationPointsArray()[i]->timestamp(), points[i]->timestamp()) << i;
  }
  EXPECT_EQ(kinds(stored->locationPointsArray()), kinds(points));
  EXPECT_DOUBLE_EQ(storedHeader(recorder->route()->routeID())->additionalInfo().distance,
                   recorder->route()->additionalInfo().distance);
  EXPECT_FALSE(recorder->hasWritesWaiting());
}

using testing_support::FaultyDisk;
class RecorderOnAFaultyDiskTest : public FaultyDisk, public RecorderFixture {};

TEST_F(RecorderOnAFaultyDiskTest, PointsOfFailedWritesWaitAndReachTheStoreOnceItHasRoom) {
  makeRecorder();
  recorder->start();
  double t = 100;
  for (int i = 0; i < 3; ++i) deliver(at(t += 1, PointType::moving(), 5));
  drain();
  const auto id = recorder->route()->routeID();

  disk.failWritesFromNow();  // the disk fills
  for (int i = 0; i < 4; ++i) {
    deliver(at(t += 1, PointType::moving(), 5));
    drain();
  }
  recorder->pause();  // marks a point that is not stored yet
  drain();
  EXPECT_EQ(recorder->route()->locationPointsArray().size(), 7u);  // the trip goes on in memory
  EXPECT_EQ(recorder->unsaved().size(), 4u);
  EXPECT_EQ(storage->route(id, WithPoints::yes)->locationPointsArray().size(), 3u);
  EXPECT_TRUE(provider->hasUnresolvedWriteFailure());

  disk.heal();  // room again
  recorder->resume();
  deliver(at(t += 1, PointType::moving(), 5));
  drain();
  EXPECT_TRUE(recorder->unsaved().empty());
  EXPECT_FALSE(provider->hasUnresolvedWriteFailure());
  const auto stored = storage->route(id, WithPoints::yes);
  std::vector<double> times;
  for (const auto& p : stored->locationPointsArray()) times.push_back(p->timestamp());
  EXPECT_EQ(times, (std::vector<double>{101, 102, 103, 104, 105, 106, 107, 108}));
  EXPECT_EQ(kinds(stored->locationPointsArray()),
            (std::vector<std::string>{"M", "M", "M", "M", "M", "M", "P", "E"}));
}

TEST_F(RecorderOnAFaultyDiskTest, AFixReachesTheDiskInOneSync) {
  makeRecorder();
  recorder->start();
  drain();
  const std::size_t before = disk.syncs();
  constexpr int kFixes = 6;
  for (int i = 0; i < kFixes; ++i) {
    deliver(at(100 + i, PointType::moving(), 5));
    drain();  // the queue is idle when each fix comes, as while driving
  }
  // The point and the header that counts it are one commit (a sync of the log), not two.
  const std::size_t syncs = disk.syncs() - before;
  EXPECT_GE(syncs, 1u);
  EXPECT_LE(syncs, static_cast<std::size_t>(kFixes));
  EXPECT_EQ(
      storage->route(recorder->route()->routeID(), WithPoints::yes)->locationPointsArray().size(),
      static_cast<std::size_t>(kFixes));
}

TEST_F(RecorderOnAFaultyDiskTest, TheLastTryAtTerminationStoresWhatWaits) {
  makeRecorder();
  recorder->start();
  disk.failWritesFromNow();
  deliver(at(1, PointType::moving(), 5));
  deliver(at(2, PointType::moving(), 5));
  drain();
  ASSERT_EQ(recorder->unsaved().size(), 2u);
  disk.heal();
  notifications.post(platform::ApplicationNotifications::willTerminate);
  drain();
  EXPECT_TRUE(recorder->unsaved().empty());
  EXPECT_EQ(
      storage->route(recorder->route()->routeID(), WithPoints::yes)->locationPointsArray().size(),
      2u);
}

TEST_F(RecorderOnAFaultyDiskTest, AHeaderAndAPauseMarkTheStoreFailedToTakeAreStoredLater) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  deliver(at(2, PointType::moving(), 5));
  drain();
  const auto id = recorder->route()->routeID();

  disk.failWritesFromNow();  // the disk fills: the pause's mark and the renamed header fail
  env.advance(3);
  recorder->pause();
  drain();
  env.runUntilIdle();  // the failures come back to the main thread
  EXPECT_TRUE(recorder->hasWritesWaiting());
  EXPECT_TRUE(recorder->isStoreFailing());
  ASSERT_EQ(kinds(storage->route(id, WithPoints::yes)->locationPointsArray()),
            (std::vector<std::string>{"M", "M"}));

  disk.heal();
  env.advance(1);  // the next tick writes them again
  drain();
  env.runUntilIdle();
  EXPECT_FALSE(recorder->hasWritesWaiting());
  EXPECT_EQ(kinds(storage->route(id, WithPoints::yes)->locationPointsArray()),
            (std::vector<std::string>{"M", "P"}));
  EXPECT_EQ(storedHeader(id)->name(), recorder->route()->name());
  EXPECT_EQ(storedHeader(id)->timeInfo()->allTime, 3);
  // Written again by the recorder, the failed writes are no loss of the store's.
  EXPECT_FALSE(provider->hasLostWrites());
}

TEST_F(RecorderOnAFaultyDiskTest, AMarkFailedBehindPointsStoredLaterFindsItsOwnPoint) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  drain();
  const auto id = recorder->route()->routeID();
  disk.failWritesFromNow();
  deliver(at(2, PointType::moving(), 5));  // fails, and waits
  drain();
  env.runUntilIdle();
  disk.heal();
  deliver(at(3, PointType::moving(), 5));  // stored with the one that waited
  drain();
  disk.failWritesFromNow();
  recorder->pause();  // the mark of point 3 fails
  drain();
  env.runUntilIdle();
  disk.heal();
  env.advance(1);
  drain();
  env.runUntilIdle();
  std::vector<double> times;
  const auto stored = storage->route(id, WithPoints::yes)->locationPointsArray();
  for (const auto& p : stored) times.push_back(p->timestamp());
  EXPECT_EQ(times, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(kinds(stored), (std::vector<std::string>{"M", "M", "P"}));
}

TEST_F(RecorderOnAFaultyDiskTest, AFailedSaveGivesTheTripBackPausedWithEveryPoint) {
  makeRecorder();
  auto observer = addObserver("o");
  recorder->start();
  for (int t = 1; t <= 3; ++t) deliver(at(t, PointType::moving(), 5));
  drain();
  const auto id = recorder->route()->routeID();
  recorder->pause();
  drain();
  disk.failWritesFromNow();                // the disk fills before the user saves
  deliver(at(4, PointType::moving(), 5));  // ignored: paused
  recorder->resume();
  deliver(at(5, PointType::moving(), 5));  // the end of the pause, waiting for the store
  recorder->pause();
  drain();
  env.runUntilIdle();
  ASSERT_EQ(recorder->unsaved().size(), 1u);

  routesService->storesSucceed = false;  // and the save fails
  std::vector<bool> outcomes;
  events.clear();
  recorder->stop(RemoveData::no, [&](bool saved) { outcomes.push_back(saved); });
  EXPECT_EQ(recorder->state(), RouteManagerState::readyToRecord);
  drain();
  env.runUntilIdle();
  EXPECT_EQ(outcomes, (std::vector<bool>{false}));
  // Back, paused, with every point and its clock; observers hear it.
  ASSERT_NE(recorder->route(), nullptr);
  EXPECT_EQ(recorder->route()->routeID(), id);
  EXPECT_EQ(recorder->state(), RouteManagerState::suspended);
  EXPECT_TRUE(recorder->hasTimer());
  EXPECT_EQ(recorder->route()->locationPointsArray().size(), 4u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "o:state"), 2);
  EXPECT_TRUE(recorder->hasWritesWaiting());

  // Room again: the crash-recovery copy takes what waited, and the next save goes through.
  disk.heal();
  env.advance(1);
  drain();
  env.runUntilIdle();
  EXPECT_FALSE(recorder->hasWritesWaiting());
  const auto copy = storage->route(id, WithPoints::yes);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(kinds(copy->locationPointsArray()), (std::vector<std::string>{"M", "M", "P", "E"}));
  routesService->storesSucceed = true;
  recorder->stop(RemoveData::no, [&](bool saved) { outcomes.push_back(saved); });
  drain();
  env.runUntilIdle();
  drain();
  EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
  EXPECT_EQ(recorder->route(), nullptr);
  EXPECT_TRUE(storage->allRoutes().empty()) << "the crash-recovery copy goes once saved";
}

TEST_F(RecorderOnAFaultyDiskTest, WhatTheStoreNeverTookIsTold) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  drain();
  disk.failWritesFromNow();  // full to the end of the run
  deliver(at(2, PointType::moving(), 5));
  drain();
  env.runUntilIdle();
  notifications.post(platform::ApplicationNotifications::willTerminate);
  drain();
  env.runUntilIdle();
  EXPECT_TRUE(recorder->hasWritesWaiting()) << "the point never stored";
  EXPECT_FALSE(provider->hasLostWrites()) << "the recorder answers for its own writes";
  // A write nobody writes again is lost for good, whatever is stored after it.
  savedStorage->addTombstones({9});
  drain();
  disk.heal();
  savedStorage->addTombstones({10});
  drain();
  EXPECT_TRUE(provider->hasLostWrites());
  EXPECT_FALSE(provider->hasUnresolvedWriteFailure()) << "the store takes writes again";
}

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(RecorderFixture, RenameNoOpsAndTheEmptyNameRule) {
  makeRecorder();
  recorder->start();
  const auto id = recorder->route()->routeID();
  EXPECT_EQ(recorder->route()->name(), "Title 0");
  EXPECT_FALSE(recorder->isRouteNameEdited());
  env.advance(3);  // ticks change the times but do not save them
  drain();
  ASSERT_EQ(storedHeader(id)->timeInfo()->allTime, 0);

  // Renaming to the current name does nothing, not even a save.
  recorder->rename("Title 0");
  drain();
  EXPECT_EQ(storedHeader(id)->timeInfo()->allTime, 0);
  EXPECT_FALSE(recorder->isRouteNameEdited());

  // A real name counts as chosen and is saved with the current times.
  recorder->rename("Morning ride");
  drain();
  EXPECT_TRUE(recorder->isRouteNameEdited());
  EXPECT_EQ(storedHeader(id)->name(), "Morning ride");
  EXPECT_EQ(storedHeader(id)->timeInfo()->allTime, 3);

  // The empty name restores the default title (of the trip as it is now) and is not "chosen".
  recorder->rename("");
  drain();
  EXPECT_FALSE(recorder->isRouteNameEdited());
  EXPECT_EQ(recorder->route()->name(), "Title 3");
  EXPECT_EQ(storedHeader(id)->name(), "Title 3");

  // Without a route, renaming does nothing.
  recorder->stop(RemoveData::yes);
  recorder->rename("Ghost");
  EXPECT_EQ(recorder->route(), nullptr);
}

TEST_F(RecorderFixture, ANameLongerThanTheLimitIsStoredCut) {
  makeRecorder();
  recorder->start();
  const auto id = recorder->route()->routeID();
  // 48 letters and a car (two UTF-16 units): the car would be the 49th and 50th units, the
  // letter after it the 51st.
  const std::string kept = std::string(48, 'a') + "\xF0\x9F\x9A\x97";
  recorder->rename(kept + "bcdefghij");
  drain();
  EXPECT_EQ(recorder->route()->name(), kept);
  EXPECT_EQ(storedHeader(id)->name(), kept);
  // 49 letters and the car: the car would straddle the limit, so the cut falls before it.
  recorder->rename(std::string(49, 'a') + "\xF0\x9F\x9A\x97");
  drain();
  EXPECT_EQ(storedHeader(id)->name(), std::string(49, 'a'));
}

TEST_F(RecorderFixture, PauseRefreshesTheDefaultTitleUntilANameIsChosen) {
  makeRecorder();
  recorder->start();
  env.advance(5);
  recorder->pause();  // the title follows the trip's length, and then counts as chosen
  EXPECT_EQ(recorder->route()->name(), "Title 5");
  EXPECT_TRUE(recorder->isRouteNameEdited());
  recorder->resume();
  env.advance(2);
  recorder->pause();
  EXPECT_EQ(recorder->route()->name(), "Title 5");
  drain();
  EXPECT_EQ(storedHeader(recorder->route()->routeID())->name(), "Title 5");
}

// ---------------------------------------------------------------------------------------------
// Times

struct TickCase {
  const char* name;
  bool paused;
  std::optional<PointType> lastPoint;          // none: no point yet
  double allTime, stoppedTime, suspendedTime;  // seconds after three ticks
};

class RouteRecorderTickTest : public RecorderFixture,
                              public ::testing::WithParamInterface<TickCase> {};

TEST_P(RouteRecorderTickTest, CountsTicksOfTheVirtualClockAndEverySecondOfAJump) {
  const TickCase& c = GetParam();
  makeRecorder();
  auto observer = addObserver("o");
  recorder->start();
  if (c.lastPoint) {
    // Build the last point through the recorder's own rules.
    if (c.lastPoint->isEndPause()) {
      deliver(at(1, PointType::moving(), 5));
      recorder->pause();
      recorder->resume();
      deliver(at(2, PointType::stopping(), 0));  // becomes the end of the pause
    } else {
      deliver(at(1, *c.lastPoint, c.lastPoint->isMoving() ? 5 : 0));
    }
    ASSERT_EQ(recorder->route()->locationPointsArray().back()->pointType(), *c.lastPoint);
  }
  if (c.paused) recorder->pause();
  events.clear();
  env.advance(3);
  const auto& times = *recorder->route()->timeInfo();
  EXPECT_EQ(times.allTime, c.allTime);
  EXPECT_EQ(times.stoppedTime, c.stoppedTime);
  EXPECT_EQ(times.suspendedTime, c.suspendedTime);
  EXPECT_EQ(events, (std::vector<std::string>{"o:update", "o:update", "o:update"}));

  // A jump of the clock (a device that slept, a gap in a replay) is one tick that counts every
  // second it passed.
  constexpr double kDay = 86400;
  events.clear();
  env.runLoop().jump(kDay);
  const double ticks = 3 + kDay;  // the table gives the times of three ticks
  EXPECT_EQ(times.allTime, c.allTime / 3 * ticks);
  EXPECT_EQ(times.stoppedTime, c.stoppedTime / 3 * ticks);
  EXPECT_EQ(times.suspendedTime, c.suspendedTime / 3 * ticks);
  EXPECT_EQ(events, std::vector<std::string>{"o:update"});
}

INSTANTIATE_TEST_SUITE_P(Table, RouteRecorderTickTest,
                         ::testing::Values(
                             // No point yet: all time only.
                             TickCase{"NoPoints", false, std::nullopt, 3, 0, 0},
                             // A stopping last point counts stopped time too.
                             TickCase{"Stopping", false, PointType::stopping(), 3, 3, 0},
                             // A moving last point: all time only.
                             TickCase{"Moving", false, PointType::moving(), 3, 0, 0},
                             // An end of pause is not a stopping point, whatever its speed.
                             TickCase{"EndPause", false, PointType::endPause(), 3, 0, 0},
                             // Paused: suspended time only.
                             TickCase{"Paused", true, PointType::moving(), 0, 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Ending a trip

TEST_F(RecorderFixture, StopWithRemoveDataStoresNothing) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  deliver(at(2, PointType::moving(), 6));
  recorder->stop(RemoveData::yes);
  EXPECT_EQ(recorder->state(), RouteManagerState::readyToRecord);
  EXPECT_EQ(recorder->route(), nullptr);
  EXPECT_FALSE(recorder->hasTimer());
  drain();
  EXPECT_TRUE(routesService->list.empty());
  EXPECT_TRUE(storage->allRoutes().empty());
  EXPECT_TRUE(savedStorage->allRoutes().empty());
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "SELECT count(*) FROM RoutePointInterrupted"),
            "0\n");
  // The timer is gone: time passes without ticks.
  env.advance(5);
  EXPECT_EQ(recorder->route(), nullptr);
}

TEST_F(RecorderFixture, StopKeepingTheTripHandsItOverAndDeletesTheCrashCopy) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  deliver(at(2, PointType::stopping(), 0));
  auto route = recorder->route();
  recorder->stop(RemoveData::no);
  ASSERT_EQ(routesService->list.size(), 1u);
  EXPECT_EQ(routesService->list[0], route);
  EXPECT_EQ(route->locationPointsArray().size(), 2u);
  drain();
  EXPECT_TRUE(storage->allRoutes().empty());
}

// The recorder over the real saved-routes service and trip store: what the user saved stays.
class RecorderSavingTest : public RecorderFixture {
 protected:
  RecorderSavingTest() {
    saved = SavedRoutesService::create(savedStorage, provider, std::make_shared<FakePreviews>(),
                                       std::make_shared<FakeAnalytics>(), logger, env.runLoop(),
                                       [](std::function<void()> work) { work(); });
    recorder = RouteRecorder::create(saved, storage, locationService, appLog, notifications,
                                     env.runLoop());
  }
  /// Records two points from app time `at` and saves the trip; its creation time.
  double recordAndSave(double at) {
    env.advance(at - env.runLoop().now().sinceReferenceDate);
    recorder->start();
    const double creationTime = recorder->route()->creationTime();
    deliver(recording_test::at(at, PointType::moving(), 5));
    deliver(recording_test::at(at + 0.1, PointType::moving(), 6));
    recorder->stop(RemoveData::no);
    drain();
    env.runUntilIdle();  // the saved outcome comes back to the main thread, which drops the copy
    drain();
    return creationTime;
  }

  std::shared_ptr<SavedRoutesService> saved;
};

// A trip has one set of figures: those of its points. Pausing at speed turns the last moving
// point into a start of pause, whose step no longer counts; the live figures, the stored header
// and the figures counted again from the stored points (what a trip opened with its points
// shows) agree through every pause, and the saved trip keeps them.
TEST_F(RecorderSavingTest, PausingAtSpeedKeepsOneSetOfFiguresLiveStoredAndSaved) {
  recorder->start();
  const auto id = recorder->route()->routeID();
  const auto recountedFromStore = [&] {
    drain();
    return storage->route(id, WithPoints::yes)->additionalInfo();
  };
  double t = 1000;
  for (int leg = 0; leg < 3; ++leg) {
    for (int i = 0; i < 40; ++i) {
      const bool stopped = i >= 15 && i < 20;
      deliver(at(t += 1, stopped ? PointType::stopping() : PointType::moving(),
                 stopped ? 0 : 10 + leg * 12 + i % 7, 100 + (i % 9)));
    }
    const double before = recorder->route()->additionalInfo().distance;
    recorder->pause();  // at speed: the last point was moving
    const auto live = recorder->route()->additionalInfo();
    EXPECT_LT(live.distance, before) << "the step into the start of pause is not travelled";
    EXPECT_EQ(live, trellium::RouteAdditionalInfo(recorder->route()->locationPointsArray(),
                                                  *recorder->route()->pointCalculator()));
    EXPECT_EQ(recountedFromStore(), live) << "leg " << leg;
    EXPECT_EQ(storedHeader(id)->additionalInfo(), live) << "leg " << leg;
    recorder->resume();
  }
  recorder->pause();  // a second pause marks nothing and changes nothing
  const auto final = recorder->route()->additionalInfo();
  recorder->stop(RemoveData::no);
  drain();
  env.runUntilIdle();
  drain();
  const auto header = savedStorage->route(id, WithPoints::no);
  const auto opened = savedStorage->route(id, WithPoints::yes);
  ASSERT_TRUE(header && opened);
  EXPECT_EQ(header->additionalInfo(), final);
  EXPECT_EQ(opened->additionalInfo(), final);
  EXPECT_DOUBLE_EQ(opened->additionalInfo().distance, header->additionalInfo().distance);
}

// Trips started within one second once shared an identifier, and saving the second replaced the
// first. Now a trip whose second is taken starts on paper at the next free whole second.
TEST_F(RecorderSavingTest, TripsStartedInOneSecondAreAllSaved) {
  struct Case {
    const char* why;
    std::vector<double> starts;     // app time of each start, from the row's base second
    std::vector<double> creations;  // the trips' creation times, likewise
  };
  const Case cases[] = {
      {"two in one second", {0.2, 0.7}, {0.2, 1}},
      {"three in one second", {0.1, 0.2, 0.3}, {0.1, 1, 2}},
      {"the next second was taken by a moved trip", {0.1, 0.2, 0.9}, {0.1, 1, 2}},
      {"a moved trip takes a whole second", {0.1, 1.05, 1.5}, {0.1, 1.05, 2}},
      {"trips in different seconds stay where they are", {0.5, 1.5}, {0.5, 1.5}},
  };
  double base = env.runLoop().now().sinceReferenceDate;
  std::size_t total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    base = std::floor(base) + 1000;  // each row on a clean stretch of time
    ASSERT_EQ(c.starts.size(), c.creations.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      const double creation = recordAndSave(base + c.starts[i]);
      EXPECT_NEAR(creation - base, c.creations[i], 1e-6) << i;
      // The identifier is the creation second, and the trip is stored whole under it.
      const auto stored =
          savedStorage->route(trellium::Route::routeIdentifier(creation), WithPoints::yes);
      ASSERT_TRUE(stored) << i;
      EXPECT_EQ(stored->creationTime(), creation);
      EXPECT_EQ(stored->locationPointsArray().size(), 2u) << i;
    }
    total += c.starts.size();
    ASSERT_EQ(saved->routes().size(), total);
  }
  EXPECT_EQ(savedStorage->allRoutes().size(), total);
  EXPECT_TRUE(storage->allRoutes().empty()) << "every crash copy went once its trip was saved";
}

TEST_F(RecorderFixture, StopKeepingATripThatDoesNotExistOnlyChangesTheState) {
  makeRecorder();
  auto observer = addObserver("o");
  recorder->stop(RemoveData::no);
  EXPECT_EQ(recorder->state(), RouteManagerState::readyToRecord);
  EXPECT_TRUE(routesService->list.empty());
  EXPECT_EQ(appLog->count("Asked to save a route, but no route is recorded"), 1u);
  EXPECT_EQ(events, std::vector<std::string>{"o:state"});
}

TEST_F(RecorderFixture, WillTerminateSavesTheHeaderWithTheCurrentTimes) {
  makeRecorder();
  recorder->start();
  env.advance(4);
  notifications.post(platform::ApplicationNotifications::willTerminate);
  drain();
  EXPECT_EQ(storedHeader(recorder->route()->routeID())->timeInfo()->allTime, 4);
}

// ---------------------------------------------------------------------------------------------
// Recovery

TEST_F(RecorderFixture, RecoveryWithNothingToRecoverLeavesTheRecorderReady) {
  makeRecorder();
  auto observer = addObserver("o");
  recorder->recover();
  EXPECT_EQ(appLog->count("Trying to recovery interrupted route"), 1u);
  EXPECT_EQ(appLog->count("No route to recover"), 1u);
  EXPECT_EQ(recorder->state(), RouteManagerState::readyToRecord);
  EXPECT_FALSE(recorder->hasTimer());
  EXPECT_TRUE(events.empty());
}

TEST_F(RecorderFixture, RecoveryResumesTheInterruptedTripWithFullStatistics) {
  makeRecorder();
  recorder->start();
  recorder->rename("Evening");
  deliver(at(1, PointType::moving(), 5, 10));
  deliver(at(2, PointType::moving(), 7, 30));
  deliver(at(3, PointType::stopping(), 0, 20));
  env.advance(2);
  deliver(at(4, PointType::moving(), 4, 25));  // saves the header with all time 2
  const auto id = recorder->route()->routeID();
  const auto expectedStatistics = recorder->route()->additionalInfo();
  drain();
  recorder.reset();  // the process dies without stopping

  makeRecorder();
  auto observer = addObserver("o");
  recorder->recover();
  EXPECT_EQ(appLog->count("Full route was recovered"), 1u);
  ASSERT_NE(recorder->route(), nullptr);
  EXPECT_EQ(recorder->route()->routeID(), id);
  EXPECT_EQ(recorder->state(), RouteManagerState::recording);
  EXPECT_TRUE(recorder->hasTimer());
  EXPECT_TRUE(recorder->isRouteNameEdited());
  EXPECT_EQ(recorder->route()->name(), "Evening");
  EXPECT_EQ(kinds(recorder->route()->locationPointsArray()),
            (std::vector<std::string>{"M", "M", "S", "M"}));
  EXPECT_EQ(recorder->route()->additionalInfo(), expectedStatistics);
  EXPECT_EQ(recorder->route()->additionalInfo().totalAscent, expectedStatistics.totalAscent);
  EXPECT_EQ(recorder->route()->timeInfo()->allTime, 2);  // times go on from the header
  EXPECT_EQ(events, (std::vector<std::string>{"o:state", "o:update"}));
  env.advance(1);
  EXPECT_EQ(recorder->route()->timeInfo()->allTime, 3);
}

TEST_F(RecorderFixture, RecoveryOfAPausedTripIsSuspended) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  recorder->pause();
  drain();
  recorder.reset();

  makeRecorder();
  recorder->recover();
  EXPECT_EQ(recorder->state(), RouteManagerState::suspended);
  EXPECT_EQ(kinds(recorder->route()->locationPointsArray()), std::vector<std::string>{"P"});
  // Still paused: points are ignored until resume, which ends the pause with the next one.
  deliver(at(2, PointType::moving(), 5));
  recorder->resume();
  deliver(at(3, PointType::moving(), 5));
  EXPECT_EQ(kinds(recorder->route()->locationPointsArray()), (std::vector<std::string>{"P", "E"}));
}

TEST_F(RecorderFixture, RecoveryLeavesARecordingInProgressAlone) {
  makeRecorder();
  recorder->start();
  deliver(at(1, PointType::moving(), 5));
  drain();
  auto current = recorder->route();
  recorder->recover();
  EXPECT_EQ(recorder->route(), current);
  EXPECT_EQ(appLog->count("Recovery skipped"), 1u);
}

// ---------------------------------------------------------------------------------------------
// Observers

TEST_F(RecorderFixture, ObserversAreToldInRegistrationOrderOnceEachUntilRemovedOrTheirTokenEnds) {
  makeRecorder();
  auto a = addObserver("a");
  auto b = addObserver("b");
  auto c = addObserver("c");
  platform::Subscription again = recorder->addObserver(a);  // listed already: the same entry
  recorder->start();
  env.advance(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:state", "b:state", "c:state", "a:update",
                                              "b:update", "c:update"}));

  events.clear();
  recorder->removeObserver(a);
  recorder->removeObserver(a);  // absent: nothing
  c->subscription.cancel();
  c->subscription.cancel();  // ended already: nothing
  recorder->pause();
  EXPECT_EQ(events, std::vector<std::string>{"b:state"});
}

TEST_F(RecorderFixture, ADestroyedObserverIsNeverCalled) {
  makeRecorder();
  auto a = addObserver("a");
  auto b = addObserver("b");
  a.reset();  // destroyed without unregistering
  recorder->start();
  env.advance(1);
  EXPECT_EQ(events, (std::vector<std::string>{"b:state", "b:update"}));
}

TEST_F(RecorderFixture, AnObserverRemovedDuringADeliveryIsNotCalledAfterwards) {
  makeRecorder();
  auto a = addObserver("a");
  auto b = addObserver("b");
  auto c = addObserver("c");
  a->onState = [&] {
    b->subscription.cancel();
    recorder->removeObserver(c);
  };
  recorder->start();
  EXPECT_EQ(events, std::vector<std::string>{"a:state"});
}

TEST_F(RecorderFixture, ADestroyedRecorderLeavesItsSourcesQuiet) {
  makeRecorder();
  recorder->start();
  recorder.reset();
  // The stream, the notification and the timer no longer reach it.
  deliver(at(1, PointType::moving(), 5));
  notifications.post(platform::ApplicationNotifications::willTerminate);
  env.advance(2);
  EXPECT_EQ(locationService->locationObserver()->subscriptionCount(), 0u);
}

}  // namespace
}  // namespace korvane
