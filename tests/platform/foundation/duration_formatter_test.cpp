/*
 * Checks the texts a duration formatter writes for a number of seconds, as its style, allowed
 * units, zero handling and calendar vary. Tables cover the English texts and the way other locales
 * join units; further tests cover refused values, settings changed between calls, and one
 * formatter shared by two threads. As a formatter keeps joins and texts from earlier calls,
 * several tests call the same one repeatedly, and one compares it with a newly built formatter at
 * every step.
 */
#include "platform/foundation/duration_formatter.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tests/platform/foundation/concurrent_calls.hpp"

namespace platform {
namespace {

using Style = DurationFormatter::UnitsStyle;
using Zeros = DurationFormatter::ZeroFormattingBehavior;
using Units = DurationFormatter::AllowedUnits;

constexpr Units kHMS = DurationFormatter::kHoursMinutesSeconds;
constexpr Units kMS = DurationFormatter::kMinutesSeconds;
// The flags stand for hours, minutes and seconds, in that order.
constexpr Units kHM{true, true, false};
constexpr Units kHS{true, false, true};

// A fixed locale keeps the expected texts independent of the machine's own settings.
Calendar english() {
  return Calendar(Locale("en_US"), TimeZone("UTC"));
}

TEST(DurationFormatterTest, EnglishTexts) {
  // Most rows use 3723 s = 1 h 2 min 3 s or 75 s = 1 min 15 s. Without hours the minutes take them
  // over: 3723 = 62 × 60 + 3, so 62:03. With hours and seconds alone, the positional style still
  // writes the minutes, since 1:03 would read as another duration. The fraction is cut before the
  // sign is chosen, so -0.5 gives 0s and not -0s.
  const struct {
    Style style;
    Units units;
    Zeros zeros;
    double seconds;
    const char* expected;
  } rows[] = {
      {Style::positional, kHMS, Zeros::pad, 3723, "1:02:03"},  // first field not padded
      {Style::positional, kHMS, Zeros::pad, 75, "0:01:15"},    // pad keeps the zero hours
      {Style::positional, kHMS, Zeros::default_, 75, "1:15"},  // default drops them
      {Style::positional, kHMS, Zeros::default_, 5, "0:05"},   // minutes kept with seconds
      {Style::positional, kHMS, Zeros::default_, 0, "0:00"},
      {Style::positional, kMS, Zeros::pad, 3723, "62:03"},    // hours not allowed: minutes
      {Style::positional, kMS, Zeros::pad, 59.9, "0:59"},     // cut, never rounded up
      {Style::positional, kHM, Zeros::pad, 3723, "1:02"},     // seconds dropped
      {Style::positional, kHS, Zeros::pad, 3723, "1:02:03"},  // no gap in digit fields
      {Style::positional, kHMS, Zeros::pad, 360000, "100:00:00"},
      {Style::positional, kHMS, Zeros::default_, -75, "-1:15"},  // sign on the first field
      {Style::positional, Units{false, false, true}, Zeros::pad, 75, "75"},  // a single field
      {Style::abbreviated, kHMS, Zeros::default_, 75, "1m 15s"},
      {Style::abbreviated, kHMS, Zeros::default_, 3723, "1h 2m 3s"},
      {Style::abbreviated, kHMS, Zeros::default_, 3603, "1h 3s"},  // zero units dropped
      {Style::abbreviated, kHMS, Zeros::default_, 0, "0s"},        // all zero: smallest unit
      {Style::abbreviated, kHM, Zeros::default_, 59, "0m"},
      {Style::abbreviated, kHMS, Zeros::pad, 3723, "1h 02m 03s"},
      {Style::abbreviated, kHMS, Zeros::pad, 125, "0h 02m 05s"},  // every allowed unit
      {Style::abbreviated, kMS, Zeros::pad, 125, "2m 05s"},
      {Style::abbreviated, kHMS, Zeros::default_, -75, "-1m 15s"},
      {Style::abbreviated, kHMS, Zeros::default_, -0.5, "0s"},  // cut to zero: no sign
      {Style::short_, kHMS, Zeros::default_, 3723, "1 hr, 2 min, 3 sec"},
      {Style::short_, kMS, Zeros::default_, 75, "1 min, 15 sec"},
  };
  for (const auto& row : rows) {
    const DurationFormatter formatter(row.style, row.units, row.zeros);
    const_cast<DurationFormatter&>(formatter).setCalendar(english());
    // string() gives an optional, and an empty one equals no text, so a duration refused by
    // mistake fails its row too.
    EXPECT_EQ(formatter.string(row.seconds), row.expected)
        << "style " << static_cast<int>(row.style) << " zeros " << static_cast<int>(row.zeros)
        << " seconds " << row.seconds;
  }
}

TEST(DurationFormatterTest, UnitNamesComeFromTheCalendarsLocale) {
  DurationFormatter formatter(Style::abbreviated, kHMS, Zeros::default_);
  formatter.setCalendar(Calendar(Locale("ja_JP"), TimeZone("UTC")));
  EXPECT_EQ(formatter.string(3723), "1h2m3s");
  // Only the style changes here; the Japanese calendar set above stays in force. The abbreviated
  // text has no spaces between its units, while the short one has them.
  formatter.setUnitsStyle(Style::short_);
  EXPECT_EQ(formatter.string(3723), "1 時間 2 分 3 秒");
  formatter.setCalendar(Calendar(Locale("de_DE"), TimeZone("UTC")));
  EXPECT_EQ(formatter.string(75), "1 Min., 15 Sek.");
  EXPECT_EQ(formatter.calendar()->locale().identifier(), "de_DE");

  // Without a calendar the current locale names the units.
  Locale::setCurrentOverride("en_GB");
  formatter.setCalendar(std::nullopt);
  formatter.setUnitsStyle(Style::abbreviated);
  EXPECT_EQ(formatter.string(75), "1m 15s");
  // The override outlives this test unless cleared. The checks above are EXPECTs, which carry on
  // after a failure, so this line is still reached.
  Locale::setCurrentOverride(std::nullopt);
}

// The words between units are the locale's own, before the last unit too ("et", "และ", "و"),
// with the sign on the first unit.
TEST(DurationFormatterTest, JoinsUnitsAsTheLocaleDoes) {
  // The second duration is 40091 = 11 × 3600 + 8 × 60 + 11. Padding gives two digits to the units
  // after the first, in the locale's own digits too, as the Arabic row shows. The French texts
  // hold a narrow no-break space before h and s but a plain no-break space before min, written as
  // escapes because they look like ordinary spaces. Thai has its "and" in the short style only,
  // and the Spanish row joins its last unit with a comma.
  const struct {
    const char* locale;
    Style style;
    double seconds;
    const char* expected;
  } rows[] = {
      {"fr_FR", Style::short_, 3723, "1\u202Fh, 02\u00A0min et 03\u202Fs"},
      {"fr_FR", Style::short_, -3723, "-1\u202Fh, 02\u00A0min et 03\u202Fs"},
      {"th_TH", Style::short_, 3723, "1 ชม. 02 นาที และ 03 วิ"},
      {"th_TH", Style::abbreviated, 3723, "1ชม. 02นาที 03วิ"},
      {"ar_EG", Style::short_, 3723, "١ س، و٠٢ د، و٠٣ ث"},
      {"es_ES", Style::short_, 40091, "11 h, 08 min, 11 s"},
      {"ru_RU", Style::abbreviated, 40091, "11 ч 08 мин 11 с"},
  };
  for (const auto& row : rows) {
    DurationFormatter formatter(row.style, kHMS, Zeros::pad);
    formatter.setCalendar(Calendar(Locale(row.locale), TimeZone("UTC")));
    // Twice: the joins are kept after the first text.
    EXPECT_EQ(formatter.string(row.seconds), row.expected) << row.locale;
    EXPECT_EQ(formatter.string(row.seconds), row.expected) << row.locale;
  }
  // With just two units there is no comma, only "et" between them. The minutes now come first, so
  // they are not padded: 1 and not 01.
  DurationFormatter twoUnits(Style::short_, kMS, Zeros::pad);
  twoUnits.setCalendar(Calendar(Locale("fr_FR"), TimeZone("UTC")));
  EXPECT_EQ(twoUnits.string(75), "1\u00A0min et 15\u202Fs");
}

TEST(DurationFormatterTest, GivesNothingForWhatIsNoDuration) {
  DurationFormatter formatter(Style::positional, kHMS, Zeros::pad);
  formatter.setCalendar(english());
  EXPECT_EQ(formatter.string(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(formatter.string(std::numeric_limits<double>::infinity()), std::nullopt);
  // Finite, yet far too large to be split into units, so it is refused like infinity.
  EXPECT_EQ(formatter.string(1e300), std::nullopt);
  // 10 s is a valid duration, but with no unit allowed there is nothing to write it in.
  formatter.setAllowedUnits(Units{false, false, false});
  EXPECT_EQ(formatter.string(10), std::nullopt);
}

TEST(DurationFormatterTest, UnitsChangedBetweenCallsApplyToTheNextCall) {
  DurationFormatter formatter(Style::positional, kHMS, Zeros::pad);
  formatter.setCalendar(english());
  EXPECT_EQ(formatter.string(125), "0:02:05");
  // The same 125 s is asked for again, so a text remembered under the old units would show.
  // Without hours the leading 0 goes, and the minutes, now the first field, lose their padding:
  // 2:05.
  formatter.setAllowedUnits(kMS);
  EXPECT_EQ(formatter.allowedUnits(), kMS);
  EXPECT_EQ(formatter.string(125), "2:05");
}

// A formatter that runs for a whole trip remembers the texts of the values it has written; they
// must be the texts a fresh formatter writes, whatever changed in between (locale, style, zero
// padding, plural forms of the value).
TEST(DurationFormatterTest, AFormatterInLongUseWritesWhatAFreshOneWrites) {
  // Built once, outside all the loops, so that whatever it remembers from one locale, style or
  // zero setting is still there when the next is tried.
  DurationFormatter reused(Style::abbreviated, kHMS, Zeros::pad);
  // en_US comes back at the end, to catch texts left over from the locales in between.
  for (const char* locale : {"en_US", "ru_RU", "de_DE", "ja_JP", "en_US"}) {
    const Calendar calendar(Locale(locale), TimeZone("UTC"));
    reused.setCalendar(calendar);
    for (const Style style : {Style::abbreviated, Style::short_}) {
      for (const Zeros zeros : {Zeros::pad, Zeros::default_}) {
        reused.setUnitsStyle(style);
        reused.setZeroFormattingBehavior(zeros);
        // In Russian 1 and 21 take one plural form, 2 and 22 another and 5 a third. 22 and 1 come
        // again at the end, after the negative value, so that they can be answered from memory.
        for (const double seconds : {0.0, 1.0, 2.0, 5.0, 21.0, 22.0, 61.0, 125.0, 3723.0, 7322.0,
                                     86399.0, 360000.0, 363723.0, -3723.0, 22.0, 1.0}) {
          // Built anew for every value, so it has nothing remembered. The comparison shows only
          // that the two agree; the tables above check the texts themselves.
          DurationFormatter fresh(style, kHMS, zeros);
          fresh.setCalendar(calendar);
          EXPECT_EQ(reused.string(seconds), fresh.string(seconds))
              << locale << " style " << static_cast<int>(style) << " zeros "
              << static_cast<int>(zeros) << " seconds " << seconds;
        }
      }
    }
  }
}

TEST(DurationFormatterTest, OneFormatterFromTwoThreadsAtOnce) {
  DurationFormatter formatter(Style::abbreviated, kHMS, Zeros::default_);
  // Set before the second thread starts; while both run, they call nothing but string().
  formatter.setCalendar(english());
  // The two values differ in how many units they write, three against two, so parts mixed between
  // the threads would give a wrong text.
  EXPECT_EQ(testing_support::wrongAnswersWhenRunTogether(
                500, [&] { return formatter.string(3723) == "1h 2m 3s"; },
                [&] { return formatter.string(75) == "1m 15s"; }),
            0);
}

}  // namespace
}  // namespace platform
