/*
 * Drives a LocationManager from a scripted source on a simulated clock and checks what a recording
 * delegate hears. The tests build the manager with a starting authorisation and services state,
 * script deliveries, errors or status changes at absolute times, then run the loop to let them
 * happen. Nothing scripted is seen before the loop runs, so expectations about the delegate come
 * after runUntilIdle or advance. The source, delegate and manager are shared through the fixture,
 * and manager is null until makeManager has been called.
 */
#include "platform/location/location_manager.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/testing/scripted_location_source.hpp"
#include "tests/platform/location/location_test_support.hpp"

namespace platform {
namespace {

using location_tests::fixAt;
using location_tests::kStart;
using location_tests::RecordingDelegate;

class LocationManagerTest : public ::testing::Test {
 protected:
  // Wires up whatever source and delegate hold at the time of the call, so a test that replaces
  // either must do so first and then call this again.
  void makeManager(LocationManager::InitialState initial) {
    manager = LocationManager::create(source, initial);
    manager->setDelegate(delegate);
  }

  // Must stay the first member: source is built from its run loop, and members are initialised in
  // declaration order and destroyed in reverse, so the loop also outlives them.
  testing::TaskEnvironment environment{kStart};
  std::shared_ptr<ScriptedLocationSource> source =
      ScriptedLocationSource::create(environment.runLoop());
  // The fixture keeps the delegate alive, because the manager holds it only weakly.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<LocationManager> manager;
};

TEST_F(LocationManagerTest, RecordsTheFiveSettingsInTheOrderMade) {
  makeManager({});
  manager->setActivityType(LocationActivityType::automotiveNavigation);
  manager->setShowsBackgroundLocationIndicator(true);
  manager->setDesiredAccuracy(kLocationAccuracyBestForNavigation);
  manager->setPausesLocationUpdatesAutomatically(false);
  manager->setAllowsBackgroundLocationUpdates(true);

  // The whole vector is compared, so an extra or repeated log entry fails as surely as a wrong
  // order.
  const std::vector<LocationManagerSetting> expected = {
      LocationManagerSetting::activityType,
      LocationManagerSetting::showsBackgroundLocationIndicator,
      LocationManagerSetting::desiredAccuracy,
      LocationManagerSetting::pausesLocationUpdatesAutomatically,
      LocationManagerSetting::allowsBackgroundLocationUpdates,
  };
  EXPECT_EQ(manager->settingsLog(), expected);
  // The cast pins the enumerator's numeric value, which a comparison by name would not notice
  // changing.
  EXPECT_EQ(static_cast<int>(manager->activityType()), 2);
  EXPECT_TRUE(manager->showsBackgroundLocationIndicator());
  EXPECT_EQ(manager->desiredAccuracy(), kLocationAccuracyBestForNavigation);
  EXPECT_FALSE(manager->pausesLocationUpdatesAutomatically());
  EXPECT_TRUE(manager->allowsBackgroundLocationUpdates());
}

// Which deliveries reach the delegate.
TEST_F(LocationManagerTest, DeliversOnlyWhileRunningAuthorisedAndEnabled) {
  struct Row {
    const char* name;
    AuthorizationStatus status;
    bool servicesEnabled;
    bool started;
    bool delivered;
  };
  // Delivery needs three things at once: an authorised status, enabled services and a started
  // manager. Each row that expects nothing breaks just one of them, so a failing row points at the
  // check that is gone. A status outside the known ones has to count as not authorised.
  const Row rows[] = {
      {"always, enabled, started", AuthorizationStatus::authorizedAlways, true, true, true},
      {"when in use counts as authorised", AuthorizationStatus::authorizedWhenInUse, true, true,
       true},
      {"never started", AuthorizationStatus::authorizedAlways, true, false, false},
      {"services switched off", AuthorizationStatus::authorizedAlways, false, true, false},
      {"denied", AuthorizationStatus::denied, true, true, false},
      {"restricted", AuthorizationStatus::restricted, true, true, false},
      {"not determined", AuthorizationStatus::notDetermined, true, true, false},
      {"a status of a newer platform", static_cast<AuthorizationStatus>(7), true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh source and delegate for each row, made before makeManager wires them, so that no
    // delivery from an earlier row is counted in this one.
    source = ScriptedLocationSource::create(environment.runLoop());
    delegate = std::make_shared<RecordingDelegate>();
    makeManager({row.status, row.servicesEnabled});
    if (row.started) manager->startUpdatingLocation();
    // Due at the present time, so runUntilIdle fires it without moving the clock.
    source->deliverAt(environment.now(), {fixAt(environment.now())});
    environment.runUntilIdle();
    EXPECT_EQ(delegate->deliveries.size(), row.delivered ? 1u : 0u);
  }
}

TEST_F(LocationManagerTest, PassesWholeListsOnAndNeverAnEmptyOne) {
  makeManager({AuthorizationStatus::authorizedAlways, true});
  manager->startUpdatingLocation();
  const Date now = environment.now();
  source->deliverAt(now, {});
  // The second argument of fixAt is the latitude, used here as a mark: 1, 2, 3 show that the list
  // arrives complete and in order, so index 2 must hold latitude 3.
  source->deliverAt(now, {fixAt(now, 1), fixAt(now, 2), fixAt(now, 3)});
  environment.runUntilIdle();
  // Two lists were sent and one arrived: the empty one was dropped and the three fixes were not
  // split up. ASSERT guards the indexing below it.
  ASSERT_EQ(delegate->deliveries.size(), 1u);
  ASSERT_EQ(delegate->deliveries[0].size(), 3u);
  EXPECT_EQ(delegate->deliveries[0][2].coordinate.latitude, 3);
}

TEST_F(LocationManagerTest, StopsDeliveringAfterStopAndResumesAfterStart) {
  makeManager({AuthorizationStatus::authorizedAlways, true});
  manager->startUpdatingLocation();
  // The three fixes are scripted before any stop, so their times do not depend on whether the
  // manager is running.
  source->deliverAt(kStart.addingTimeInterval(1), {fixAt(kStart.addingTimeInterval(1))});
  source->deliverAt(kStart.addingTimeInterval(2), {fixAt(kStart.addingTimeInterval(2))});
  source->deliverAt(kStart.addingTimeInterval(3), {fixAt(kStart.addingTimeInterval(3))});
  environment.advance(1);
  // Timeline: the fix at 1 s is delivered, the stop follows, the fix at 2 s is lost, the restart
  // follows, and the fix at 3 s is delivered. The second delivery therefore carries 3 s; a manager
  // that kept the missed fix for later would show 2 s here.
  manager->stopUpdatingLocation();
  environment.advance(1);
  manager->startUpdatingLocation();
  environment.advance(1);
  ASSERT_EQ(delegate->deliveries.size(), 2u);
  EXPECT_EQ(delegate->deliveries[1][0].timestamp, kStart.addingTimeInterval(3));
  // The manager passes its starts and stops on to the source: two starts around one stop.
  EXPECT_EQ(source->startCount(), 2u);
  EXPECT_EQ(source->stopCount(), 1u);
}

TEST_F(LocationManagerTest, AsksForAuthorisationOnlyWhileUndeterminedAndReportsTheAnswerLater) {
  makeManager({});
  // Each request is answered 2 seconds after it is made. The default initial state has to be
  // undetermined, or no request would reach the source.
  source->answerAuthorizationRequests(AuthorizationStatus::denied, 2.0);
  manager->requestAlwaysAuthorization();
  manager->requestAlwaysAuthorization();  // still undetermined: asked again, answered once more
  EXPECT_TRUE(delegate->statuses.empty()) << "the answer never comes inside the request";
  // 1.9 and then 0.1 seconds bracket the answer, proving that it comes at 2.0 and not earlier.
  environment.advance(1.9);
  EXPECT_TRUE(delegate->statuses.empty());
  environment.advance(0.1);
  ASSERT_EQ(delegate->statuses.size(), 1u) << "the same answer twice is one change";
  EXPECT_EQ(delegate->statuses[0], AuthorizationStatus::denied);
  EXPECT_EQ(manager->authorizationStatus(), AuthorizationStatus::denied);

  manager->requestAlwaysAuthorization();  // decided: the user is not asked again
  environment.advance(5);
  // The two requests made while undetermined were passed to the source; the third, made after the
  // denial, was not.
  EXPECT_EQ(source->authorizationRequestCount(), 2u);
  EXPECT_EQ(delegate->statuses.size(), 1u);
}

TEST_F(LocationManagerTest, ReportsErrorsOnlyWhileRunning) {
  makeManager({AuthorizationStatus::authorizedAlways, true});
  source->failAt(kStart, {LocationErrorCode::locationUnknown, "no fix"});
  // The loop has to run before the start. Otherwise the first error would still be waiting when
  // the manager begins to run, and could be reported as well.
  environment.runUntilIdle();
  manager->startUpdatingLocation();
  source->failAt(kStart, {LocationErrorCode::network, "network down"});
  environment.runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_EQ(delegate->errors[0].code, LocationErrorCode::network);
  EXPECT_EQ(delegate->errors[0].description, "network down");
}

TEST_F(LocationManagerTest, FollowsTheDeviceSwitch) {
  makeManager({AuthorizationStatus::authorizedAlways, true});
  manager->startUpdatingLocation();
  // The fix at 2 s falls between switching off at 1 s and on at 3 s and is lost, while the one at
  // 4 s arrives. The manager is not started again in between: switching services back on is enough
  // to resume.
  source->setServicesEnabledAt(kStart.addingTimeInterval(1), false);
  source->deliverAt(kStart.addingTimeInterval(2), {fixAt(kStart.addingTimeInterval(2))});
  source->setServicesEnabledAt(kStart.addingTimeInterval(3), true);
  source->deliverAt(kStart.addingTimeInterval(4), {fixAt(kStart.addingTimeInterval(4))});
  environment.advance(1);
  EXPECT_FALSE(manager->locationServicesEnabled());
  environment.advance(3);
  EXPECT_TRUE(manager->locationServicesEnabled());
  ASSERT_EQ(delegate->deliveries.size(), 1u);
  EXPECT_EQ(delegate->deliveries[0][0].timestamp, kStart.addingTimeInterval(4));
}

TEST_F(LocationManagerTest, HoldsItsDelegateWeakly) {
  makeManager({AuthorizationStatus::authorizedAlways, true});
  manager->startUpdatingLocation();
  std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
  // This was the last strong reference the test knew of, so the expired weak pointer proves that
  // neither the manager nor the source keeps the delegate alive.
  delegate.reset();
  EXPECT_TRUE(weakDelegate.expired());
  source->deliverAt(kStart, {fixAt(kStart)});
  source->changeAuthorizationAt(kStart, AuthorizationStatus::denied);
  environment.runUntilIdle();  // nobody to tell; nothing breaks
  // The manager's own state follows the source even when there is no delegate to tell.
  EXPECT_EQ(manager->authorizationStatus(), AuthorizationStatus::denied);
}

}  // namespace
}  // namespace platform
