/*
 * Checks date texts and calendar arithmetic against fixed instants, so that locale and zone alone
 * decide each result. Formatter tests cover patterns, the defaults and use from two threads;
 * calendar tests cover splitting an instant into fields, finding a day's start and moving by
 * months or years. Both parts share kSample, and the threaded tests count wrong answers from two
 * threads using one object.
 */
#include "platform/foundation/date_formatter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "tests/platform/foundation/concurrent_calls.hpp"

namespace platform {
namespace {

// 2024-03-05 14:07:09 UTC.
const Date kSample = Date::fromUnixTime(1709647629);

TEST(DateFormatterTest, PatternsInLocalesAndZones) {
  const struct {
    const char* pattern;
    const char* locale;
    const char* zone;
    const char* expected;
  } rows[] = {
      {"MMM dd, yyyy hh:mm:ss a", "en_US", "UTC", "Mar 05, 2024 02:07:09 PM"},
      {"MMM dd, yyyy hh:mm:ss a", "en_US", "Europe/Berlin", "Mar 05, 2024 03:07:09 PM"},
      {"dd MMM yyyy", "en_GB", "UTC", "05 Mar 2024"},
      {"dd MMM yyyy", "de_DE", "Europe/Berlin", "05 März 2024"},  // month names of the locale
      {"dd MMM yyyy", "ja_JP", "UTC", "05 3月 2024"},
      {"dd MMM yyyy", "en_US", "Pacific/Kiritimati", "06 Mar 2024"},  // UTC+14: next day
  };
  for (const auto& row : rows) {
    const DateFormatter formatter(row.pattern, Locale(row.locale), TimeZone(row.zone));
    EXPECT_EQ(formatter.string(kSample), row.expected) << row.pattern << " " << row.locale;
  }
}

TEST(DateFormatterTest, DefaultsToTheCurrentLocaleAndZone) {
  // The overrides are set before the formatter is built and cleared before it is used, so the
  // checks below pass only if it keeps the locale and zone it found at construction. Berlin is one
  // hour ahead in March: 14:07 UTC reads 15:07.
  Locale::setCurrentOverride("en_US");
  TimeZone::setCurrentOverride("Europe/Berlin");
  const DateFormatter formatter("HH:mm");
  Locale::setCurrentOverride(std::nullopt);
  TimeZone::setCurrentOverride(std::nullopt);
  EXPECT_EQ(formatter.locale().identifier(), "en_US");
  EXPECT_EQ(formatter.string(kSample), "15:07");
}

TEST(DateFormatterTest, OneFormatterFromTwoThreadsAtOnce) {
  const DateFormatter formatter("MMM dd, yyyy hh:mm:ss a", Locale("en_US"), TimeZone("UTC"));
  // Each thread formats its own date; a formatter whose calendar were shared without a lock would
  // mix the fields of the two dates.
  const Date other = Date::fromUnixTime(946684799);  // 1999-12-31 23:59:59
  // The two expected texts differ in every field but the PM mark, so a field taken from the other
  // thread's date shows up as a wrong answer.
  EXPECT_EQ(testing_support::wrongAnswersWhenRunTogether(
                2000, [&] { return formatter.string(kSample) == "Mar 05, 2024 02:07:09 PM"; },
                [&] { return formatter.string(other) == "Dec 31, 1999 11:59:59 PM"; }),
            0);
}

TEST(CalendarTest, ComponentsInTheCalendarsZone) {
  const Calendar utc(Locale("en_US"), TimeZone("UTC"));
  // The last component is the weekday, counted from Sunday as 1: 5 March 2024 was a Tuesday, hence
  // 3, and the Monday below gives 2.
  EXPECT_EQ(utc.components(kSample), (Calendar::DateComponents{2024, 3, 5, 14, 7, 9, 3}));
  const Calendar berlin(Locale("de_DE"), TimeZone("Europe/Berlin"));
  // 23:30 UTC on New Year's Eve is already the next year in Berlin.
  EXPECT_EQ(berlin.components(Date::fromUnixTime(1704065400)),
            (Calendar::DateComponents{2024, 1, 1, 0, 30, 0, 2}));
  EXPECT_EQ(berlin.locale().identifier(), "de_DE");
}

TEST(CalendarTest, StartOfDayIsTheDaysFirstInstant) {
  const Calendar berlin(Locale("en_US"), TimeZone("Europe/Berlin"));
  // 12:00 on 31 March 2024, the day summer time began: the day started at 00:00 +0100.
  EXPECT_EQ(berlin.startOfDay(Date{733572000})->sinceReferenceDate, 733532400);
  // In Sao Paulo midnight of 4 November 2018 did not exist: the day began at 01:00 -0200.
  const Calendar saoPaulo(Locale("pt_BR"), TimeZone("America/Sao_Paulo"));
  EXPECT_EQ(saoPaulo.startOfDay(Date{563036400})->sinceReferenceDate, 562993200);
}

TEST(CalendarTest, MonthsAndYearsPinToTheEndOfShorterMonths) {
  const Calendar utc(Locale("en_US"), TimeZone("UTC"));
  struct Case {
    const char* name;
    Calendar::Unit unit;
    int value;
    double from, to;  // seconds since 2001-01-01 UTC
  };
  // A day the target month lacks becomes that month's last day. The first row goes back 2678400 s,
  // 31 days, to 29 February; the second goes on 28 days to 28 February 2023; the third goes on 365
  // days to 28 February 2025.
  const Case cases[] = {
      {"31 March 2024 minus a month", Calendar::Unit::month, -1, 733536000, 730857600},
      {"31 January 2023 plus a month", Calendar::Unit::month, 1, 696816000, 699235200},
      {"29 February 2024 plus a year", Calendar::Unit::year, 1, 730857600, 762393600},
  };
  for (const Case& c : cases) {
    const auto moved = utc.date(c.unit, c.value, Date{c.from});
    // Stops before the empty optional would be dereferenced below.
    ASSERT_TRUE(moved) << c.name;
    EXPECT_EQ(moved->sinceReferenceDate, c.to) << c.name;
  }
}

TEST(CalendarTest, SharedBetweenThreads) {
  const Calendar calendar(Locale("en_US"), TimeZone("UTC"));
  EXPECT_EQ(testing_support::wrongAnswersWhenRunTogether(
                2000, [&] { return calendar.components(Date::fromUnixTime(0)).year == 1970; },
                [&] { return calendar.components(kSample).year == 2024; }),
            0);
}

}  // namespace
}  // namespace platform
