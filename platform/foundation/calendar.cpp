#include "platform/foundation/calendar.hpp"

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <mutex>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

struct Calendar::Impl {
  // icu::Calendar computes fields by setting its time first, so one instance serves one thread at a
  // time: every use holds `mutex`.
  std::mutex mutex;
  std::unique_ptr<icu::Calendar> calendar;  // guarded by mutex
};

Calendar::Calendar(Locale locale, TimeZone timeZone)
    : locale_(std::move(locale)), timeZone_(std::move(timeZone)), impl_(std::make_shared<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->calendar.reset(icu::Calendar::createInstance(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_.identifier())),
      icu::Locale::createCanonical(locale_.identifier().c_str()), status));
  if (U_FAILURE(status) || !impl_->calendar) {
    fatalError(std::string("Calendar: ICU cannot create a calendar: ") + u_errorName(status));
  }
}

Calendar Calendar::current() {
  return Calendar(Locale::current(), TimeZone::current());
}

Calendar::~Calendar() = default;
Calendar::Calendar(const Calendar&) = default;
Calendar& Calendar::operator=(const Calendar&) = default;

Calendar::DateComponents Calendar::components(Date date) const {
  std::lock_guard lock(impl_->mutex);  // guards impl_->calendar (see Impl)
  icu::Calendar& calendar = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(date.unixTime() * 1000.0, status);
  DateComponents parts;
  parts.year = calendar.get(UCAL_YEAR, status);
  parts.month = calendar.get(UCAL_MONTH, status) + 1;
  parts.day = calendar.get(UCAL_DAY_OF_MONTH, status);
  parts.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
  parts.minute = calendar.get(UCAL_MINUTE, status);
  parts.second = calendar.get(UCAL_SECOND, status);
  parts.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
  if (U_FAILURE(status)) return DateComponents{};  // a date beyond ICU's range
  return parts;
}

std::optional<Date> Calendar::startOfDay(Date date) const {
  std::lock_guard lock(impl_->mutex);  // guards impl_->calendar (see Impl)
  icu::Calendar& calendar = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(date.unixTime() * 1000.0, status);
  // A skipped midnight resolves to the instant the clock jumps to, the day's first.
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar.set(UCAL_HOUR_OF_DAY, 0);
  calendar.set(UCAL_MINUTE, 0);
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MILLISECOND, 0);
  const UDate start = calendar.getTime(status);
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
  if (U_FAILURE(status)) return std::nullopt;
  return Date::fromUnixTime(start / 1000.0);
}

std::optional<Date> Calendar::date(Unit unit, int value, Date date) const {
  std::lock_guard lock(impl_->mutex);  // guards impl_->calendar (see Impl)
  icu::Calendar& calendar = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(date.unixTime() * 1000.0, status);
  // ICU's add() pins the day of the month to the last day of a shorter month.
  calendar.add(unit == Unit::month ? UCAL_MONTH : UCAL_YEAR, value, status);
  const UDate moved = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Date::fromUnixTime(moved / 1000.0);
}

}  // namespace platform
