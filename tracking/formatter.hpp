#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "platform/foundation/duration_formatter.hpp"
#include "platform/foundation/regular_expression.hpp"
#include "platform/location/location.hpp"
#include "tracking/route.hpp"

// The raw table of texts stays behind this header: the app's screens include it and look their
// texts up by LocalizationKey (the typed_texts check); tests pass a table of their own.
namespace platform {
class LocalizationTable;
}  // namespace platform

namespace trellium {

/// The shared text operations of the tracking side: compact durations, the duration formatters the
/// screens share, the number runs of a value text, coordinates in degrees-minutes-seconds and a
/// trip's default title. Only static members; nothing to construct.
class Formatter {
 public:
  /// Whether a compact duration shows its hours under an hour ("00:05:07") or not ("05:07").
  enum class Hours : bool { always, fromAnHour };

  Formatter() = delete;

  /// Abbreviated style, hours, minutes and seconds, default zero formatting ("1h 2m 3s"). Made on
  /// first use and kept for the process; its units follow the current locale at each call.
  /// Thread-safe (each call locks), but a user that changes its settings shares the change.
  static platform::DurationFormatter& hoursMinutesSecondsFormatter();

  /// Padded zeros; the short style when the locale of the formatter's own calendar has "ja" in
  /// its identifier, abbreviated otherwise (also without a calendar). Made with the current
  /// calendar on first use, and again when the current locale has changed since. Its user sets
  /// the allowed units before each use (main thread).
  static platform::DurationFormatter& localizedPaddedFormatter();
  /// A formatter as `localizedPaddedFormatter`, made with `calendar`.
  static std::unique_ptr<platform::DurationFormatter> makeLocalizedPaddedFormatter(
      const platform::Calendar& calendar);

  /// The style `localizedPaddedFormatter` picks for a calendar (nothing: no calendar).
  static platform::DurationFormatter::UnitsStyle localizedStyle(
      const std::optional<platform::Calendar>& calendar);

  /// A compact duration: each number of the padded positional style followed by the unit word
  /// that stands by the same number in the padded abbreviated style, the pairs joined with
  /// `separator` (3723 s in English: "1h02m03s"; 300 s in German: "0Std05Min00Sek", the list
  /// word "und" belonging to no number). Hours are left out below an hour with
  /// `Hours::fromAnHour`. Empty when the duration cannot be formatted (NaN, infinite).
  /// Thread-safe: it uses formatters of its own that are never reconfigured.
  static std::string timeSummary(Hours hours, std::string_view separator,
                                 platform::TimeInterval seconds);

  /// Every run of decimal digits of any script, "+", "-" and the minus sign U+2212 in `text`, in
  /// UTF-16 units, in order ("-12.5km" gives {0, 3} and {4, 1}; Arabic-Indic digits count).
  static std::vector<platform::Utf16Range> numberRanges(std::string_view text);
};

/// A coordinate as two texts in degrees, minutes and seconds, each part cut to its integer part
/// (never taken to the nearest value): 48.8584 is 48°51'30"N.
struct DmsText {
  std::string latitude;
  std::string longitude;
  bool operator==(const DmsText&) const = default;
};

/// Latitude letters N (0 included) or S, longitude letters E (0 included) or W. A non-finite
/// value, which no location source delivers, is written as 0.
DmsText dmsText(platform::Coordinate2D coordinate);

/// The date pattern of default trip titles.
inline constexpr std::string_view kDayMonthYearPattern = "dd MMM yyyy";

/// The localisation key of a trip's default title word for its all time and its start's local
/// time of day: short below 30 minutes, by the time of day (boundaries 4:01, 11:01, 17:01, 21:01)
/// below an hour, long otherwise (a negative all time included).
std::string_view defaultRouteTitleKey(platform::TimeInterval allTime,
                                      const platform::Calendar::DateComponents& start);

/// "dd MMM yyyy" of the route's creation time, a space, and the localised title word. The
/// dependencies are passed in so that tests pin locale and time zone.
std::string defaultRouteTitle(const Route& route, const platform::DateFormatter& dayMonthYear,
                              const platform::Calendar& calendar,
                              const platform::LocalizationTable& table);

/// The same with the user's locale, time zone and the app's texts (the formatter is made on first
/// use and shared).
std::string defaultRouteTitle(const Route& route);

}  // namespace trellium
