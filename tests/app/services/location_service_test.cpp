/*
 * Drives a LocationService through a scripted location source on a clock that the tests move
 * forward, and checks what it publishes. A fix goes from the source through the manager and the
 * service's tracker to two observers, one for the signal status and one for the points; each
 * published status is collected as text in `statuses`. A test calls build() first, then starts the
 * tracker, then delivers fixes. The five-second timer that reports a lost signal is checked by
 * advancing the clock.
 */
#include "app/services/location_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tests/support/scripted_location.hpp"

namespace korvane {
namespace {

using platform::AuthorizationStatus;
using trellium::GPSLocationAccuracyLevel;
using Level = GPSLocationAccuracyLevel;

constexpr platform::Date kStart{700000000};

// With the default accuracies a fix is published as "good(5, 1)", the status most expectations
// here look for.
platform::Location fixAt(platform::Date time, double horizontal = 4, double vertical = 40) {
  platform::Location location;
  location.timestamp = time;
  location.coordinate = {48.1, 11.5};
  location.horizontalAccuracy = horizontal;
  location.verticalAccuracy = vertical;
  location.speed = 10;
  location.course = 90;
  return location;
}

class LocationServiceTest : public ::testing::Test {
 protected:
  // May run several times in one test, as the table loops do: it replaces the source, the manager,
  // the service and the subscription. It leaves `statuses` alone, so a loop has to clear that
  // itself.
  void build(AuthorizationStatus status = AuthorizationStatus::authorizedAlways,
             bool servicesEnabled = true) {
    std::tie(source, manager) =
        testing_support::scriptedLocation(environment.runLoop(), {status, servicesEnabled});
    service = LocationService::create(log, nullptr, manager, notifications, environment.runLoop());
    signalSubscription = service->signalObserver()->subscribe(
        [this](const GPSSignalStatus& status) { statuses.push_back(status.description()); });
  }
  /// A fix delivered now through the manager and the tracker.
  void deliver(double horizontal = 4, double vertical = 40) {
    // The fix carries the delivery time as its timestamp. Two calls without an advance() between
    // them would send the same timestamp twice, and a repeated fix is dropped.
    source->deliverAt(environment.now(), {fixAt(environment.now(), horizontal, vertical)});
    environment.runUntilIdle();
  }

  // Declared first so that it is destroyed last: the source and the service are both built on its
  // run loop.
  platform::testing::TaskEnvironment environment{kStart};
  platform::NotificationCenter notifications;
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> log =
      std::make_shared<korvane::testing_support::RecordingLogWriter>();
  platform::Subscription signalSubscription;
  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<LocationService> service;
  std::vector<std::string> statuses;
};

TEST_F(LocationServiceTest, StartsWithEmptyStreams) {
  build();
  // No value at all, which differs from a published "bad".
  EXPECT_FALSE(service->signalObserver()->value().has_value());
  EXPECT_FALSE(service->locationObserver()->value().has_value());
}

// The status each fix publishes.
TEST_F(LocationServiceTest, EachFixPublishesTheStatusOfItsAccuracies) {
  struct Row {
    double horizontal;
    double vertical;
    std::string status;
    const char* why;
  };
  // The numbers in "good(h, v)" are the levels of the horizontal and the vertical accuracy. 4 m
  // gives level 5, 40 m and 65 m give level 1, and 100 m gives level 0.
  const Row rows[] = {
      {70, 3, "bad", "70 m: no usable fix, a good vertical accuracy does not rescue it"},
      {4, 40, "good(5, 1)", "4 m and 40 m"},
      {65, 100, "good(1, 0)", "a missing vertical level does not spoil the horizontal one"},
      {-1, -1, "good(5, 5)", "invalid (negative) accuracies count as level five"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "bad", "undefined horizontal accuracy"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    statuses.clear();
    build();
    service->vozudor().start();
    deliver(row.horizontal, row.vertical);
    EXPECT_EQ(statuses, std::vector<std::string>{row.status});
  }
}

TEST_F(LocationServiceTest, PublishesTheStatusBeforeThePoint) {
  build();
  service->vozudor().start();
  // The callback reads the current status at the moment a point arrives. Were the point published
  // first, the second entry would still say "good(5, 1) at 70.000000".
  std::vector<std::string> seenWithPoint;
  const platform::Subscription points =
      service->locationObserver()->subscribe([&](const LocationPointObservingValue& value) {
        // ASSERT leaves only this lambda on failure, not the test.
        ASSERT_FALSE(value.isDisabledLocationUpdates());
        seenWithPoint.push_back(service->signalObserver()->value()->description() + " at " +
                                std::to_string(value.locationPoint()->horizontalAccuracy()));
      });
  deliver(4, 40);
  // Gives the second fix a newer timestamp, so it is not taken for a repeat, and stays below the
  // five seconds of the timer.
  environment.advance(1);
  deliver(70, 3);
  EXPECT_EQ(seenWithPoint,
            (std::vector<std::string>{"good(5, 1) at 4.000000", "bad at 70.000000"}));
}

TEST_F(LocationServiceTest, PublishesBadExactlyOnceFiveSecondsAfterTheLastFix) {
  build();
  service->vozudor().start();
  deliver();
  // The fix at 0 s arms the timer. At 4.999 s nothing has been added yet; at 5 s "bad" follows.
  environment.advance(4.999);
  EXPECT_EQ(statuses, (std::vector<std::string>{"good(5, 1)"}));
  environment.advance(0.001);
  EXPECT_EQ(statuses, (std::vector<std::string>{"good(5, 1)", "bad"}));
  environment.advance(60);
  EXPECT_EQ(statuses.size(), 2u) << "one-shot";

  deliver();  // a fix after that publishes its status again and rearms the timer
  EXPECT_EQ(statuses.back(), "good(5, 1)");
  // Three statuses are there before the loop: good, bad, good. The five rounds span 20 s, but each
  // fix comes 4 s after the one before and moves the deadline, so five more good ones make eight.
  for (int i = 0; i < 5; ++i) {
    environment.advance(4);
    deliver();
  }
  EXPECT_EQ(statuses.size(), 8u) << "fixes within five seconds of each other: no bad between";
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "bad"), 1);
  environment.advance(5);
  EXPECT_EQ(statuses.back(), "bad");
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "bad"), 2);
}

// The first fix arms the timer for 5 s. The repeat arrives at 3 s with the old timestamp; had it
// rearmed the timer, "bad" would come at 8 s, and had it been published, a second "good(5, 1)"
// would stand in the list.
TEST_F(LocationServiceTest, ADroppedRepeatedFixNeitherPublishesNorRearmsTheTimer) {
  build();
  service->vozudor().start();
  const platform::Date first = environment.now();
  deliver();
  environment.advance(3);
  source->deliverAt(environment.now(), {fixAt(first)});  // the platform repeats the old fix
  environment.advance(2);
  EXPECT_EQ(statuses, (std::vector<std::string>{"good(5, 1)", "bad"}));
}

TEST_F(LocationServiceTest, ActivationRepublishesFromTheBufferOrReportsDisabled) {
  struct Row {
    AuthorizationStatus status;
    bool servicesEnabled;
    bool withFix;
    std::string published;
    const char* why;
  };
  const Row rows[] = {
      {AuthorizationStatus::authorizedAlways, false, false, "disabled", "services switched off"},
      {AuthorizationStatus::denied, true, false, "disabled", "not authorised"},
      {AuthorizationStatus::notDetermined, true, false, "disabled", "never asked"},
      {AuthorizationStatus::authorizedWhenInUse, true, false, "bad", "on, but no fix yet"},
      {AuthorizationStatus::authorizedAlways, true, true, "good(5, 1)", "from the newest point"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    build(row.status, row.servicesEnabled);
    service->vozudor().start();
    if (row.withFix) deliver();
    // Drops what the fix itself published, so that what is left comes from the activation.
    statuses.clear();
    notifications.post(platform::ApplicationNotifications::didBecomeActive);
    EXPECT_EQ(statuses, std::vector<std::string>{row.published});
    // The one pending task is the timer armed by the fix. Rows without a fix have none, even when
    // "bad" is reported.
    EXPECT_EQ(environment.runLoop().pendingCount(), row.withFix ? 1u : 0u)
        << "activation neither starts nor stops the timer";
  }
}

TEST_F(LocationServiceTest, LogsLocationErrorsAndIgnoresAccessChanges) {
  build(AuthorizationStatus::notDetermined);
  // Starting while access is undetermined makes the manager ask; this is the answer it gets.
  source->answerAuthorizationRequests(AuthorizationStatus::denied);
  service->vozudor().start();
  environment.runUntilIdle();
  EXPECT_TRUE(statuses.empty()) << "a refusal shows up only at the next activation";

  manager->sourceDidChangeAuthorization(AuthorizationStatus::authorizedAlways);
  service->vozudor().start();
  source->failAt(environment.now(), {platform::LocationErrorCode::locationUnknown, "no fix"});
  environment.runUntilIdle();
  // A single line also shows that neither the refusal nor the later grant was logged.
  ASSERT_EQ(log->lines().size(), 1u);
  EXPECT_EQ(log->lines()[0].priority, LogPriority::error);
  EXPECT_EQ(log->lines()[0].message, "SmartLocationVozudor didFailWith no fix");
  EXPECT_EQ(log->lines()[0].function, "didFailWith(error:)");
  EXPECT_TRUE(statuses.empty());
}

TEST_F(LocationServiceTest, LeavesNothingBehindWhenItGoes) {
  build();
  service->vozudor().start();
  deliver();
  std::weak_ptr<LocationService> weakService = service;
  service.reset();
  // The fixture still holds signalSubscription here, so that does not keep the service alive
  // either.
  EXPECT_TRUE(weakService.expired()) << "neither the timer nor the observer keeps it alive";
  EXPECT_EQ(environment.runLoop().pendingCount(), 0u) << "its timer is invalidated";
  notifications.post(platform::ApplicationNotifications::didBecomeActive);
  // Passes the deadline of the timer that the fix armed. A live timer or activation observer would
  // have added a status.
  environment.advance(10);
  EXPECT_EQ(statuses, (std::vector<std::string>{"good(5, 1)"}));
}

}  // namespace
}  // namespace korvane
