#pragma once

#include <memory>
#include <string>

#include "platform/foundation/date.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"

namespace platform {

/// Writes dates with a fixed ICU pattern ("MMM dd, yyyy hh:mm:ss a", "dd MMM yyyy") in a locale
/// (month and day-period names) and a time zone.
///
/// Thread-safe: `string()` may be called from several threads at once. Copies share one ICU
/// formatter, so a copy is as cheap as a shared pointer.
class DateFormatter {
 public:
  /// ICU reads any pattern (letters it does not know are written as they stand); a formatter ICU
  /// cannot make at all (no locale data) is a packaging error and stops the program.
  explicit DateFormatter(std::string pattern, Locale locale = Locale::current(),
                         TimeZone timeZone = TimeZone::current());
  ~DateFormatter();
  DateFormatter(const DateFormatter&);
  DateFormatter& operator=(const DateFormatter&);

  /// The locale's short date style and short time style as one pattern ("M/d/yy, h:mm a" in
  /// English), for a formatter of the locale's own short date and time.
  static std::string shortDateTimePattern(const Locale& locale);
  /// The locale's medium time style without a date ("h:mm:ss a" in en_US).
  static std::string mediumTimePattern(const Locale& locale);

  std::string string(Date date) const;

  const std::string& pattern() const { return pattern_; }
  const Locale& locale() const { return locale_; }
  const TimeZone& timeZone() const { return timeZone_; }

 private:
  struct Impl;
  std::string pattern_;
  Locale locale_;
  TimeZone timeZone_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
