#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/date.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"

namespace platform {

/// The calendar of a locale (Gregorian unless the locale asks for another,
/// "ja_JP@calendar=japanese") in a time zone; splits a date into its local components. Thread-safe;
/// copies share one ICU calendar.
class Calendar {
 public:
  struct DateComponents {
    int year = 0;     // in the calendar's era
    int month = 0;    // 1 = first month
    int day = 0;      // day of the month, from 1
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59 (60 never: ICU has no leap seconds)
    int weekday = 0;  // 1 = Sunday .. 7 = Saturday
    bool operator==(const DateComponents&) const = default;
  };

  Calendar(Locale locale, TimeZone timeZone);
  /// The user's calendar: `Locale::current()` and `TimeZone::current()`.
  static Calendar current();
  ~Calendar();
  Calendar(const Calendar&);
  Calendar& operator=(const Calendar&);

  /// A calendar field that date arithmetic moves.
  enum class Unit { month, year };

  DateComponents components(Date date) const;
  /// The first instant of the local day of `date`; where midnight does not exist (a clock change
  /// at midnight), the first instant that does. Nothing beyond ICU's range.
  std::optional<Date> startOfDay(Date date) const;
  /// `date` moved by `value` months or years with calendar arithmetic: the day is pinned to the
  /// end of a shorter month (31 March minus one month is the end of February), the time of day
  /// kept. Nothing when ICU cannot compute it.
  std::optional<Date> date(Unit unit, int value, Date date) const;

  const Locale& locale() const { return locale_; }
  const TimeZone& timeZone() const { return timeZone_; }

 private:
  struct Impl;
  Locale locale_;
  TimeZone timeZone_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
