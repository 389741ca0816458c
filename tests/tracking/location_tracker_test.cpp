/*
 * Runs a location tracker on a simulated clock and checks the points, access reports, errors and
 * log lines that come out of it. The fixture wires a scripted source to a manager, the manager to
 * the tracker and the tracker to a recording delegate. A test either hands fixes straight to the
 * tracker, which bypasses source and manager, or scripts events on the source and then runs the
 * environment so that they arrive through the manager. The accuracy bands and the constructor
 * preconditions are checked without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

#include "platform/foundation/testing/task_environment.hpp"
#include "tests/support/scripted_location.hpp"
#include "tests/tracking/location_tracker_support.hpp"
#include "tracking/gps_location_accuracy_level.hpp"
#include "tracking/smart_location_vozudor.hpp"

namespace trellium {
namespace {

using korvane::testing_support::RecordingLogWriter;
using platform::AuthorizationStatus;
using tracker_tests::appConfiguration;
using tracker_tests::fix;
using tracker_tests::kStart;
using tracker_tests::RecordingTrackerDelegate;
using Level = GPSLocationAccuracyLevel;

// A test must call build before it touches source, manager or tracker, which are null until then.
// Calling it again replaces these three but keeps the environment, the log and the current
// delegate, along with what they have recorded.
class LocationTrackerTest : public ::testing::Test {
 protected:
  // A null configuration selects the app's own one, wired to the fixture's log. The status and the
  // switch are the state the manager reports before any scripted change.
  void build(AuthorizationStatus status, bool servicesEnabled = true,
             std::shared_ptr<const SmartLocationVozudorConfiguration> configuration = nullptr) {
    // Source and manager come as a pair that share the environment's run loop, so a scripted event
    // takes effect when the test runs that loop.
    std::tie(source, manager) = korvane::testing_support::scriptedLocation(
        environment.runLoop(), {status, servicesEnabled});
    tracker = SmartLocationVozudor::create(configuration ? configuration : appConfiguration(log),
                                           manager);
    // The delegate is attached after creation, so it records what the tracker reports from here
    // on.
    tracker->setDelegate(delegate);
  }

  // Declared first because members are destroyed in reverse order: the run loop must outlive the
  // source, manager and tracker that were built on it.
  platform::testing::TaskEnvironment environment{kStart};
  std::shared_ptr<RecordingLogWriter> log = std::make_shared<RecordingLogWriter>();
  std::shared_ptr<RecordingTrackerDelegate> delegate = std::make_shared<RecordingTrackerDelegate>();
  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<SmartLocationVozudor> tracker;
};

TEST_F(LocationTrackerTest, SetsUpTheManagerInOrderAndListensToIt) {
  build(AuthorizationStatus::authorizedAlways);
  using Setting = platform::LocationManagerSetting;
  // Nothing has started the tracker yet, so these settings must come from setting it up. Comparing
  // the whole log fixes the order and also catches a setting that is written twice or added.
  EXPECT_EQ(
      manager->settingsLog(),
      (std::vector<Setting>{Setting::showsBackgroundLocationIndicator, Setting::desiredAccuracy,
                            Setting::allowsBackgroundLocationUpdates,
                            Setting::pausesLocationUpdatesAutomatically, Setting::activityType}));
  EXPECT_TRUE(manager->showsBackgroundLocationIndicator());
  EXPECT_EQ(manager->desiredAccuracy(), platform::kLocationAccuracyBestForNavigation);
  EXPECT_TRUE(manager->allowsBackgroundLocationUpdates());
  EXPECT_FALSE(manager->pausesLocationUpdatesAutomatically());
  EXPECT_EQ(manager->activityType(), platform::LocationActivityType::automotiveNavigation);

  tracker->start();
  // Both events are due at the current clock time, so running the loop until it is idle delivers
  // them without moving the clock.
  source->deliverAt(kStart, {fix(1)});
  source->failAt(kStart, {platform::LocationErrorCode::locationUnknown, "no fix yet"});
  environment.runUntilIdle();
  ASSERT_EQ(delegate->points.size(), 1u);
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].description, "no fix yet") << "passed on unchanged";
}

TEST_F(LocationTrackerTest, ThreeLocationsInOneDeliveryGiveOnePointFromTheFirst) {
  build(AuthorizationStatus::authorizedAlways);
  // The first fix differs from the other two in time and speed, so the checks can tell which one
  // was used. The later two are dropped rather than queued: a caller that needs a point for each
  // fix has to deliver them one by one.
  tracker->handle({fix(1, 0.05), fix(2, 9), fix(3, 9)});
  ASSERT_EQ(delegate->points.size(), 1u);
  EXPECT_EQ(delegate->points[0]->timestamp(), 1);
  EXPECT_EQ(delegate->points[0]->speed(), 0.05);
  EXPECT_EQ(tracker->pointsStorage().size(), 1u);
  tracker->handle({});
  EXPECT_EQ(delegate->points.size(), 1u) << "an empty delivery is ignored";
}

// Each row: one accepted previous fix (or none), then the new fix through the app's chains.
TEST_F(LocationTrackerTest, CorrectsAndFiltersEachFixAgainstThePreviousOne) {
  // For a row with accepted set to false the fields after it are fillers, because the loop moves
  // on before comparing them.
  struct Row {
    const char* name;
    std::optional<platform::Location> previous;
    platform::Location next;
    bool accepted;
    double speed;
    double altitude;
    PointType kind;
    double heading;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both lie a thousandth of a degree from the position that fix() uses by default. The eastward
  // bearing at 52 degrees north falls short of 90 by about 0.0004 degrees, well inside the 0.01
  // tolerance used below.
  platform::Location northOf = fix(2, 3, 5, 8, 52.001, 13.0);
  platform::Location eastOf = fix(2, 3, 5, 8, 52.0, 13.001);
  platform::Location noCourse = fix(1, 3);
  noCourse.course = -1;
  // fix() sets the altitude to 100 plus the seconds, so a second fix normally shows 102, and 101
  // means the previous altitude was copied. Accuracy changes count in both directions: 5 to 3.9 is
  // a change of 1.1 and copies the speed, while 5 to 6 is exactly 1 and does not. Rows with a
  // previous fix at the same position expect heading 0, not the course of 45.
  const Row rows[] = {
      {"first fix: its own values, heading = course", std::nullopt, fix(1, 3), true, 3, 101,
       PointType::moving(), 45},
      {"first fix without a course keeps -1", std::nullopt, noCourse, true, 3, 101,
       PointType::moving(), -1},
      {"first fix, slow: stopping", std::nullopt, fix(1, 0.05), true, 0.05, 101,
       PointType::stopping(), 45},
      {"negative speed becomes 0", std::nullopt, fix(1, -1), true, 0, 101, PointType::stopping(),
       45},
      {"undefined speed becomes 0", std::nullopt, fix(1, nan), true, 0, 101, PointType::stopping(),
       45},
      {"0.1 m/s is stopping", std::nullopt, fix(1, 0.1), true, 0.1, 101, PointType::stopping(), 45},
      {"just above 0.1 m/s is moving", std::nullopt, fix(1, 0.1000001), true, 0.1000001, 101,
       PointType::moving(), 45},
      {"repeated timestamp dropped", fix(1, 3), fix(1, 7), false, 0, 0, PointType::stopping(), 0},
      {"heading: bearing from the previous point, north", fix(1), northOf, true, 3, 102,
       PointType::moving(), 0},
      {"heading: east", fix(1), eastOf, true, 3, 102, PointType::moving(), 90},
      {"horizontal jump > 1 m copies the speed, kind follows it", fix(1, 3, 5), fix(2, 0.05, 10),
       true, 3, 102, PointType::moving(), 0},
      {"copied slow speed makes a fast fix stopping", fix(1, 0.05, 5), fix(2, 9, 3.9), true, 0.05,
       102, PointType::stopping(), 0},
      {"horizontal change of exactly 1 m keeps the speed", fix(1, 3, 5), fix(2, 7, 6), true, 7, 102,
       PointType::moving(), 0},
      {"vertical jump > 1 m copies the altitude", fix(1, 3, 5, 8), fix(2, 7, 5, 9.5), true, 7, 101,
       PointType::moving(), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs an empty delegate and a tracker without history, or the last point of one row
    // would correct the next. The delegate is replaced before build because build is what attaches
    // it.
    delegate = std::make_shared<RecordingTrackerDelegate>();
    build(AuthorizationStatus::authorizedAlways);
    if (row.previous) tracker->handle({*row.previous});
    // Is 1 when the row has a previous fix and 0 otherwise, so the difference below counts the new
    // fix alone.
    const std::size_t before = delegate->points.size();
    tracker->handle({row.next});
    ASSERT_EQ(delegate->points.size() - before, row.accepted ? 1u : 0u);
    if (!row.accepted) {
      EXPECT_EQ(tracker->pointsStorage().size(), 1u) << "a dropped point stays out of the buffer";
      continue;
    }
    const LocationPoint& point = *delegate->points.back();
    // Compares addresses: the buffer and the delegate share one point object, not two equal
    // copies.
    EXPECT_EQ(tracker->pointsStorage().back().get(), &point);
    EXPECT_EQ(point.speed(), row.speed);
    EXPECT_EQ(point.altitude(), row.altitude);
    EXPECT_EQ(point.pointType(), row.kind);
    EXPECT_NEAR(point.heading(), row.heading, 0.01);
  }
}

TEST_F(LocationTrackerTest, KeepsOnlyTheLastTwoPointsAndKeepsThemAfterStop) {
  build(AuthorizationStatus::authorizedAlways);
  tracker->start();
  // The accuracies are 6, 7 and 8 m. With room for two points, the third pushes out the first.
  for (double second : {1.0, 2.0, 3.0}) tracker->handle({fix(second, 3, 5 + second)});
  ASSERT_EQ(tracker->pointsStorage().size(), 2u);
  EXPECT_EQ(tracker->pointsStorage()[0]->timestamp(), 2);
  EXPECT_EQ(tracker->pointsStorage()[1]->timestamp(), 3);
  // Stopping ends the updates but leaves the buffer, so the accuracy level can still be read from
  // the last point: 8 m lies between 5 and 15, which is level four.
  tracker->stop();
  EXPECT_FALSE(manager->isUpdatingLocation());
  EXPECT_EQ(tracker->pointsStorage().size(), 2u);
  EXPECT_EQ(tracker->accuracyLevel(AccuracyAxis::horizontal), Level::levelFour) << "8 m";
}

TEST_F(LocationTrackerTest, LogsWhatTheChainsDidWithTheAgreedTexts) {
  build(AuthorizationStatus::authorizedAlways);
  // The first fix logs one line, for its slow speed. The second changes the accuracies by 5 and 12
  // m and logs both copies; it then carries the copied 0.05 m/s, so the point type modifier logs
  // again although the fix itself said 3. The third repeats the timestamp and logs the filter line
  // only.
  tracker->handle({fix(1, 0.05, 5, 8)});
  tracker->handle({fix(2, 3, 10, 20)});
  tracker->handle({fix(2, 3, 10, 20)});
  std::vector<std::string> prefixes;
  for (const auto& line : log->lines()) {
    // The marker is 11 characters long, so the cut keeps it and drops the point's description.
    // Without the marker, npos plus 11 wraps round to 10, and the ten characters left fail the
    // comparison.
    prefixes.push_back(line.message.substr(0, line.message.find(" new point ") + 11));
  }
  EXPECT_EQ(prefixes, (std::vector<std::string>{
                          "Did modified at PointTypeVozudorModifier, point.speed < 0.1  new point ",
                          "Did modified at AccuracyVozudorModifier, fabs(last.horizontalAccuracy - "
                          "point.horizontalAccuracy) > 1.0 new point ",
                          "Did modified at AccuracyVozudorModifier, fabs(last.verticalAccuracy - "
                          "point.verticalAccuracy) > 1.0 new point ",
                          "Did modified at PointTypeVozudorModifier, point.speed < 0.1  new point ",
                          "Did filtered at LastRepeatVozudorFilter new point "}));
  EXPECT_EQ(log->lines()[1].priority, LogPriority::info);
  EXPECT_EQ(log->lines().back().priority, LogPriority::debug);
  // After the new point the filter's line goes on with a description of the last accepted one,
  // starting on a line of its own.
  EXPECT_NE(log->lines().back().message.find("\nlast pointType: "), std::string::npos);
}

TEST_F(LocationTrackerTest, BehavesTheSameWithoutALogger) {
  // The explicit configuration replaces the one build would make, so the fixture's log is not
  // connected to the chains here.
  build(AuthorizationStatus::authorizedAlways, true, appConfiguration(nullptr));
  tracker->handle({fix(1, 0.05, 5, 8)});
  tracker->handle({fix(2, 3, 10, 20)});
  tracker->handle({fix(2, 3, 10, 20)});
  ASSERT_EQ(delegate->points.size(), 2u);
  // The accuracy jump still copies the slow speed of the first point, so the corrections do not
  // depend on a log being present.
  EXPECT_EQ(delegate->points[1]->speed(), 0.05);
  EXPECT_TRUE(log->lines().empty());
}

TEST_F(LocationTrackerTest, TheStoppedFilterKeepsOneOfASeriesOfStoppingPoints) {
  // A buffer of one is enough because the filter looks back at the last accepted point only. The
  // modifier is needed as well: a point built from a fix begins as stopping, and without it the
  // fix at second 4 would never become moving. It gets no log, so the lines counted below are the
  // filter's.
  auto configuration = std::make_shared<SmartLocationVozudorConfiguration>(
      1,
      std::vector<std::shared_ptr<ISmartLocationVozudorFilter>>{
          std::make_shared<LastStoppedVozudorFilter>(log)},
      std::vector<std::shared_ptr<ISmartLocationVozudorModifier>>{
          std::make_shared<PointTypeVozudorModifier>()});
  build(AuthorizationStatus::authorizedAlways, true, configuration);
  // Second 1 is kept, and 2 and 3 are dropped as repeats, which gives the two log lines. Second 4
  // is moving and passes; 5 is stopping again but follows a moving point, so it passes too.
  for (double second = 1; second <= 3; ++second) tracker->handle({fix(second, 0)});
  tracker->handle({fix(4, 5)});
  tracker->handle({fix(5, 0)});
  std::vector<double> times;
  for (const auto& point : delegate->points) times.push_back(point->timestamp());
  EXPECT_EQ(times, (std::vector<double>{1, 4, 5}));
  EXPECT_EQ(log->lines().size(), 2u);
  EXPECT_EQ(log->lines()[0].message.rfind("Did filtered at LastStoppedVozudorFilter new point ", 0),
            0u);
}

TEST(GPSLocationAccuracyLevelTest, LevelsFollowTheAccuracyInMetres) {
  struct Row {
    std::optional<double> accuracy;
    Level level;
  };
  // Each band includes its upper edge. The best band has no lower limit, which is why -1 lands in
  // it, while NaN compares false with every bound and has to end up as no signal.
  const Row rows[] = {
      {5, Level::levelFive},                                             // the best band's edge
      {5.01, Level::levelFour},                                          // just past it
      {15, Level::levelFour},                                            // band edge
      {25, Level::levelThree},                                           //
      {35, Level::levelTwo},                                             //
      {65, Level::levelOne},                                             // the last usable value
      {65.01, Level::levelNoSignal},                                     // beyond it
      {-1, Level::levelFive},                                            // invalid counts as best
      {std::nullopt, Level::levelNoSignal},                              // no value
      {std::numeric_limits<double>::quiet_NaN(), Level::levelNoSignal},  // undefined
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.accuracy ? std::to_string(*row.accuracy) : "none");
    EXPECT_EQ(gpsLocationAccuracyLevel(row.accuracy), row.level);
  }
  // Raw values run from 0 to 5. A number outside that range gives an empty result and is not
  // clamped to the nearest level.
  EXPECT_EQ(gpsLocationAccuracyLevelFromRawValue(0), Level::levelNoSignal);
  EXPECT_EQ(gpsLocationAccuracyLevelFromRawValue(5), Level::levelFive);
  EXPECT_EQ(gpsLocationAccuracyLevelFromRawValue(6), std::nullopt);
  EXPECT_EQ(gpsLocationAccuracyLevelFromRawValue(-1), std::nullopt);
}

TEST_F(LocationTrackerTest, AccuracyLevelsComeFromTheNewestPoint) {
  build(AuthorizationStatus::authorizedAlways);
  EXPECT_EQ(tracker->accuracyLevel(AccuracyAxis::horizontal), Level::levelNoSignal);
  EXPECT_EQ(tracker->accuracyLevel(AccuracyAxis::vertical), Level::levelNoSignal);
  // The axes are graded separately: 4 m horizontally is within the 5 m band, and 40 m vertically
  // falls between 35 and 65.
  tracker->handle({fix(1, 3, 4, 40)});
  EXPECT_EQ(tracker->accuracyLevel(AccuracyAxis::horizontal), Level::levelFive);
  EXPECT_EQ(tracker->accuracyLevel(AccuracyAxis::vertical), Level::levelOne);
}

TEST_F(LocationTrackerTest, ServicesAndAccessFollowTheStatusAndTheSwitch) {
  struct Row {
    AuthorizationStatus status;
    bool enabled;
    bool available;
    LocationAccess access;
  };
  // Availability needs both an authorized status and the switch, whereas access looks at the
  // status alone. The third row separates them: access is granted, yet the services are
  // unavailable.
  const Row rows[] = {
      {AuthorizationStatus::authorizedAlways, true, true, LocationAccess::granted},
      {AuthorizationStatus::authorizedWhenInUse, true, true, LocationAccess::granted},
      {AuthorizationStatus::authorizedAlways, false, false, LocationAccess::granted},  // switch off
      {AuthorizationStatus::denied, true, false, LocationAccess::denied},
      {AuthorizationStatus::restricted, true, false, LocationAccess::denied},
      {AuthorizationStatus::notDetermined, true, false, LocationAccess::unknow},
      {static_cast<AuthorizationStatus>(9), true, false, LocationAccess::unknow},  // any other
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.status));
    build(row.status, row.enabled);
    EXPECT_EQ(tracker->servicesAvailable(), row.available);
    EXPECT_EQ(tracker->locationAccess(), row.access);
  }
}

TEST_F(LocationTrackerTest, StartAsksOnceAndAnApprovalStartsTheUpdates) {
  build(AuthorizationStatus::notDetermined);
  // The answer arrives three seconds after the request, which leaves time to check the waiting
  // state before the clock is advanced.
  source->answerAuthorizationRequests(AuthorizationStatus::authorizedWhenInUse, 3);
  tracker->start();
  EXPECT_EQ(source->authorizationRequestCount(), 1u);
  // This flag remembers that a start is waiting for the user's answer. The approval uses it to
  // start the updates and clears it.
  EXPECT_TRUE(tracker->isStartedRecordingFromRequest());
  EXPECT_FALSE(manager->isUpdatingLocation());
  environment.advance(3);
  EXPECT_EQ(delegate->accesses, (std::vector<LocationAccess>{LocationAccess::granted}));
  EXPECT_TRUE(manager->isUpdatingLocation());
  EXPECT_FALSE(tracker->isStartedRecordingFromRequest());
  EXPECT_EQ(source->authorizationRequestCount(), 1u);
}

TEST_F(LocationTrackerTest, ARefusalReportsDeniedFromTheChangeAndFromTheRepeatedStart) {
  build(AuthorizationStatus::notDetermined);
  source->answerAuthorizationRequests(AuthorizationStatus::denied);
  tracker->start();
  environment.runUntilIdle();
  // The first report comes from the status change, the second from the pending start being run
  // again and finding access refused.
  EXPECT_EQ(delegate->accesses,
            (std::vector<LocationAccess>{LocationAccess::denied, LocationAccess::denied}));
  EXPECT_FALSE(manager->isUpdatingLocation());
  EXPECT_FALSE(tracker->isStartedRecordingFromRequest());

  tracker->start();  // already refused: reported at once, the user is not asked again
  EXPECT_EQ(delegate->accesses.size(), 3u);
  EXPECT_EQ(source->authorizationRequestCount(), 1u);
}

TEST_F(LocationTrackerTest, AChangeWithoutAPendingStartOnlyReportsTheAccess) {
  build(AuthorizationStatus::authorizedAlways);
  source->changeAuthorizationAt(kStart, AuthorizationStatus::restricted);
  environment.runUntilIdle();
  EXPECT_EQ(delegate->accesses, (std::vector<LocationAccess>{LocationAccess::denied}));
  // No start was pending, so the change is reported and nothing more happens.
  EXPECT_EQ(source->startCount(), 0u);
}

TEST_F(LocationTrackerTest, AnUnknownStatusWaitsForTheNextChange) {
  build(static_cast<AuthorizationStatus>(9));
  tracker->start();
  // With a status it does not know, the tracker neither asks nor starts. It only marks the start
  // as pending, and the later approval completes it.
  EXPECT_TRUE(tracker->isStartedRecordingFromRequest());
  EXPECT_EQ(source->authorizationRequestCount(), 0u);
  source->changeAuthorizationAt(kStart, AuthorizationStatus::authorizedAlways);
  environment.runUntilIdle();
  EXPECT_TRUE(manager->isUpdatingLocation());
}

TEST(LocationTrackerDeathTest, RefusesAnEmptyBufferOrAMissingConfiguration) {
  // EXPECT_DEATH runs the statement in a child process and matches the text against what that
  // process writes to stderr, so rewording the messages breaks this test.
  EXPECT_DEATH(SmartLocationVozudorConfiguration(0, {}, {}), "at least one");
  EXPECT_DEATH(SmartLocationVozudor::create(nullptr, nullptr), "configuration");
}

}  // namespace
}  // namespace trellium
