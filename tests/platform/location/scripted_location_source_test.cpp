/*
 * Plays timed location events from a scripted source to a client that logs them, on a run loop
 * with a test-controlled clock. Each test attaches the client, scripts events or makes requests,
 * advances the environment and then checks the log or the source's counters. The environment is
 * declared first in each test, so it outlives the source and the clients that refer to its loop.
 */
#include "platform/location/testing/scripted_location_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"
#include "tests/platform/location/location_test_support.hpp"

namespace platform {
namespace {

using location_tests::fixAt;
using location_tests::kStart;

/// Writes down every event with the clock time it arrived at.
struct LoggingClient final : ILocationSourceClient {
  explicit LoggingClient(RunLoop& loop) : loop(loop) {}
  RunLoop& loop;
  std::vector<std::string> log;

  void note(const std::string& what) {
    // to_string writes six decimals, so three characters keep one of them: 1.5 s becomes
    // "1.500000" and then "1.5". From 10 s on the cut would lose the decimal.
    log.push_back(std::to_string(loop.now().timeIntervalSince(kStart)).substr(0, 3) + " " + what);
  }
  void sourceDidDeliver(const std::vector<Location>& locations) override {
    note("fix " + std::to_string(locations.size()));
  }
  void sourceDidFail(const LocationError& error) override { note("error " + error.description); }
  void sourceDidChangeAuthorization(AuthorizationStatus status) override {
    note("status " + std::to_string(static_cast<int>(status)));
  }
  void sourceDidChangeServicesEnabled(bool enabled) override {
    note(enabled ? "services on" : "services off");
  }
};

TEST(ScriptedLocationSourceTest, PlaysEventsAtTheirTimesAndTiesInScriptOrder) {
  testing::TaskEnvironment environment(kStart);
  auto source = ScriptedLocationSource::create(environment.runLoop());
  auto client = std::make_shared<LoggingClient>(environment.runLoop());
  source->attach(client);

  // Scripted before the delivery yet due after it, so the log shows order by time. The services
  // change shares this date and must follow, because it was scripted later.
  source->failAt(kStart.addingTimeInterval(2), {LocationErrorCode::locationUnknown, "lost"});
  source->deliverAt(kStart.addingTimeInterval(1), {fixAt(kStart), fixAt(kStart)});
  source->setServicesEnabledAt(kStart.addingTimeInterval(2), false);
  source->changeAuthorizationAt(kStart.addingTimeInterval(-5), AuthorizationStatus::denied);
  EXPECT_TRUE(client->log.empty()) << "nothing happens inside a script call";

  environment.runUntilIdle();
  EXPECT_EQ(client->log, (std::vector<std::string>{"0.0 status 2"})) << "a past date is due now";
  // One advance passes both dates, and the log still reads 1.0 and 2.0: the clock stops at each
  // event instead of jumping to 3.
  environment.advance(3);
  EXPECT_EQ(client->log, (std::vector<std::string>{"0.0 status 2", "1.0 fix 2", "2.0 error lost",
                                                   "2.0 services off"}));
}

TEST(ScriptedLocationSourceTest, AnswersRequestsAfterTheScriptedDelayAndCountsCalls) {
  testing::TaskEnvironment environment(kStart);
  auto source = ScriptedLocationSource::create(environment.runLoop());
  auto client = std::make_shared<LoggingClient>(environment.runLoop());
  source->attach(client);

  source->requestAlwaysAuthorization();  // no answer scripted: the user never answers
  // Applies to requests made after it. The second request, made at 0 s, is answered at 1.5 s; the
  // first stays unanswered but is still counted.
  source->answerAuthorizationRequests(AuthorizationStatus::authorizedWhenInUse, 1.5);
  source->requestAlwaysAuthorization();
  source->startUpdates();
  source->stopUpdates();
  environment.advance(10);
  EXPECT_EQ(client->log, (std::vector<std::string>{"1.5 status 4"}));
  EXPECT_EQ(source->authorizationRequestCount(), 2u);
  EXPECT_EQ(source->startCount(), 1u);
  EXPECT_EQ(source->stopCount(), 1u);
  EXPECT_FALSE(source->isRunning());
}

TEST(ScriptedLocationSourceTest, DropsEventsOnceTheSourceOrItsClientIsGone) {
  testing::TaskEnvironment environment(kStart);
  auto client = std::make_shared<LoggingClient>(environment.runLoop());
  auto source = ScriptedLocationSource::create(environment.runLoop());
  source->attach(client);
  source->deliverAt(kStart.addingTimeInterval(1), {fixAt(kStart)});
  // Releases the source while its event is pending. If the pending event kept the source alive,
  // the client would log a fix at 1 s.
  source.reset();
  environment.advance(2);
  EXPECT_TRUE(client->log.empty());

  auto second = ScriptedLocationSource::create(environment.runLoop());
  auto shortLived = std::make_shared<LoggingClient>(environment.runLoop());
  second->attach(shortLived);
  // Counted from the current time, because the clock already stands at 2 s and kStart plus 1 would
  // be due at once.
  second->deliverAt(environment.now().addingTimeInterval(1), {fixAt(kStart)});
  shortLived.reset();
  environment.advance(2);  // the client is gone: nothing to call (the sanitizers watch this)
}

}  // namespace
}  // namespace platform
