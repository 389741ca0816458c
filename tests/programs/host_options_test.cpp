/*
 * Gives argument lists to `parseHostOptions` and checks either the options that come out or the
 * wording of the refusal. Order matters on these command lines: `--at` belongs to the request just
 * before it, requests, answers and steps pile up in the order given, and a repeated `--device`
 * replaces the earlier one. Separate tests check the arithmetic of `pacedTurn`, which splits a run
 * into turns, and that the usage text mentions the flags.
 */
#include "programs/korvane/host_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "programs/korvane/host_session.hpp"

namespace korvane::host {
namespace {

// Parses a line that ought to be accepted. On a refusal it records a failure with the parser's
// message and returns default options, so the test goes on without reading the value of a failed
// result.
HostOptions parsed(std::vector<std::string> arguments) {
  auto result = parseHostOptions(arguments);
  if (!result.ok()) {
    ADD_FAILURE() << result.error().message;
    return {};
  }
  // Moves the options out of the result, which is not used again.
  return std::move(result).value();
}

TEST(HostOptionsTest, AcceptedCommandLines) {
  const HostOptions defaults;
  // An empty command line has to equal default-constructed options, so the defaults live in
  // `HostOptions` and the parser adds none of its own.
  EXPECT_EQ(parsed({}), defaults);

  const HostOptions full = parsed({"--device",
                                   "tablet",
                                   "--data-dir",
                                   "/tmp/k",
                                   "--replay",
                                   "t.gpx",
                                   "--speed",
                                   "max",
                                   "--open-url",
                                   "widget://startRecording",
                                   "--open-url",
                                   "widget://pauseRecording",
                                   "--at",
                                   "12.5",
                                   "--quick-action",
                                   "q",
                                   "--user-activity",
                                   "u",
                                   "--consent",
                                   "--answer",
                                   "Action__Save",
                                   "--answer",
                                   "Action__OK",
                                   "--run-for",
                                   "90",
                                   "--screenshots",
                                   "shots",
                                   "--deny-location",
                                   "--locale",
                                   "de_DE",
                                   "--time-zone",
                                   "Europe/Berlin"});
  EXPECT_EQ(full.device, "tablet");
  EXPECT_EQ(full.speed, std::nullopt);  // max
  // Two URLs, a quick action and a user activity share one list, which keeps their order on the
  // command line.
  ASSERT_EQ(full.requests.size(), 4u);
  // The first URL has no time, because the only `--at` on the line comes after the second one.
  EXPECT_EQ(full.requests[0], (OutsideRequest{OutsideRequest::Kind::openURL,
                                              "widget://startRecording", std::nullopt}));
  EXPECT_EQ(full.requests[1].at, 12.5);  // --at belongs to the request before it
  EXPECT_EQ(full.requests[2].kind, OutsideRequest::Kind::quickAction);
  EXPECT_EQ(full.requests[3].kind, OutsideRequest::Kind::userActivity);
  // Answers are kept in the order given.
  EXPECT_EQ(full.answers, (std::vector<std::string>{"Action__Save", "Action__OK"}));
  EXPECT_EQ(full.runFor, 90.0);
  EXPECT_TRUE(full.consent);
  EXPECT_TRUE(full.denyLocation);
  EXPECT_EQ(parsed({"--speed", "2.5"}).speed, 2.5);
  // A start position may have a fraction; without the flag it is 0, as the next line checks.
  EXPECT_EQ(parsed({"--replay-from", "120.5"}).replayFrom, 120.5);
  EXPECT_EQ(parsed({}).replayFrom, 0);
  EXPECT_EQ(parsed({"--system-version", "13.4"}).systemVersion, "13.4");
  EXPECT_TRUE(parsed({"--list-app-shortcuts"}).listAppShortcuts);
  EXPECT_EQ(
      parsed({"--app-intent", "StartRideIntent", "--at", "3"}).requests,
      (std::vector<OutsideRequest>{{OutsideRequest::Kind::appIntent, "StartRideIntent", 3.0}}));
  EXPECT_TRUE(parsed({"--help"}).help);
  EXPECT_TRUE(parsed({"-h"}).help);
  EXPECT_EQ(parsed({"--device", "phone", "--device", "tablet"}).device, "tablet");  // last wins
  // Unlike `--device`, a repeated `--step` adds to the list instead of replacing what came before.
  EXPECT_EQ(parsed({"--step", "0:consent", "--step", "2:tab:1"}).steps.size(), 2u);
  // Both mail flags are given together because `--mail-from` without an outbox is refused, as a
  // row in the next test shows.
  const HostOptions mail = parsed({"--mail-outbox", "out", "--mail-from", "rider@example.org"});
  EXPECT_EQ(mail.mailOutbox, std::filesystem::path("out"));
  EXPECT_EQ(mail.mailFrom, "rider@example.org");
}

TEST(HostOptionsTest, RefusedCommandLinesNameTheProblem) {
  struct Row {
    std::vector<std::string> arguments;
    // Text the error message has to contain. It is only a part of the message, so the rest can be
    // reworded freely.
    const char* mentions;
  };
  // Times share one range, 0 to 1e12 seconds, so 1e13, 2e12 and 9007199254740993 are all too
  // large, whichever flag or step carries them. In the row with two `--at` flags the first has
  // already given the request its time, so the second has no request left to follow. Each row
  // breaks one rule, and the rest of its line is valid.
  const Row rows[] = {
      {{"--bogus"}, "--bogus"},                                        // unknown flag
      {{"--device", "watch"}, "watch"},                                // unknown device
      {{"--device"}, "--device needs a value"},                        // missing value
      {{"--speed", "0"}, "--speed"},                                   // not positive
      {{"--speed", "fast"}, "fast"},                                   // not a number
      {{"--speed", "nan"}, "nan"},                                     // not finite
      {{"--run-for", "-1"}, "--run-for"},                              // negative
      {{"--run-for", "10s"}, "10s"},                                   // trailing text
      {{"--run-for", "1e13"}, "--run-for takes seconds (0 to 1e12)"},  // past app time
      {{"--replay-from", "-3"}, "--replay-from takes seconds"},        // before the track
      {{"--open-url", "x", "--at", "9007199254740993"}, "--at takes seconds"},
      {{"--step", "2e12:consent"}, "a step's time is seconds (0 to 1e12)"},
      {{"--at", "5"}, "--at must follow"},                                  // no request before it
      {{"--open-url", "x", "--at", "1", "--at", "2"}, "--at must follow"},  // twice
      {{"--replay", ""}, "--replay needs a value"},                         // empty path
      {{"--time-zone", "Mars/Olympus"}, "unknown time zone 'Mars/Olympus'"},          // not in ICU
      {{"--locale", "xx_YY"}, "unknown locale 'xx_YY'"},                              // not in ICU
      {{"--system-version", "13.x"}, "not '13.x'"},                                   // not N.M
      {{"--app-intent", ""}, "--app-intent needs a value"},                           // empty name
      {{"--mail-outbox", ""}, "--mail-outbox needs a value"},                         // empty path
      {{"--mail-outbox", "o", "--mail-from", "Rider <r@x.org>"}, "not 'Rider"},       // not bare
      {{"--mail-outbox", "o", "--mail-from", "r@x.org\r\nBcc: y@z"}, "--mail-from"},  // header
      {{"--mail-outbox", "o", "--mail-from", "nobody"}, "not 'nobody'"},              // no domain
      {{"--mail-from", "r@x.org"}, "--mail-outbox, which is missing"},                // no outbox
      {{"--device=tablet"}, "unknown flag '--device=tablet'"},            // values come separately
      {{"--step"}, "--step needs a value"},                               // missing step
      {{"--step", "1:nope"}, "--step 1:nope: unknown step kind 'nope'"},  // the step's words
      {{"--run-for", "1", "--consent", "--at"}, "--at needs a value"},    // missing at the end
  };
  for (const Row& row : rows) {
    auto result = parseHostOptions(row.arguments);
    // Stops here if the line was accepted, since there would be no error to read below.
    ASSERT_FALSE(result.ok()) << row.mentions;
    EXPECT_NE(result.error().message.find(row.mentions), std::string::npos)
        << result.error().message;
  }
}

TEST(HostPaceTest, ARunKeepsItsSpeedWhileItsEndIsOpen) {
  struct Row {
    double speed;
    // Limits the last turn: with 0.5 seconds left at speed 100 the turn covers 0.5 app seconds and
    // takes 0.5 / 100 = 0.005 real ones.
    double room;  // app seconds left; infinite while the end is open
    double appSeconds;
    double realSeconds;
  };
  // Infinity is never the smallest limit, so an open end needs no case of its own.
  const double open = std::numeric_limits<double>::infinity();
  // The rows follow one rule: app time is the smallest of speed * 0.02, one second and the room
  // left, and real time is app time divided by speed. At speed 20 that is 0.4 in 0.02. At speed
  // 100 it would be 2, is held to 1, and takes 1 / 100 = 0.01, so the speed is kept by shortening
  // the wait.
  const Row rows[] = {
      {1, open, 0.02, 0.02},  // a real tick
      {20, open, 0.4, 0.02},
      {100, open, 1, 0.01},  // a second of app time at most, in a hundredth of real time
      {1000, open, 1, 0.001},
      {100, 0.5, 0.5, 0.005},  // the last turn before the end
      {4, 10, 0.08, 0.02},
  };
  for (const Row& row : rows) {
    const PacedTurn turn = pacedTurn(row.speed, row.room);
    // `EXPECT_DOUBLE_EQ` allows a few units in the last place, since products such as 20 * 0.02
    // need not be exact in binary.
    EXPECT_DOUBLE_EQ(turn.appSeconds, row.appSeconds) << row.speed << " " << row.room;
    EXPECT_DOUBLE_EQ(turn.realSeconds, row.realSeconds) << row.speed << " " << row.room;
  }
}

TEST(HostOptionsTest, HelpDocumentsEveryFlag) {
  const std::string text = usageText();
  // The list is written out by hand, so a new flag is checked against the usage text only once it
  // is added here.
  for (const char* flag : {"--device",
                           "--data-dir",
                           "--locale",
                           "--time-zone",
                           "--replay",
                           "--speed",
                           "--deny-location",
                           "--open-url",
                           "--quick-action",
                           "--user-activity",
                           "--at",
                           "--consent",
                           "--answer",
                           "--run-for",
                           "--screenshots",
                           "--system-version",
                           "--app-intent",
                           "--list-app-shortcuts",
                           "--mail-outbox",
                           "--mail-from",
                           "--replay-from",
                           "--help"}) {
    EXPECT_NE(text.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace korvane::host
