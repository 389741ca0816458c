#include "tracking/formatter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/regular_expression.hpp"
#include "platform/foundation/time_zone.hpp"
#include "platform/localization/localization.hpp"
#include "tracking/location_point_calculator.hpp"

namespace trellium {
namespace {

using platform::Utf16Range;

// Pins the current locale (the duration formatters follow it) for one test.
class PinnedLocale {
 public:
  explicit PinnedLocale(const char* locale, const char* timeZone = "UTC") {
    platform::Locale::setCurrentOverride(locale);
    platform::TimeZone::setCurrentOverride(timeZone);
  }
  ~PinnedLocale() {
    platform::Locale::setCurrentOverride(std::nullopt);
    platform::TimeZone::setCurrentOverride(std::nullopt);
  }
};

TEST(FormatterTest, TimeSummaryPairsPaddedNumbersWithUnitLetters) {
  PinnedLocale pinned("en_US");
  struct Case {
    Formatter::Hours hours;
    const char* separator;
    double seconds;
    std::string expected;
  };
  constexpr auto always = Formatter::Hours::always;
  constexpr auto fromAnHour = Formatter::Hours::fromAnHour;
  const Case cases[] = {
      {always, "", 3723, "1h02m03s"},
      {fromAnHour, "", 3723, "1h02m03s"},  // an hour or more always shows hours
      {fromAnHour, "", 125, "2m05s"},      // two pairs below an hour
      {always, "", 125, "0h02m05s"},       // hours shown as zero
      {fromAnHour, "", 3600, "1h00m00s"},  // exactly an hour shows hours
      {fromAnHour, "", 3599.9, "59m59s"},  // the rest below a second is cut
      {always, " ", 3723, "1h 02m 03s"},   // the separator goes between pairs
      {fromAnHour, "", 0, "0m00s"},
      {always, "", std::nan(""), ""},  // no formatter text: empty
      {always, "", std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatter::timeSummary(c.hours, c.separator, c.seconds), c.expected)
        << c.seconds << " s, hours " << (c.hours == always ? "always" : "from an hour");
  }
}

// Each number takes the unit word that stands by it in the abbreviated text, whatever else the
// locale writes between units: the German "und" once became the seconds' unit ("0Std05Min00und").
TEST(FormatterTest, TimeSummaryPairsEachNumberWithItsOwnUnitInEveryLocale) {
  struct Case {
    const char* locale;
    double seconds;
    std::string expected;
  };
  const Case cases[] = {
      {"en_US", 300, "0h05m00s"},
      {"de_DE", 300, "0Std05Min00Sek"},  // "0 Std., 05 Min. und 00 Sek."
      {"de_DE", 3723, "1Std02Min03Sek"},
      {"fr_FR", 300, "0h05min00s"},
      {"es_ES", 300, "0h05min00s"},
      {"pl_PL", 300, "0h05min00s"},  // "0 h, 05 min i 00 s"
      {"hu_HU", 300, "0ó05p00mp"},   // "0 ó, 05 p és 00 mp"
      {"ja_JP", 3723, "1h02m03s"},
      {"fi_FI", 3723, "1t02min03s"},  // the positional style writes "1.02.03"
      {"ar_EG", 300, "٠س٠٥د٠٠ث"},  // "٠ س و٠٥ د و٠٠ ث": "و" (and) clings to the number
      {"fa_IR", 3723, "۱h۰۲m۰۳s"},
      {"bn_BD", 300, "০ঘঃ০৫মিঃ০০সেঃ"},  // the vowel signs are marks, part of the word
      {"mr_IN", 300, "०ता०५मि००से"},
  };
  for (const Case& c : cases) {
    PinnedLocale pinned(c.locale);
    EXPECT_EQ(Formatter::timeSummary(Formatter::Hours::always, "", c.seconds), c.expected)
        << c.locale << ", " << c.seconds << " s";
  }
}

TEST(FormatterTest, SharedDurationFormatters) {
  PinnedLocale pinned("en_US");
  EXPECT_EQ(Formatter::hoursMinutesSecondsFormatter().string(3723), "1h 2m 3s");
  EXPECT_EQ(Formatter::localizedPaddedFormatter().zeroFormattingBehavior(),
            platform::DurationFormatter::ZeroFormattingBehavior::pad);

  using Style = platform::DurationFormatter::UnitsStyle;
  const platform::TimeZone utc("UTC");
  EXPECT_EQ(Formatter::localizedStyle(platform::Calendar(platform::Locale("ja_JP"), utc)),
            Style::short_);
  EXPECT_EQ(Formatter::localizedStyle(platform::Calendar(platform::Locale("en_US"), utc)),
            Style::abbreviated);
  EXPECT_EQ(Formatter::localizedStyle(std::nullopt), Style::abbreviated);
}

TEST(FormatterTest, TheLocalizedPaddedFormatterTakesTheShortStyleInJapanese) {
  using Style = platform::DurationFormatter::UnitsStyle;
  PinnedLocale pinned("ja_JP");
  const auto japanese = Formatter::makeLocalizedPaddedFormatter(platform::Calendar::current());
  EXPECT_EQ(japanese->unitsStyle(), Style::short_);
  EXPECT_EQ(japanese->string(3723), "1 時間 02 分 03 秒");
  const auto english = Formatter::makeLocalizedPaddedFormatter(
      platform::Calendar(platform::Locale("en_US"), platform::TimeZone("UTC")));
  EXPECT_EQ(english->string(3723), "1h 02m 03s");
  // The shared one is made with a calendar, the current one: it follows a change of locale.
  auto& shared = Formatter::localizedPaddedFormatter();
  ASSERT_TRUE(shared.calendar().has_value());
  EXPECT_EQ(shared.calendar()->locale(), platform::Locale("ja_JP"));
  PinnedLocale german("de_DE");
  auto& again = Formatter::localizedPaddedFormatter();
  again.setAllowedUnits(platform::DurationFormatter::kHoursMinutesSeconds);
  EXPECT_EQ(again.string(3723), "1 Std., 02 Min. und 03 Sek.");
}

TEST(FormatterTest, NumberRangesAreRunsOfDigitsPlusAndMinus) {
  struct Case {
    std::string text;
    std::vector<Utf16Range> expected;
  };
  const Case cases[] = {
      {"km/h", {}},  // nothing to find
      {"", {}},
      {"-12.5km", {{0, 3}, {4, 1}}},  // the point is not part of a run
      {"+3 -", {{0, 2}, {3, 1}}},
      {"\xF0\x9F\x9A\x97"
       "12 km",
       {{2, 2}}},  // an emoji counts two UTF-16 units
      {"1,234.5 mi", {{0, 1}, {2, 3}, {6, 1}}},
      // Every script's decimal digits are numbers: Egyptian Arabic, Persian (with its minus
      // sign after a direction mark), Bengali, Devanagari.
      {"\u0661\u066c\u0662\u0663\u0664\u066b\u0665 \u0643\u0645", {{0, 1}, {2, 3}, {6, 1}}},
      {"\u061c-\u0661\u0662\u066b\u0665", {{1, 3}, {5, 1}}},
      {"\u200e\u2212\u06f1\u06f2\u066b\u06f5", {{1, 3}, {5, 1}}},
      {"\u09e7\u09e8.\u09e9 \u0995\u09bf\u09ae\u09bf", {{0, 2}, {3, 1}}},
      {"\u0967\u0968.\u0969 \u0915\u093f\u092e\u0940", {{0, 2}, {3, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatter::numberRanges(c.text), c.expected) << c.text;
  }
}

// The scan must find exactly what the general pattern "[\p{Nd}+\-\x{2212}]+" finds, including in
// invalid UTF-8 (each bad sequence reads as one replacement character) and outside the BMP.
TEST(FormatterTest, NumberRangesAgreeWithTheDigitPatternOnMixedTexts) {
  const platform::RegularExpression pattern("[\\p{Nd}+\\-\\x{2212}]+");
  const std::vector<std::string> pieces = {"0",
                                           "9",
                                           "5",
                                           "+",
                                           "-",
                                           "\u2212",
                                           ".",
                                           ",",
                                           " ",
                                           "\u00a0",
                                           "\u202f",
                                           "km",
                                           "h",
                                           "\u0661",
                                           "\u066b",
                                           "\u066c",
                                           "\u06f5",
                                           "\u09e9",
                                           "\u0967",
                                           "\u0e52",
                                           "\uff13",
                                           "\u200e",
                                           "\u061c",
                                           "\xF0\x9F\x9A\x97",
                                           "\xF0\x9D\x9F\x8E",  // emoji; a digit past the BMP
                                           "\xFF",
                                           "\xC3",
                                           "\xE2\x88",
                                           "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80",
                                           "\xC0\xAF"};
  std::uint32_t state = 12345;  // a fixed sequence: the same texts on every run
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int text = 0; text < 3000; ++text) {
    std::string sample;
    const std::uint32_t length = next() % 12;
    for (std::uint32_t i = 0; i < length; ++i) sample += pieces[next() % pieces.size()];
    std::vector<Utf16Range> expected;
    for (const auto& match : pattern.matches(sample)) expected.push_back(match.utf16);
    ASSERT_EQ(Formatter::numberRanges(sample), expected) << testing::PrintToString(sample);
  }
}

TEST(FormatterTest, DegreesMinutesSecondsAreCutNotRounded) {
  struct Case {
    platform::Coordinate2D coordinate;
    std::string latitude;
    std::string longitude;
  };
  const Case cases[] = {
      {{48.8584, 2.2945}, "48°51'30\"N", "2°17'40\"E"},       // 30.24 s, 40.2 s
      {{-33.8688, -151.2093}, "33°52'7\"S", "151°12'33\"W"},  // no leading zeros
      {{0, 0}, "0°0'0\"N", "0°0'0\"E"},                       // 0 counts as north and east
      {{-0.0001, 179.99999}, "0°0'0\"S", "179°59'59\"E"},     // sign kept below a second
      {{std::nan(""), 10.5}, "0°0'0\"N", "10°30'0\"E"},
      {{1e12, -1e12},
       "2147483647°0'0\"N",
       "2147483647°0'0\"W"},  // no overflow       // non-finite written as 0
  };
  for (const Case& c : cases) {
    const DmsText text = dmsText(c.coordinate);
    EXPECT_EQ(text.latitude, c.latitude) << c.coordinate.latitude;
    EXPECT_EQ(text.longitude, c.longitude) << c.coordinate.longitude;
  }
}

TEST(FormatterTest, DefaultTitleKeyByLengthAndTimeOfDay) {
  struct Case {
    double allTime;  // seconds
    int hour;
    int minute;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, 12, 0, "RouteDefaultName__ShortTrip"},  // just started
      {1799.9, 12, 0, "RouteDefaultName__ShortTrip"},
      {1800, 12, 0, "RouteDefaultName__AfternoonTrip"},  // half an hour: time of day
      {3599.9, 12, 0, "RouteDefaultName__AfternoonTrip"},
      {3600, 12, 0, "RouteDefaultName__LongTrip"},  // an hour: long, across the hour
      {-1, 12, 0, "RouteDefaultName__LongTrip"},    // a negative time is long
      {2700, 3, 59, "RouteDefaultName__NightTrip"},
      {2700, 4, 0, "RouteDefaultName__NightTrip"},
      {2700, 4, 1, "RouteDefaultName__MorningTrip"},
      {2700, 11, 0, "RouteDefaultName__MorningTrip"},
      {2700, 11, 1, "RouteDefaultName__AfternoonTrip"},
      {2700, 17, 0, "RouteDefaultName__AfternoonTrip"},
      {2700, 17, 1, "RouteDefaultName__EveningTrip"},
      {2700, 21, 0, "RouteDefaultName__EveningTrip"},
      {2700, 21, 1, "RouteDefaultName__NightTrip"},
      {2700, 0, 0, "RouteDefaultName__NightTrip"},
  };
  for (const Case& c : cases) {
    platform::Calendar::DateComponents start;
    start.hour = c.hour;
    start.minute = c.minute;
    EXPECT_EQ(defaultRouteTitleKey(c.allTime, start), c.expected)
        << c.allTime << " s at " << c.hour << ":" << c.minute;
  }
}

std::shared_ptr<Route> routeCreatedAt(double unixTime, double allTime) {
  return std::make_shared<Route>(std::make_shared<LocationPointCalculator>(), RouteAdditionalInfo(),
                                 std::make_shared<RouteTimeInfo>(0, allTime, 0),
                                 std::vector<LocationPointPtr>{},
                                 platform::Date::fromUnixTime(unixTime).sinceReferenceDate);
}

TEST(FormatterTest, DefaultTitleUsesTheLocalTimeOfTheStart) {
  const platform::Locale english("en_US");
  const platform::TimeZone berlin("Europe/Berlin");
  const platform::DateFormatter dayMonthYear(std::string(kDayMonthYearPattern), english, berlin);
  const platform::Calendar calendar(english, berlin);
  const platform::LocalizationTable table({{"RouteDefaultName__EveningTrip", "Evening"},
                                           {"RouteDefaultName__NightTrip", "Night"},
                                           {"RouteDefaultName__LongTrip", "Long"}});

  // 2024-03-05 20:00 UTC is 21:00 in Berlin; 20:01 UTC is 21:01.
  const double nineInTheEvening = 1709668800;
  auto route = routeCreatedAt(nineInTheEvening, 2700);
  EXPECT_EQ(defaultRouteTitle(*route, dayMonthYear, calendar, table), "05 Mar 2024 Evening");
  route = routeCreatedAt(nineInTheEvening + 60, 2700);
  EXPECT_EQ(defaultRouteTitle(*route, dayMonthYear, calendar, table), "05 Mar 2024 Night");

  // The title follows the all time as the trip goes on.
  route->timeInfo()->allTime = 3600;
  EXPECT_EQ(defaultRouteTitle(*route, dayMonthYear, calendar, table), "05 Mar 2024 Long");

  // A key the table lacks shows the placeholder.
  route->timeInfo()->allTime = 10;
  EXPECT_EQ(defaultRouteTitle(*route, dayMonthYear, calendar, table), "05 Mar 2024 Not__found");
}

TEST(FormatterTest, DefaultTitleWithTheUsersLocaleAndTexts) {
  PinnedLocale pinned("en_US", "America/New_York");
  // 2024-03-05 14:30 UTC is 9:30 in New York.
  const auto route = routeCreatedAt(1709649000, 1900);
  EXPECT_EQ(defaultRouteTitle(*route),
            "05 Mar 2024 " + platform::localizedString("RouteDefaultName__MorningTrip"));
}

}  // namespace
}  // namespace trellium
