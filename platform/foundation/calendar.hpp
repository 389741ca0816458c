#pragma once

#include <memory>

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

  DateComponents components(Date date) const;

  const Locale& locale() const { return locale_; }
  const TimeZone& timeZone() const { return timeZone_; }

 private:
  struct Impl;
  Locale locale_;
  TimeZone timeZone_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
