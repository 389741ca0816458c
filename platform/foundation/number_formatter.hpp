#pragma once

#include <memory>
#include <string>

#include "platform/foundation/locale.hpp"

namespace platform {

/// Decimal numbers in a locale (its grouping and decimal separators) with exactly
/// `fractionDigits` fraction digits, cut toward zero: 12.99 with 0 digits is "12", -1.26 with 1
/// digit is "-1.2", never taken to the nearest value. A value cut to zero carries no minus sign.
///
/// Where the locale writes plain ASCII digits, texts are written without ICU by a writer that,
/// when the formatter is made, must reproduce ICU's texts for a set of probe values; other locales,
/// NaN, infinities and values of 1e15 or more go through ICU.
///
/// Thread-safe: the ICU formatter and the plain style behind it are immutable. Copies share them.
class NumberFormatter {
 public:
  explicit NumberFormatter(Locale locale = Locale::current(), int fractionDigits = 0);
  ~NumberFormatter();
  NumberFormatter(const NumberFormatter&);
  NumberFormatter& operator=(const NumberFormatter&);

  /// NaN and infinities are written the locale's way ("NaN", "∞").
  std::string string(double value) const;

  const Locale& locale() const { return locale_; }
  int fractionDigits() const { return fractionDigits_; }

 private:
  struct Impl;
  Locale locale_;
  int fractionDigits_;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace platform
