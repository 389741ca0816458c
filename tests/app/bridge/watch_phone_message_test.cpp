// The phone's message to the watch: its JSON against a golden document (parsed, not bytes), the
// watch side's strict reading, and the display texts of a fix and of a route.

#include "app/bridge/watch_phone_message.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/foundation/locale.hpp"
#include "platform/localization/localization.hpp"
#include "platform/watch/watch_frame.hpp"
#include "tests/app/bridge/shared/bridge_test_support.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {
namespace {

namespace json = platform::json;

// Being a raw string, the \" and \n in the coordinate reach the JSON parser as escapes and become
// a quote and a line break there. The times agree with each other: 3723 s is 1h2m3s, and less 2m
// stopped it leaves 3603 s, or 1h3s.
constexpr const char* kGoldenPhoneMessage = R"({
  "context":{"routeState":1,"isEnoughData":true,"canSaveRoute":true,"isOnboardingShowed":true,
             "isPrivacyPolicyConsent":true},
  "location":{"heading":"NE","speed":"27","speedUnit":"km/h","altitude":"123.4m",
              "coordinate":"50°27'1\"N\n30°31'26\"E"},
  "route":{"allTime":"1h2m3s","allTimeValue":3723.0,"travelledTime":"1h3s","stoppedTime":"2m",
           "maxSpeed":"88km/h","averageSpeed":"45km/h","distance":"23.4km"},
  "widgetStatistics":{"rides":12,"timeSummary":45296.5,
                      "distance":{"formatted":"123.4","units":"km"}}})";

// Holds the same values as kGoldenPhoneMessage, filled in by position, so a change to either has
// to be made in both. Both optional members, location and route, are set here, and tests that need
// them absent reset them.
PhoneCommunicationMessage goldenMessage() {
  PhoneCommunicationMessage message;
  message.context = {RouteManagerState::recording, true, true, true, true};
  message.location = LocationPointInfo{"NE", "27", "km/h", "123.4m", "50°27'1\"N\n30°31'26\"E"};
  message.route = RouteInfo{"1h2m3s", 3723, "1h3s", "2m", "88km/h", "45km/h", "23.4km"};
  message.widgetStatistics = {12, 45296.5, {"123.4", "km"}};
  return message;
}

/// Sets the current locale for one test and puts the default back.
class CurrentLocale {
 public:
  // Use it as a named local: a temporary would be destroyed at the end of its statement and take
  // the override with it. Instances must not be nested, because the destructor clears the override
  // and does not bring back an earlier one.
  explicit CurrentLocale(const std::string& identifier) {
    platform::Locale::setCurrentOverride(identifier);
  }
  ~CurrentLocale() { platform::Locale::setCurrentOverride(std::nullopt); }
};

TEST(WatchPhoneMessageTest, WritesTheGoldenDocumentAndTheLinkTakesItUnchanged) {
  const json::Json golden = json::parse(kGoldenPhoneMessage);
  const PhoneCommunicationMessage message = goldenMessage();
  EXPECT_EQ(message.toJson(), golden);
  // The kinds are checked on their own because the watch side refuses a number where it expects a
  // flag, as the strict reading test below shows.
  EXPECT_TRUE(message.toJson()["context"]["routeState"].is_number_integer());
  EXPECT_TRUE(message.toJson()["context"]["isEnoughData"].is_boolean());
  EXPECT_TRUE(message.toJson()["route"]["allTimeValue"].is_number());

  // The dictionary the link takes writes back to the same document, kinds and all.
  const auto dictionary = message.dictionary();
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(platform::watch::jsonFromDictionary(*dictionary), golden);
  EXPECT_EQ(PhoneCommunicationMessage::fromJson(golden), message);
}

// An empty optional is written as no member at all, not as null. The reader keeps the same
// distinction: a missing location is accepted, while a null one is refused.
TEST(WatchPhoneMessageTest, LeavesAbsentMembersOutAndTheWatchSideReadsStrictly) {
  PhoneCommunicationMessage message = goldenMessage();
  message.location.reset();
  message.route.reset();
  const json::Json written = message.toJson();
  EXPECT_FALSE(written.contains("location"));
  EXPECT_FALSE(written.contains("route"));
  EXPECT_EQ(PhoneCommunicationMessage::fromJson(written), message);

  // Parses the golden text anew for every call, so each document differs from a readable one by
  // exactly one change and a refusal can be put down to that change.
  const auto withChange = [](auto change) {
    json::Json document = json::parse(kGoldenPhoneMessage);
    change(document);
    return document;
  };
  // In turn: a state beyond the three known ones (0 to 2), a number for a flag, a fix without one
  // of its texts, a number given as text, null for an optional member, and a required member left
  // out.
  const json::Json refused[] = {
      withChange([](json::Json& d) { d["context"]["routeState"] = 3; }),
      withChange([](json::Json& d) { d["context"]["isEnoughData"] = 1; }),
      withChange([](json::Json& d) { d["location"].erase("speedUnit"); }),
      withChange([](json::Json& d) { d["route"]["allTimeValue"] = "3723"; }),
      withChange([](json::Json& d) { d["location"] = nullptr; }),
      withChange([](json::Json& d) { d.erase("widgetStatistics"); }),
  };
  for (const json::Json& document : refused) {
    EXPECT_THROW(PhoneCommunicationMessage::fromJson(document), json::DecodeError)
        << json::dump(document);
  }
}

TEST(WatchPhoneMessageTest, AMessageJsonCannotHoldHasNoDictionary) {
  PhoneCommunicationMessage message = goldenMessage();
  // JSON has no way to write infinity, so dictionary() reports failure with an empty optional and
  // does not throw. The route is set by goldenMessage, which makes the dereference valid.
  message.route->allTimeValue = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(message.dictionary());
}

TEST(WatchPhoneMessageTest, SpeedsRoundHalfToEvenInEveryLocale) {
  struct Row {
    double speed;
    const char* text;
  };
  // The ties show the rule: 27.5 goes up to 28 while 28.5 goes down to 28 and 26.5 down to 26,
  // each to the even neighbour. 1234.6 becomes "1235" without a grouping mark, which is where the
  // two locales below would differ.
  const Row rows[] = {{0, "0"},     {0.4, "0"},    {27.5, "28"},    {28.5, "28"},
                      {26.5, "26"}, {27.49, "27"}, {1234.6, "1235"}};
  for (const char* locale : {"en_US", "de_DE"}) {
    const CurrentLocale current(locale);
    for (const Row& row : rows) {
      EXPECT_EQ(watchSpeedText(row.speed), row.text) << locale << " " << row.speed;
    }
  }
}

TEST(WatchPhoneMessageTest, TimeTextsLoseTheirSpaces) {
  struct Row {
    const char* locale;
    double seconds;
    const char* text;
  };
  // The formatter drops zero units, so 0 s is its zero seconds, not "". A locale that joins the
  // units with a word keeps the word and loses only the spaces; French puts no-break spaces
  // between numbers and unit marks, and loses those too.
  const Row rows[] = {
      {"en_US", 3723, "1h2m3s"},
      {"en_US", 3603, "1h3s"},
      {"en_US", 120, "2m"},
      {"en_US", 0, "0s"},
      {"de_DE", 3723, "1Std.,2Min.und3Sek."},
      {"fr_FR", 3723, "1h2min3s"},
      {"es_ES", 3723, "1h2min3s"},
  };
  // The locale is set for each row and cleared at the end of each pass, so no row inherits the one
  // before it.
  for (const Row& row : rows) {
    const CurrentLocale current(row.locale);
    EXPECT_EQ(watchTimeText(row.seconds), row.text) << row.locale << " " << row.seconds;
  }
  // A time that is not a number gives an empty text, unlike zero, which reads "0s".
  EXPECT_EQ(watchTimeText(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(WatchPhoneMessageTest, AFixReadsInTheChosenUnitsWithItsHemispheres) {
  // The provider gets its own locale and a table with just the two unit names these texts use, so
  // the result does not hang on the current locale.
  const auto settings = std::make_shared<bridge_test::ChosenUnits>(trellium::Units::km);
  const trellium::UnitsProvider units(
      settings, platform::Locale("en_US"),
      platform::LocalizationTable({{"Units__SpeedKm", "km/h"}, {"Units__ElevationM", "m"}}));
  struct Row {
    platform::Coordinate2D coordinate;
    double heading;
    LocationPointInfo expected;
  };
  // Degrees are split and then cut, not rounded. For 33.868820, 0.868820 * 60 = 52.129 gives 52',
  // and 0.129 * 60 = 7.75 gives 7". The sign shows up as S or W. The speed of 7.5 m/s is 27 km/h,
  // and 123.49 m is cut to 123.4. The second heading, 68.5, reads "N/A".
  const Row rows[] = {
      {{50.450278, 30.523889}, 45, {"NE", "27", "km/h", "123.4m", "50°27'1\"N\n30°31'26\"E"}},
      {{-33.868820, -151.209296},
       68.5,
       {"N/A", "27", "km/h", "123.4m", "33°52'7\"S\n151°12'33\"W"}},
  };
  for (const Row& row : rows) {
    const trellium::LocationPoint point(trellium::PointType::moving(), 700000000, 5, 5, 7.5, 123.49,
                                        row.coordinate, row.heading);
    EXPECT_EQ(LocationPointInfo::make(point, units), row.expected) << row.expected.coordinate;
  }
}

TEST(WatchPhoneMessageTest, ARouteReadsItsTimesAndTheChosenAverage) {
  const auto units = bridge_test::makeUnits(trellium::Units::km);
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  trellium::RouteAdditionalInfo info;
  info.distance = 23456;
  // Speeds are held in metres per second, hence the division by 3.6 to get round km/h figures in
  // the texts.
  info.maxSpeed = 88.0 / 3.6;
  info.averageSpeedMoving = 45.0 / 3.6;
  const trellium::Route route(calculator, info,
                              std::make_shared<trellium::RouteTimeInfo>(0, 3723, 120), {}, 0);
  // Of 3723 s in all, 120 s were stopped, which leaves 3603 s travelled, "1h3s". With the moving
  // type the average is the stored 45 km/h, and 23456 m is cut to "23.4km".
  EXPECT_EQ(RouteInfo::make(route, *units.provider, SettingsAverageSpeedType::moving),
            (RouteInfo{"1h2m3s", 3723, "1h3s", "2m", "88km/h", "45km/h", "23.4km"}));
  // The overall average ignores the stored moving speed and is worked out from distance and total
  // time: 23456 / 3723 is about 6.30 m/s, or 22.68 km/h.
  EXPECT_EQ(RouteInfo::make(route, *units.provider, SettingsAverageSpeedType::overall).averageSpeed,
            "22km/h");  // 23456 m in 3723 s, cut toward zero

  // The distance stays at 23456 m while the time is zero, so the overall average has no time to
  // divide by. It has to come out as 0 rather than as an infinite speed.
  const trellium::Route fresh(calculator, info, std::make_shared<trellium::RouteTimeInfo>(), {}, 0);
  const RouteInfo atStart =
      RouteInfo::make(fresh, *units.provider, SettingsAverageSpeedType::overall);
  EXPECT_EQ(atStart.averageSpeed, "0km/h");
  EXPECT_EQ(atStart.allTime, "0s");
}

}  // namespace
}  // namespace korvane
