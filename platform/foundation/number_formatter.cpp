#include "platform/foundation/number_formatter.hpp"

#include <unicode/numberformatter.h>

#include <algorithm>

namespace platform {

struct NumberFormatter::Impl {
  // A LocalizedNumberFormatter is immutable and documented thread-safe, so no lock is needed.
  icu::number::LocalizedNumberFormatter format;
};

NumberFormatter::NumberFormatter(Locale locale, int fractionDigits)
    : locale_(std::move(locale)), fractionDigits_(std::clamp(fractionDigits, 0, 100)) {
  // ICU accepts at most 999 fraction digits; anything past a double's precision is noise anyway.
  auto format = icu::number::NumberFormatter::withLocale(
                    icu::Locale::createCanonical(locale_.identifier().c_str()))
                    .precision(icu::number::Precision::fixedFraction(fractionDigits_))
                    .roundingMode(UNUM_ROUND_DOWN)
                    .grouping(UNUM_GROUPING_AUTO)
                    .sign(UNUM_SIGN_NEGATIVE);  // -0.04 cut to one digit is "0.0", not "-0.0"
  impl_ = std::make_shared<const Impl>(Impl{std::move(format)});
}

NumberFormatter::~NumberFormatter() = default;
NumberFormatter::NumberFormatter(const NumberFormatter&) = default;
NumberFormatter& NumberFormatter::operator=(const NumberFormatter&) = default;

std::string NumberFormatter::string(double value) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = impl_->format.formatDouble(value, status).toString(status);
  std::string result;
  if (U_SUCCESS(status)) text.toUTF8String(result);
  return result;
}

}  // namespace platform
