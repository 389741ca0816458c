#include "platform/foundation/date_formatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <mutex>

#include "platform/foundation/fatal_error.hpp"

namespace platform {

struct DateFormatter::Impl {
  // icu::SimpleDateFormat::format() is const but writes into the formatter's own calendar, so two
  // threads may not format with one instance at the same time: every use holds `mutex`.
  std::mutex mutex;
  std::unique_ptr<icu::SimpleDateFormat> format;  // guarded by mutex
};

DateFormatter::DateFormatter(std::string pattern, Locale locale, TimeZone timeZone)
    : pattern_(std::move(pattern)),
      locale_(std::move(locale)),
      timeZone_(std::move(timeZone)),
      impl_(std::make_shared<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  impl_->format = std::make_unique<icu::SimpleDateFormat>(
      icu::UnicodeString::fromUTF8(pattern_),
      icu::Locale::createCanonical(locale_.identifier().c_str()), status);
  if (U_FAILURE(status)) {
    fatalError("DateFormatter: ICU cannot make a formatter for the pattern \"" + pattern_ +
               "\": " + u_errorName(status));
  }
  impl_->format->adoptTimeZone(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_.identifier())));
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(const DateFormatter&) = default;
DateFormatter& DateFormatter::operator=(const DateFormatter&) = default;

std::string DateFormatter::string(Date date) const {
  icu::UnicodeString text;
  {
    std::lock_guard lock(impl_->mutex);  // guards impl_->format (see Impl)
    impl_->format->format(date.unixTime() * 1000.0, text);
  }
  std::string result;
  text.toUTF8String(result);
  return result;
}

namespace {

/// The pattern ICU made for a style; `fallback` when ICU made no pattern-based format.
std::string patternOf(std::unique_ptr<icu::DateFormat> format, const char* fallback) {
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (simple == nullptr) return fallback;  // ICU always makes a simple format
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  std::string result;
  pattern.toUTF8String(result);
  return result;
}

}  // namespace

std::string DateFormatter::shortDateTimePattern(const Locale& locale) {
  return patternOf(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                       icu::DateFormat::kShort, icu::DateFormat::kShort,
                       icu::Locale::createCanonical(locale.identifier().c_str()))),
                   "yyyy-MM-dd HH:mm");
}

std::string DateFormatter::mediumTimePattern(const Locale& locale) {
  return patternOf(
      std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(
          icu::DateFormat::kMedium, icu::Locale::createCanonical(locale.identifier().c_str()))),
      "HH:mm:ss");
}

}  // namespace platform
