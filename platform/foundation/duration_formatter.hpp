#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"

namespace platform {

/// Writes a duration as hours, minutes and seconds in the words or digits of a locale.
///
/// Styles (English):          3723 s        75 s        0 s
///   positional               "1:02:03"     "1:15"      "0:00"
///   abbreviated              "1h 2m 3s"    "1m 15s"    "0s"
///   short_                   "1 hr, 2 min, 3 sec"
///
/// The duration is split into the allowed units only, largest first; what is left below the
/// smallest allowed unit is cut off (never rounded up). A unit that is not allowed passes its
/// amount down (3723 s with minutes and seconds is "62:03").
///
/// Zero formatting:
///   default_  positional drops leading zero units but keeps minutes and seconds together
///             ("0:05"); the other styles drop every zero unit and show "0s" when all are zero.
///   pad       every allowed unit is shown, leading zeros included; units after the first have
///             two digits ("0:01:15", "0h 01m 15s").
///
/// States: the settings (style, units, zero formatting, calendar) are changed with the setters at
/// any time; ICU formatters built for them, and the texts of small unit values ("02m"), are kept
/// until the locale or style changes.
/// Thread-safe: setters and `string()` may be called from any thread; one mutex guards all state.
class DurationFormatter {
 public:
  enum class UnitsStyle { positional, abbreviated, short_ };
  enum class ZeroFormattingBehavior { default_, pad };

  /// Allowed units, as flags.
  struct AllowedUnits {
    bool hour = true;
    bool minute = true;
    bool second = true;
    bool operator==(const AllowedUnits&) const = default;
  };
  static constexpr AllowedUnits kHoursMinutesSeconds{true, true, true};
  static constexpr AllowedUnits kMinutesSeconds{false, true, true};

  explicit DurationFormatter(UnitsStyle style = UnitsStyle::positional,
                             AllowedUnits units = kHoursMinutesSeconds,
                             ZeroFormattingBehavior zeros = ZeroFormattingBehavior::default_);
  ~DurationFormatter();
  DurationFormatter(const DurationFormatter&) = delete;
  DurationFormatter& operator=(const DurationFormatter&) = delete;

  void setUnitsStyle(UnitsStyle style);
  void setAllowedUnits(AllowedUnits units);
  void setZeroFormattingBehavior(ZeroFormattingBehavior zeros);
  /// The calendar whose locale names the units; without one, `Locale::current()` at each call.
  void setCalendar(std::optional<Calendar> calendar);

  UnitsStyle unitsStyle() const;
  AllowedUnits allowedUnits() const;
  ZeroFormattingBehavior zeroFormattingBehavior() const;
  std::optional<Calendar> calendar() const;

  /// Nothing for NaN, an infinity, a duration beyond 2^53 seconds, or when no unit is allowed.
  /// A negative duration carries its sign on the first unit ("-1:15").
  std::optional<std::string> string(TimeInterval seconds) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
