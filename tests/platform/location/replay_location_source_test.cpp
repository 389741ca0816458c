/*
 * Plays recorded tracks through a LocationManager on a simulated clock and checks when each fix
 * arrives and what time it carries. A Replay ties together a source, a manager and a recording
 * delegate; the tests start the manager, advance the clock and compare the delivered times as
 * seconds from a chosen moment. The track's own clock begins at the first start and runs on
 * through a stop, so fixes missed meanwhile are lost, not postponed. Further tests build sources
 * from GPX and NMEA files, chosen by format or by content.
 */
#include "platform/location/replay_location_source.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "platform/location/nmea_replay_source.hpp"
#include "platform/location/replay_file_source.hpp"
#include "tests/platform/location/location_test_support.hpp"

namespace platform {
namespace {

using location_tests::fixAt;
using location_tests::fixturePath;
using location_tests::kStart;
using location_tests::RecordingDelegate;

// Lies 200,000,000 seconds before kStart, so a recorded time can never be mistaken for a replayed
// one.
constexpr Date kRecorded{500000000};

struct Replay {
  // Must be declared before manager: the constructor moves its argument into this member and then
  // creates the manager from the member, in declaration order.
  std::shared_ptr<ReplayLocationSource> source;
  std::shared_ptr<LocationManager> manager;
  // Kept here because the manager holds its delegate only weakly; without this reference nothing
  // would be recorded.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

  explicit Replay(std::shared_ptr<ReplayLocationSource> replay,
                  AuthorizationStatus status = AuthorizationStatus::authorizedAlways)
      : source(std::move(replay)), manager(LocationManager::create(source, {status, true})) {
    manager->setDelegate(delegate);
  }
  // Reduces each delivery to the time of its first fix, in seconds after since. An empty delivery
  // would make at(0) throw.
  std::vector<double> deliveredTimes(Date since) const {
    std::vector<double> times;
    for (const auto& delivery : delegate->deliveries) {
      times.push_back(delivery.at(0).timestamp.timeIntervalSince(since));
    }
    return times;
  }
};

// Recorded offsets 0, 2, 2 (a repeat), 1 (back in time), 6 seconds.
std::vector<Location> track() {
  return {fixAt(kRecorded), fixAt(kRecorded.addingTimeInterval(2)),
          fixAt(kRecorded.addingTimeInterval(2)), fixAt(kRecorded.addingTimeInterval(1)),
          fixAt(kRecorded.addingTimeInterval(6))};
}

TEST(ReplayLocationSourceTest, PlaysTheTrackFromTheFirstStartAtTheChosenSpeedUp) {
  testing::TaskEnvironment environment(kStart);
  // At double speed the recorded offsets 0, 2, 2, 1 and 6 fall due at 0, 1, 1, 1 and 3 seconds.
  // The step back would be 0.5 by its own time, but it is played in its place in the track, after
  // the fixes at 1.
  Replay replay(ReplayLocationSource::create(track(), environment.runLoop(), {.speedUp = 2}));
  environment.advance(10);
  EXPECT_TRUE(replay.delegate->deliveries.empty()) << "the track waits for the first start";

  // Ten seconds have passed since kStart, so times are measured from here, the moment of the first
  // start.
  const Date anchor = environment.now();
  replay.manager->startUpdatingLocation();
  environment.runUntilIdle();
  EXPECT_EQ(replay.deliveredTimes(anchor), (std::vector<double>{0}));
  // Stops just short of 1 second to show that the second fix does not come early.
  environment.advance(0.99);
  EXPECT_EQ(replay.delegate->deliveries.size(), 1u);
  environment.advance(0.01);
  EXPECT_EQ(replay.deliveredTimes(anchor), (std::vector<double>{0, 1, 1, 1}))
      << "half the recorded gaps; the repeat and the step back come at once";
  environment.advance(2);
  EXPECT_EQ(replay.deliveredTimes(anchor), (std::vector<double>{0, 1, 1, 1, 3}))
      << "stamped with the replay clock";
  EXPECT_TRUE(replay.source->isFinished());
  // Fixes that fall due together are still handed over one at a time, as separate lists.
  for (const auto& delivery : replay.delegate->deliveries) EXPECT_EQ(delivery.size(), 1u);
}

TEST(ReplayLocationSourceTest, KeepsRecordedTimesWhenAskedAndLosesFixesWhileStopped) {
  testing::TaskEnvironment environment(kStart);
  Replay replay(ReplayLocationSource::create(track(), environment.runLoop(),
                                             {.timestamps = ReplayOptions::Timestamps::recorded}));
  replay.manager->startUpdatingLocation();
  environment.advance(1);
  // The stop comes at 1 s and the restart at 4 s. The second, third and fourth fixes fall due at 2
  // s in between and are lost, which leaves those recorded at 0 and 6.
  replay.manager->stopUpdatingLocation();
  environment.advance(3);  // the fixes at 2 s fall while stopped
  replay.manager->startUpdatingLocation();
  environment.advance(10);
  EXPECT_EQ(replay.deliveredTimes(kRecorded), (std::vector<double>{0, 6}));
  // Counts what the source has played, not what was delivered: five fixes against two deliveries.
  EXPECT_EQ(replay.source->playedCount(), 5u);
}

TEST(ReplayLocationSourceTest, AnEmptyTrackIsFinishedAtOnce) {
  testing::TaskEnvironment environment(kStart);
  Replay replay(ReplayLocationSource::create({}, environment.runLoop()));
  replay.manager->startUpdatingLocation();
  environment.advance(5);
  EXPECT_TRUE(replay.source->isFinished());
  EXPECT_TRUE(replay.delegate->deliveries.empty());
  // An empty track must not leave a timer behind that would keep the loop busy.
  EXPECT_EQ(environment.runLoop().pendingCount(), 0u);
}

TEST(ReplayLocationSourceTest, AnswersTheAuthorisationRequestOnTheNextTurn) {
  testing::TaskEnvironment environment(kStart);
  Replay replay(ReplayLocationSource::create(track(), environment.runLoop()),
                AuthorizationStatus::notDetermined);
  replay.manager->requestAlwaysAuthorization();
  // The answer must not arrive inside the request, where the caller may not be ready for it.
  EXPECT_TRUE(replay.delegate->statuses.empty());
  environment.runUntilIdle();
  EXPECT_EQ(replay.delegate->statuses,
            (std::vector<AuthorizationStatus>{AuthorizationStatus::authorizedAlways}));
}

TEST(ReplayLocationSourceTest, ReplaysGpxAndNmeaFilesOnTheClock) {
  testing::TaskEnvironment environment(kStart);
  Replay gpx(
      makeGpxReplaySource(fixturePath("same_track.gpx"), environment.runLoop(), {.speedUp = 4}));
  Replay nmea(
      makeNmeaReplaySource(fixturePath("same_track.nmea"), environment.runLoop(), {.speedUp = 4}));
  gpx.manager->startUpdatingLocation();
  nmea.manager->startUpdatingLocation();
  environment.advance(1.75);  // 7 recorded seconds at four times the speed
  // Recorded offsets 0 to 7 divided by four. Quarters are exact in binary, so the doubles can be
  // compared for equality.
  EXPECT_EQ(gpx.deliveredTimes(kStart), (std::vector<double>{0, .25, .5, .75, 1, 1.25, 1.5, 1.75}));
  EXPECT_EQ(nmea.deliveredTimes(kStart), gpx.deliveredTimes(kStart));
  // Asking for GPX is binding: the NMEA file is refused with an error and not read as the other
  // format.
  EXPECT_THROW(makeGpxReplaySource(fixturePath("same_track.nmea"), environment.runLoop()),
               LocationFileError);
}

TEST(ReplayLocationSourceTest, TellsGpxFromNmeaByContent) {
  testing::TaskEnvironment environment(kStart);
  for (const char* name :
       {"same_track.gpx", "same_track.nmea", "derived_motion.gpx", "midnight_noise.nmea"}) {
    SCOPED_TRACE(name);
    auto replay = makeReplaySourceForFile(fixturePath(name), environment.runLoop());
    // The expected size comes from the reader that the extension calls for, while the source had
    // to find the format itself. Had it chosen the wrong one, the sizes would differ or the call
    // would throw.
    const std::size_t expected = std::string(name).ends_with(".gpx")
                                     ? readGpxFile(fixturePath(name)).locations.size()
                                     : readNmeaFile(fixturePath(name)).locations.size();
    EXPECT_EQ(replay->trackSize(), expected);
    // Without this, two readers that both found nothing would agree and pass.
    EXPECT_GT(expected, 0u);
  }
  EXPECT_THROW(makeReplaySourceForFile(fixturePath("missing.gpx"), environment.runLoop()),
               LocationFileError);
}

TEST(ReplayLocationSourceDeathTest, StopsOnASpeedUpThatIsNotPositive) {
  // Gaps are divided by the speed-up, so zero has no meaning. create ends the process instead of
  // throwing, and the text must appear in its error output, so callers have to check a value from
  // outside first.
  EXPECT_DEATH(ReplayLocationSource::create(track(), RunLoop::main(), {.speedUp = 0}), "speed-up");
}

}  // namespace
}  // namespace platform
