// The watch session service over a scripted link and a recorder that follows the state rules:
// what the messages say, the commands held back until launch has finished, the commands checked
// against the recorder's state, the answers to commands that want one, and what a live message
// that fails leaves behind.

#include "app/bridge/watch_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/analytics_logger.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "tests/app/bridge/bridge_test_trips.hpp"
#include "tests/app/bridge/scripted_watch_session.hpp"
#include "tests/support/app/fake_route_recorder.hpp"
#include "tests/support/app/fake_saved_routes_service.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tests/support/scripted_location.hpp"

namespace korvane {
namespace {

namespace json = platform::json;
namespace pw = platform::watch;
using bridge_test::ScriptedWatchSession;

// Real settings, storage, analytics logger and location service surround the watch session, while
// the recorder, the saved trips and the link are scripted. Tests put commands in through the
// service's callbacks or handle(), and read the effects from the recorder's calls, the link's
// calls, the log and the analytics events.
class WatchSessionTest : public ::testing::Test {
 protected:
  WatchSessionTest() {
    // Fixes the unit so that the expected texts, such as "km" in the statistics, do not depend on
    // a default.
    settings->setSpeedUnitType(trellium::Units::km);
    service = WatchSession::create(
        {settings, std::make_shared<trellium::UnitsProvider>(settings, platform::Locale("en_US")),
         routes, recorder, location, analytics, log},
        link, environment.runLoop());
    // Each line gives the command, whether it was carried out, and the state afterwards, for
    // example "startRoute done 1". The states are 0 for ready, 1 for recording and 2 for
    // suspended.
    service->setCommandObserver(
        [this](const WatchCommunicatonMessage& command, bool carriedOut, RouteManagerState state) {
          commands.push_back(std::string(command.name()) + (carriedOut ? " done " : " ignored ") +
                             std::to_string(rawValue(state)));
        });
    service->activate();
    // Activation leaves a call without a JSON body, which takeSends() could not parse, so the
    // record has to start empty.
    link->calls.clear();
  }

  /// The sends since the last call, as "kind routeState" lines.
  std::vector<std::string> takeSends() {
    std::vector<std::string> sends;
    for (const std::string& call : link->calls) {
      // The kind ends at the first space and the rest is the body: a live message whose context
      // has routeState 1 becomes "message 1". Later spaces belong to the JSON.
      const std::size_t space = call.find(' ');
      const json::Json body = json::parse(call.substr(space + 1));
      sends.push_back(call.substr(0, space) + " " +
                      std::to_string(body["context"]["routeState"].get<int>()));
    }
    // Emptying the record is part of the contract: a second call reports just what was sent in
    // between.
    link->calls.clear();
    return sends;
  }
  /// The last message sent, as JSON.
  json::Json lastSent() const {
    // Needs at least one recorded call, since back() on an empty list is undefined.
    const std::string& call = link->calls.back();
    return json::parse(call.substr(call.find(' ') + 1));
  }
  std::vector<std::string> analyticsEvents() const {
    std::vector<std::string> names;
    for (const auto& event : analyticsService->events()) names.push_back(event.name);
    return names;
  }
  void publishFix(double latitude) {
    // Notifies the location service's observers directly, so the fix reaches the watch session at
    // once, without the scripted location source or the run loop.
    location->locationObserver()->notify(
        trellium::LocationPointObservingValue::point(std::make_shared<trellium::LocationPoint>(
            trellium::PointType::moving(), 700000000, 3, 5, 10, 100,
            platform::Coordinate2D{latitude, 11.0}, 90)));
  }

  // Members are built from top to bottom and the later initializers use the earlier ones, so the
  // order matters. The environment comes first because the location service and the watch session
  // need its run loop, and so it is also the last to go.
  platform::testing::TaskEnvironment environment;
  // Gives each test its own settings file, so a consent or unit stored by one test is not seen by
  // the next.
  platform::files::ScratchDirectory folder{"watch-session"};
  std::shared_ptr<DefaultsStorage> defaults = std::make_shared<DefaultsStorage>(
      std::make_shared<platform::UserDefaults>(folder.path() / "standard.json"));
  std::shared_ptr<platform::RecordingAnalyticsService> analyticsService =
      std::make_shared<platform::RecordingAnalyticsService>();
  std::shared_ptr<AnalyticsLogger> analytics =
      std::make_shared<AnalyticsLogger>(defaults, analyticsService);
  std::shared_ptr<testing_support::RecordingLogWriter> log =
      std::make_shared<testing_support::RecordingLogWriter>();
  std::shared_ptr<AppUserSettings> settings =
      std::make_shared<AppUserSettings>(defaults, analytics, log, platform::Locale("en_US"));
  std::shared_ptr<testing_support::FakeSavedRoutesService> routes =
      std::make_shared<testing_support::FakeSavedRoutesService>();
  std::shared_ptr<testing_support::FakeRouteRecorder> recorder =
      std::make_shared<testing_support::FakeRouteRecorder>();
  platform::NotificationCenter notifications;
  std::shared_ptr<LocationService> location = LocationService::create(
      log, nullptr, testing_support::scriptedLocation(environment.runLoop()).second, notifications,
      environment.runLoop());
  std::shared_ptr<ScriptedWatchSession> link = std::make_shared<ScriptedWatchSession>();
  // Stays null until the constructor body creates it, once everything it is handed exists.
  std::shared_ptr<WatchSession> service;
  std::vector<std::string> commands;
};

TEST_F(WatchSessionTest, TheMessageReadsTheRecorderTheFixAndTheSavedTrips) {
  // With nothing recorded or saved, the message still carries its context and zeroed statistics,
  // while the optional route and location stay empty.
  PhoneCommunicationMessage message = service->makeMessage();
  EXPECT_EQ(message.context, (PhoneCommunicationContext{RouteManagerState::readyToRecord, false,
                                                        true, true, false}));
  EXPECT_FALSE(message.route);
  EXPECT_FALSE(message.location);
  EXPECT_EQ(message.widgetStatistics, (WidgetStatisticsData{0, 0, {"0.0", "km"}}));

  settings->setIsPrivacyPolicyConsent(true);
  routes->list = {bridge_test::tripWithPoints(600000000, 5), bridge_test::tripWithPoints(0, 3)};
  // The limit for enough data lies between two and three points. A trip with no points at all
  // still counts as a route, so the message includes it in every round.
  const std::pair<int, bool> enough[] = {{0, false}, {2, false}, {3, true}};
  for (const auto& [points, isEnough] : enough) {
    recorder->announce(bridge_test::tripWithPoints(700000000, points),
                       RouteManagerState::suspended);
    message = service->makeMessage();
    EXPECT_EQ(message.context.isEnoughData, isEnough) << points;
    EXPECT_EQ(message.context.routeState, RouteManagerState::suspended);
    EXPECT_TRUE(message.context.isPrivacyPolicyConsent);
    EXPECT_TRUE(message.route);
  }
  // The two saved trips are counted and the one held by the recorder is not.
  EXPECT_EQ(message.widgetStatistics.rides, 2);
  EXPECT_EQ(message.widgetStatistics.timeSummary, 614);

  // A fix is remembered until updates are disabled; each one is sent.
  link->calls.clear();
  publishFix(-33.5);
  // A negative latitude puts S at the end of the first coordinate line, just before the line
  // break, which shows that this fix and not a default was sent.
  EXPECT_NE(lastSent()["location"]["coordinate"].get<std::string>().find("S\n"), std::string::npos);
  location->locationObserver()->notify(
      trellium::LocationPointObservingValue::disabledLocationUpdates());
  // One call for the fix and one for the disabling. The second tells the watch that the position
  // is gone by leaving the member out.
  EXPECT_EQ(link->calls.size(), 2u);
  EXPECT_FALSE(lastSent().contains("location"));
  EXPECT_FALSE(service->makeMessage().location);
}

TEST_F(WatchSessionTest, SendsOnEachOccasionAndQueuesWhileTheWatchIsAway) {
  // The first four occasions each give one live message. Announcing is enough by itself because
  // the service observes the recorder. The state goes from 0 to 1 with it, and once the watch is
  // out of reach the same send becomes user info.
  service->activationDidCompleted();
  recorder->announce(bridge_test::tripWithPoints(700000000, 3),
                     RouteManagerState::recording);  // sends
  service->didUpdate(recorder->route());
  service->sendCurrentState();
  link->reachable = false;
  service->sendCurrentState();
  EXPECT_EQ(takeSends(), (std::vector<std::string>{"message 0", "message 1", "message 1",
                                                   "message 1", "userInfo 1"}));
}

TEST_F(WatchSessionTest, CommandsBeforeLaunchWaitForItAndAreCarriedOutInOrder) {
  // Neither command reaches the recorder or causes a send until startHandlingMessages() is called.
  service->didReciveWithMessage({{"startRoute", "_"}});
  service->didReciveWithMessage({{"pauseRoute", "_"}});
  EXPECT_TRUE(link->calls.empty());
  // The bytes spell the object {"neededUpdate":"_"}. A request for an update changes nothing in
  // the recorder, so it does not have to wait behind the two held commands.
  service->didReciveWithData(platform::Data{'{', '"', 'n', 'e', 'e', 'd', 'e', 'd', 'U', 'p',
                                            'd', 'a', 't', 'e', '"', ':', '"', '_', '"', '}'});
  EXPECT_EQ(takeSends(), std::vector<std::string>{"message 0"});  // answered while not ready
  EXPECT_TRUE(recorder->calls.empty());

  service->startHandlingMessages();
  // The order matters here: the pause is allowed because the start before it has already moved the
  // recorder to recording. Carried out the other way round, the pause would be ignored.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"start", "pause"}));
  EXPECT_EQ(commands, (std::vector<std::string>{"startRoute done 1", "pauseRoute done 2"}));
  EXPECT_EQ(recorder->state(), RouteManagerState::suspended) << "the later pause is not lost";
  // Pausing logs no analytics event, so the start is the single one.
  EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"route_start"});
}

TEST_F(WatchSessionTest, OnlyAFewCommandsWaitForLaunch) {
  // The loop runs to kMaxWaitingCommands inclusive and so sends one command more than the queue
  // holds. The extra one is dropped with a warning.
  for (std::size_t n = 0; n <= WatchSession::kMaxWaitingCommands; ++n) {
    service->didReciveWithMessage({{"resumeRoute", "_"}});
  }
  EXPECT_TRUE(log->contains(LogPriority::warning,
                            "Dropped the watch command resumeRoute that came while the app was "
                            "starting"));
  service->startHandlingMessages();
  // The recorder is ready, so none of these resumes can be carried out, but the observer hears of
  // ignored commands too. Its count therefore equals the number that had waited.
  EXPECT_EQ(commands.size(), WatchSession::kMaxWaitingCommands);
}

TEST_F(WatchSessionTest, ACommandThatWantsAReplyIsAnsweredWithTheStateAfterIt) {
  std::vector<std::string> replies;
  // The service keeps a copy of this sender for a held command and calls it later, so the list it
  // refers to must still exist when handling starts.
  const pw::WatchReplySender reply = [&](const pw::WatchDictionary& answer) {
    replies.push_back(ScriptedWatchSession::text(answer));
  };
  const auto stateOf = [](const std::string& text) {
    return json::parse(text)["context"]["routeState"].get<int>();
  };
  // Before launch: an update is answered at once, a start once it has been carried out.
  service->didReciveWithMessage({{"neededUpdate", "_"}}, reply);
  service->didReciveWithMessage({{"startRoute", "_"}}, reply);
  // One reply so far: the update has been answered with state 0, and the start keeps its sender
  // until it is carried out.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(stateOf(replies[0]), 0);
  EXPECT_TRUE(link->calls.empty());  // the reply is the answer; nothing else is sent for it

  service->startHandlingMessages();
  ASSERT_EQ(replies.size(), 2u);
  // The reply is built after the command has run, so it reports recording and not the state in
  // which the command arrived.
  EXPECT_EQ(stateOf(replies[1]), 1);
  // A command the state does not allow is answered too, with the state that stays.
  link->calls.clear();
  service->didReciveWithMessage({{"resumeRoute", "_"}}, reply);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(stateOf(replies[2]), 1);
  // Without a reply sender, an ignored command makes the service send a message with the state.
  // Here the reply takes the place of that message.
  EXPECT_TRUE(link->calls.empty());
  // The update request is missing from the list because the observer is not told of it.
  EXPECT_EQ(commands, (std::vector<std::string>{"startRoute done 1", "resumeRoute ignored 1"}));
}

TEST_F(WatchSessionTest, ACachedCommandTheStateNoLongerAllowsIsIgnored) {
  // A command in an application context waits for launch like one in a message. When it arrives
  // the recorder is ready and a start would be allowed.
  service->didReciveWithApplicationContext({{"startRoute", "_"}});
  recorder->announce(bridge_test::tripWithPoints(700000000, 4), RouteManagerState::recording);
  // Kept to compare the pointer afterwards: the same trip must still be there, not a new one
  // started over it.
  const trellium::RoutePtr recovered = recorder->route();
  service->startHandlingMessages();
  EXPECT_EQ(recorder->route(), recovered);
  EXPECT_TRUE(recorder->calls.empty());
  // The state that counts is the one at the moment of release, 1 by now, and not the one at
  // arrival.
  EXPECT_EQ(commands, std::vector<std::string>{"startRoute ignored 1"});
}

TEST_F(WatchSessionTest, CommandsAreCheckedAgainstTheRecordersState) {
  service->startHandlingMessages();
  using Command = WatchCommunicatonMessage;
  struct Row {
    RouteManagerState state;
    Command command;
    const char* recorderCall;  // "" when the command changes nothing
    const char* event;         // the analytics event, "" for none
  };
  // Four commands against three states, so twelve rows. Starting needs a ready recorder, pausing a
  // recording one and resuming a suspended one, while stopping works from the last two. The stop
  // flag chooses between keeping and removing the trip, and with it between route_recorded and
  // route_discarded. Pausing and resuming log no event.
  const Row rows[] = {
      {RouteManagerState::readyToRecord, Command::startRoute(), "start", "route_start"},
      {RouteManagerState::recording, Command::startRoute(), "", ""},
      {RouteManagerState::suspended, Command::startRoute(), "", ""},
      {RouteManagerState::recording, Command::pauseRoute(), "pause", ""},
      {RouteManagerState::readyToRecord, Command::pauseRoute(), "", ""},
      {RouteManagerState::suspended, Command::pauseRoute(), "", ""},
      {RouteManagerState::suspended, Command::resumeRoute(), "resume", ""},
      {RouteManagerState::recording, Command::resumeRoute(), "", ""},
      {RouteManagerState::readyToRecord, Command::resumeRoute(), "", ""},
      {RouteManagerState::recording, Command::stopRoute(false), "stop(keep)", "route_recorded"},
      {RouteManagerState::suspended, Command::stopRoute(true), "stop(remove)", "route_discarded"},
      {RouteManagerState::readyToRecord, Command::stopRoute(false), "", ""},
  };
  for (const Row& row : rows) {
    // Stays null for the ready state, where the recorder holds no trip. The comparison after the
    // command then expects null as well.
    trellium::RoutePtr held;
    if (row.state != RouteManagerState::readyToRecord) {
      held = bridge_test::tripWithPoints(700000000, 4);
    }
    // Announcing the state makes the service send a message of its own. The records are therefore
    // cleared after this line and not before it, or that message would be counted as an effect of
    // the command.
    recorder->announce(held, row.state);
    recorder->calls.clear();
    link->calls.clear();
    log->clear();
    analyticsService->clearCalls();
    const std::string what =
        std::string(row.command.name()) + " in state " + std::to_string(rawValue(row.state));

    service->handle(row.command);
    // Tests the first character, so an empty text selects the branch for commands that must change
    // nothing.
    if (*row.recorderCall) {
      EXPECT_EQ(recorder->calls, std::vector<std::string>{row.recorderCall}) << what;
      EXPECT_FALSE(log->contains(LogPriority::info, "Ignored the watch command")) << what;
    } else {
      // The trip, its identifier and its points stay as they were; the watch hears the state.
      EXPECT_TRUE(recorder->calls.empty()) << what;
      // Compares pointers, so replacing the trip by an equal one would fail too.
      EXPECT_EQ(recorder->route(), held) << what;
      EXPECT_EQ(recorder->state(), row.state) << what;
      if (held) {
        EXPECT_EQ(recorder->route()->locationPointsArray().size(), 4u) << what;
      }
      EXPECT_EQ(takeSends(),
                std::vector<std::string>{"message " + std::to_string(rawValue(row.state))})
          << what;
      EXPECT_TRUE(log->contains(LogPriority::info,
                                "Ignored the watch command " + std::string(row.command.name())))
          << what;
    }
    // Checked for both branches: an ignored command must not log an event either, and its row then
    // expects an empty list.
    EXPECT_EQ(analyticsEvents(),
              *row.event ? std::vector<std::string>{row.event} : std::vector<std::string>{})
        << what;
  }
}

TEST_F(WatchSessionTest, UndecodableCommandsAreDroppedSilently) {
  // Launch is ended first because a held command would also leave no trace, and the empty records
  // below would then prove nothing about decoding.
  service->startHandlingMessages();
  link->calls.clear();
  log->clear();
  // One failure for each kind: a number where stopRoute needs a boolean, a name that is no
  // command, raw bytes as a value, and data that is not JSON. They arrive through the message,
  // context and data callbacks.
  service->didReciveWithMessage({{"stopRoute", 1}});
  service->didReciveWithMessage({{"unknown", "_"}});
  service->didReciveWithApplicationContext({{"startRoute", platform::Data{1}}});
  service->didReciveWithData(platform::Data{'n', 'o'});
  EXPECT_TRUE(link->calls.empty());
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(log->lines().empty());
}

TEST_F(WatchSessionTest, AFailedLiveMessageLeavesTheStateAsItIsNowInTheApplicationContext) {
  // The link accepts the message and records it, and its failure is handled when the run loop
  // turns. That gap is what lets the state change in between.
  link->failMessages = true;
  service->sendCurrentState();
  EXPECT_EQ(takeSends(), std::vector<std::string>{"message 0"});
  // The watch left as the message went; the recorder moves on before the failure is seen.
  link->reachable = false;
  recorder->announce(bridge_test::tripWithPoints(700000000, 3), RouteManagerState::recording);
  // The announcement sends a message too, which has to be cleared so that the final check sees
  // just what handling the failure adds.
  link->calls.clear();
  environment.runUntilIdle();
  EXPECT_TRUE(log->contains(LogPriority::error,
                            "Failed to send phone communication message due to not reachable"));
  // The context the watch reads when it wakes holds the newest state, not the failed snapshot.
  EXPECT_EQ(takeSends(), std::vector<std::string>{"context 1"});
}

TEST_F(WatchSessionTest, AContextThatCannotBeStoredIsLoggedAndNotTriedAgain) {
  struct Case {
    const char* what;
    bool paired;
    bool failContext;
    std::vector<std::string> sends;  // after the failure was handled
    bool logged;                     // the context's own failure
  };
  // The recorder stays ready throughout, so a stored context reads "context 0". The last two cases
  // both end without a stored context, and the log tells them apart: a refusal by the link is an
  // error, while an unpaired watch is not.
  const Case cases[] = {
      {"stored", true, false, {"context 0"}, false},
      {"the link refuses it", true, true, {}, true},
      // Without a paired watch the manager does not ask the link; nothing fails.
      {"no watch paired", false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link->failMessages = true;
    // The watch has to be paired at the moment of sending, or the state would be queued as user
    // info and no live message could fail. The case's own value is set after the send, as if the
    // pairing ended in between. Setting it here also undoes what the previous case left.
    link->paired = true;
    link->failContext = c.failContext;
    service->sendCurrentState();
    link->paired = c.paired;
    link->calls.clear();
    log->clear();
    // Runs the failure handler and whatever it posts until nothing is left, so a repeated attempt
    // to store the context would show up in the checks below.
    environment.runUntilIdle();
    EXPECT_EQ(takeSends(), c.sends);
    EXPECT_TRUE(log->contains(LogPriority::error,
                              "Failed to send phone communication message due to not reachable"));
    // Compared in both directions: the second error must appear when the link refuses the context
    // and must be absent in the other cases, while the message's own failure is logged in all
    // three.
    EXPECT_EQ(log->contains(LogPriority::error,
                            "Failed to update applicationContext due to the context store is full"),
              c.logged);
  }
}

}  // namespace
}  // namespace korvane
