#include "platform/foundation/number_formatter.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/plain_decimal_writer.hpp"

namespace platform {
namespace {

std::string icuNumberText(const icu::number::LocalizedNumberFormatter& format, double value) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = format.formatDouble(value, status).toString(status);
  std::string result;
  if (U_SUCCESS(status)) text.toUTF8String(result);
  return result;
}

std::string numberSymbol(const icu::DecimalFormatSymbols& symbols,
                         icu::DecimalFormatSymbols::ENumberFormatSymbol symbol) {
  std::string text;
  symbols.getConstSymbol(symbol).toUTF8String(text);
  return text;
}

// The group sizes ICU uses for `format`, read off its text for a long integer: {primary,
// secondary}, or nothing when the groups are not plain runs of ASCII digits.
std::optional<std::pair<int, int>> groupSizes(const icu::number::LocalizedNumberFormatter& format,
                                              const std::string& separator) {
  const std::string text = icuNumberText(format, 1234567890123.0);
  const std::size_t end = std::min(text.find_first_not_of("0123456789" + separator), text.size());
  std::vector<int> groups{0};
  for (std::size_t i = 0; i < end;) {
    if (!separator.empty() && text.compare(i, separator.size(), separator) == 0) {
      groups.push_back(0);
      i += separator.size();
    } else {
      ++groups.back();
      ++i;
    }
  }
  if (groups.size() == 1) return std::pair{0, 0};  // no grouping at all
  const int primary = groups.back();
  const int secondary = groups.size() > 2 ? groups[groups.size() - 2] : primary;
  return std::pair{primary, secondary};
}

// Values whose ICU texts the plain writer must reproduce before it may stand in for ICU: signs,
// zero cut from both sides, every grouping length, fractions that are not exact in binary.
constexpr double kProbeValues[] = {0.0,
                                   -0.0,
                                   0.04,
                                   -0.04,
                                   0.3,
                                   1.15,
                                   -2.675,
                                   7,
                                   -12.99,
                                   123.456,
                                   1234.5,
                                   -12345.67,
                                   123456,
                                   1234567.891,
                                   -12345678.9,
                                   123456789012.25,
                                   0.1 + 0.2,
                                   999999.99999,
                                   987654321012345.0};

// The locale's plain style when it writes `format`'s numbers exactly as ICU does, else nothing
// (a locale with other digits, or signs and groups placed another way).
std::optional<PlainDecimalStyle> plainStyle(const icu::Locale& locale,
                                            const icu::number::LocalizedNumberFormatter& format,
                                            int fractionDigits) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return std::nullopt;
  PlainDecimalStyle style;
  style.decimalSeparator =
      numberSymbol(symbols, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
  style.groupingSeparator =
      numberSymbol(symbols, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
  style.minusSign = numberSymbol(symbols, icu::DecimalFormatSymbols::kMinusSignSymbol);
  const auto sizes = groupSizes(format, style.groupingSeparator);
  if (!sizes) return std::nullopt;
  std::tie(style.primaryGrouping, style.secondaryGrouping) = *sizes;
  // The fewest leading digits that ICU groups (Spanish leaves 1234 whole but groups 12345).
  for (double probe = 1000; style.minimumGroupingDigits < 4; probe *= 10) {
    const std::optional<std::string> plain = plainDecimalText(probe, fractionDigits, style);
    if (plain && *plain == icuNumberText(format, probe)) break;
    ++style.minimumGroupingDigits;
  }
  for (const double probe : kProbeValues) {
    const std::optional<std::string> plain = plainDecimalText(probe, fractionDigits, style);
    if (!plain || *plain != icuNumberText(format, probe)) return std::nullopt;
  }
  return style;
}

}  // namespace

struct NumberFormatter::Impl {
  // A LocalizedNumberFormatter is immutable and documented thread-safe, so no lock is needed.
  icu::number::LocalizedNumberFormatter format;
  // Set when the locale's texts are plain ASCII digits that the writer reproduces exactly: then
  // no ICU objects are built per call.
  std::optional<PlainDecimalStyle> plain;
};

NumberFormatter::NumberFormatter(Locale locale, int fractionDigits)
    : locale_(std::move(locale)), fractionDigits_(std::clamp(fractionDigits, 0, 100)) {
  // ICU accepts at most 999 fraction digits; anything past a double's precision is noise anyway.
  const icu::Locale icuLocale = icu::Locale::createCanonical(locale_.identifier().c_str());
  auto format = icu::number::NumberFormatter::withLocale(icuLocale)
                    .precision(icu::number::Precision::fixedFraction(fractionDigits_))
                    .roundingMode(UNUM_ROUND_DOWN)
                    .grouping(UNUM_GROUPING_AUTO)
                    .sign(UNUM_SIGN_NEGATIVE);  // -0.04 cut to one digit is "0.0", not "-0.0"
  auto plain = plainStyle(icuLocale, format, fractionDigits_);
  impl_ = std::make_shared<const Impl>(Impl{std::move(format), std::move(plain)});
}

NumberFormatter::~NumberFormatter() = default;
NumberFormatter::NumberFormatter(const NumberFormatter&) = default;
NumberFormatter& NumberFormatter::operator=(const NumberFormatter&) = default;

std::string NumberFormatter::string(double value) const {
  if (impl_->plain) {
    if (std::optional<std::string> text = plainDecimalText(value, fractionDigits_, *impl_->plain)) {
      return std::move(*text);
    }
  }
  return icuNumberText(impl_->format, value);
}

}  // namespace platform
