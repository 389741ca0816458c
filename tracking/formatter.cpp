#include "tracking/formatter.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/localization/localization.hpp"

namespace trellium {
namespace {

using platform::DurationFormatter;
using Style = DurationFormatter::UnitsStyle;
using Zeros = DurationFormatter::ZeroFormattingBehavior;

constexpr UChar32 kMinusSign = 0x2212;  // the minus of several locales' number formats

// The non-empty runs of `text` (UTF-8) between code points for which `isSeparator` holds.
template <class IsSeparator>
std::vector<std::string> pieces(std::string_view text, IsSeparator isSeparator) {
  std::vector<std::string> result;
  std::string current;
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, length, c);  // an invalid byte gives c < 0: part of a piece
    if (c >= 0 && isSeparator(c)) {
      if (!current.empty()) result.push_back(std::move(current));
      current.clear();
    } else {
      current.append(
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
  }
  if (!current.empty()) result.push_back(std::move(current));
  return result;
}

bool isNumberCharacter(UChar32 c) {
  return u_isdigit(c) || c == '+' || c == '-' || c == kMinusSign;
}

bool isWordCharacter(UChar32 c) {
  // Marks too: the vowel signs of Bengali or Devanagari words are marks, not letters.
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// The unit word of each number of an abbreviated duration, in order: the word right after the
// number ("Std" in "0 Std., 5 Min. und 0 Sek."), or right before it when the text starts with a
// word (a locale that writes the unit first). A word between units ("und", "and") belongs to no
// number; a number without a word gets an empty one, so that the pairs stay in step.
std::vector<std::string> unitWords(std::string_view text) {
  struct Run {
    bool isNumber = false;
    std::string text;
  };
  std::vector<Run> runs;  // number and word runs in order; whatever else stands between drops
  bool broken = true;     // whether a character of neither kind came since the last run grew
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, length, c);
    const bool isNumber = c >= 0 && u_isdigit(c);
    if (!isNumber && !(c >= 0 && isWordCharacter(c))) {
      broken = true;
      continue;
    }
    if (broken || runs.back().isNumber != isNumber) runs.push_back({isNumber, {}});
    runs.back().text.append(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    broken = false;
  }
  const bool unitFirst = !runs.empty() && !runs.front().isNumber;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].isNumber) continue;
    const std::size_t word = unitFirst ? i - 1 : i + 1;  // i - 1 wraps past the end for i = 0
    words.push_back(word < runs.size() && !runs[word].isNumber ? runs[word].text : "");
  }
  return words;
}

// The integer part of |v| as an int; non-finite values give 0, and values beyond an int (no
// coordinate is) are held at its largest so the conversion stays defined.
int integerPart(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(
      std::min(std::trunc(std::fabs(v)), static_cast<double>(std::numeric_limits<int>::max())));
}

std::string dmsPart(double degreesValue, char positiveLetter, char negativeLetter) {
  const double v = std::isfinite(degreesValue) ? degreesValue : 0.0;
  const int degrees = integerPart(v);
  const double r = std::fmod(v * 3600, 3600);  // sign of v
  const int minutes = integerPart(r / 60);
  const int seconds = integerPart(std::fmod(r, 60));
  const char letter = v >= 0 ? positiveLetter : negativeLetter;
  return fmt::format("{}°{}'{}\"{}", degrees, minutes, seconds, letter);
}

}  // namespace

DurationFormatter& Formatter::hoursMinutesSecondsFormatter() {
  static DurationFormatter formatter(Style::abbreviated, DurationFormatter::kHoursMinutesSeconds,
                                     Zeros::default_);
  return formatter;
}

DurationFormatter& Formatter::localizedPaddedFormatter() {
  // Kept while the locale stays: a process may run one app after another, each in its own.
  static std::unique_ptr<DurationFormatter> formatter;
  static std::string madeFor;  // the locale identifier it was made with
  const platform::Locale locale = platform::Locale::current();
  if (!formatter || locale.identifier() != madeFor) {
    formatter = makeLocalizedPaddedFormatter(platform::Calendar::current());
    madeFor = locale.identifier();
  }
  return *formatter;
}

std::unique_ptr<DurationFormatter> Formatter::makeLocalizedPaddedFormatter(
    const platform::Calendar& calendar) {
  auto formatter = std::make_unique<DurationFormatter>(
      localizedStyle(calendar), DurationFormatter::kHoursMinutesSeconds, Zeros::pad);
  formatter->setCalendar(calendar);
  return formatter;
}

DurationFormatter::UnitsStyle Formatter::localizedStyle(
    const std::optional<platform::Calendar>& calendar) {
  if (calendar && calendar->locale().identifier().find("ja") != std::string::npos) {
    return Style::short_;
  }
  return Style::abbreviated;
}

std::string Formatter::timeSummary(Hours hours, std::string_view separator,
                                   platform::TimeInterval seconds) {
  // Never reconfigured after creation, so two threads may use them at once.
  static const DurationFormatter positionalHMS(Style::positional,
                                               DurationFormatter::kHoursMinutesSeconds, Zeros::pad);
  static const DurationFormatter positionalMS(Style::positional, DurationFormatter::kMinutesSeconds,
                                              Zeros::pad);
  static const DurationFormatter abbreviatedHMS(
      Style::abbreviated, DurationFormatter::kHoursMinutesSeconds, Zeros::pad);
  static const DurationFormatter abbreviatedMS(Style::abbreviated,
                                               DurationFormatter::kMinutesSeconds, Zeros::pad);

  const bool minutesAndSeconds = hours == Hours::fromAnHour && seconds < 3600;
  const DurationFormatter& positional = minutesAndSeconds ? positionalMS : positionalHMS;
  const DurationFormatter& abbreviated = minutesAndSeconds ? abbreviatedMS : abbreviatedHMS;

  // The numbers are the digit runs (any script's digits, a sign kept): locales separate the
  // positional units with ":" or "." and may add direction marks.
  const std::vector<std::string> numbers = pieces(positional.string(seconds).value_or(""),
                                                  [](UChar32 c) { return !isNumberCharacter(c); });
  const std::vector<std::string> letters = unitWords(abbreviated.string(seconds).value_or(""));

  std::string result;
  const std::size_t pairs = std::min(numbers.size(), letters.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (i > 0) result.append(separator);
    result.append(numbers[i]);
    result.append(letters[i]);
  }
  return result;
}

std::vector<platform::Utf16Range> Formatter::numberRanges(std::string_view text) {
  // A plain scan, not a regular expression: this runs for every value text on screen each second.
  std::vector<platform::Utf16Range> ranges;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return ranges;
  const auto length = static_cast<int32_t>(text.size());
  std::size_t utf16 = 0;  // UTF-16 position of the next code point
  bool inRun = false;
  int32_t offset = 0;
  while (offset < length) {
    UChar32 c = static_cast<unsigned char>(text[static_cast<std::size_t>(offset)]);
    if (c < 0x80) {
      ++offset;
    } else {
      U8_NEXT(text.data(), offset, length, c);  // an invalid sequence reads as one U+FFFD
    }
    const std::size_t units = c > 0xFFFF ? 2 : 1;
    if (c >= 0 && isNumberCharacter(c)) {
      if (!inRun) ranges.push_back({utf16, 0});
      ranges.back().length += units;
      inRun = true;
    } else {
      inRun = false;
    }
    utf16 += units;
  }
  return ranges;
}

DmsText dmsText(platform::Coordinate2D coordinate) {
  return DmsText{dmsPart(coordinate.latitude, 'N', 'S'), dmsPart(coordinate.longitude, 'E', 'W')};
}

std::string_view defaultRouteTitleKey(platform::TimeInterval allTime,
                                      const platform::Calendar::DateComponents& start) {
  if (allTime >= 0 && allTime < 1800) return "RouteDefaultName__ShortTrip";
  if (allTime >= 1800 && allTime < 3600) {
    // Whole minutes of the day: the boundaries 4:01, 11:01, 17:01 and 21:01 are exact.
    const int minuteOfDay = start.hour * 60 + start.minute;
    if (minuteOfDay >= 4 * 60 + 1 && minuteOfDay < 11 * 60 + 1) {
      return "RouteDefaultName__MorningTrip";
    }
    if (minuteOfDay >= 11 * 60 + 1 && minuteOfDay < 17 * 60 + 1) {
      return "RouteDefaultName__AfternoonTrip";
    }
    if (minuteOfDay >= 17 * 60 + 1 && minuteOfDay < 21 * 60 + 1) {
      return "RouteDefaultName__EveningTrip";
    }
    return "RouteDefaultName__NightTrip";
  }
  return "RouteDefaultName__LongTrip";
}

std::string defaultRouteTitle(const Route& route, const platform::DateFormatter& dayMonthYear,
                              const platform::Calendar& calendar,
                              const platform::LocalizationTable& table) {
  const platform::Date created{route.creationTime()};
  const std::string_view key =
      defaultRouteTitleKey(route.timeInfo()->allTime, calendar.components(created));
  return dayMonthYear.string(created) + " " + table.localized(key);
}

std::string defaultRouteTitle(const Route& route) {
  static const platform::DateFormatter dayMonthYear{std::string(kDayMonthYearPattern)};
  return defaultRouteTitle(route, dayMonthYear, platform::Calendar::current(),
                           platform::LocalizationTable::main());
}

}  // namespace trellium
