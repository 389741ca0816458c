/*
 * Writes a finite double below 1e15 in magnitude as plain decimal text, with a fixed number of
 * fraction digits that are cut, not rounded. The digits are produced once without any locale, then
 * split, cut and copied out with the style's sign and separators. An empty result means the value
 * was declined.
 */
#include "platform/foundation/plain_decimal_writer.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace platform {

std::optional<std::string> plainDecimalText(double value, int fractionDigits,
                                            const PlainDecimalStyle& style) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15 || fractionDigits < 0 ||
      fractionDigits > 100) {
    return std::nullopt;
  }
  // Tiny values whose leading zeros do not fit are left to ICU too.
  char buffer[64];
  // With no precision given, these are the shortest digits that read back as the same double, so
  // 0.29 cut to two places stays 0.29, not 0.28.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return std::nullopt;
  std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
  const std::string_view integer = digits.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  const auto kept = static_cast<std::size_t>(fractionDigits);
  if (fraction.size() > kept) fraction = fraction.substr(0, kept);  // cut toward zero

  // Judged after the cut, so -0.004 at two places gives 0.00 without a minus sign.
  const bool cutToZero = integer.find_first_not_of('0') == std::string_view::npos &&
                         fraction.find_first_not_of('0') == std::string_view::npos;
  std::string text;
  text.reserve(integer.size() * 2 + kept + 8);
  if (negative && !cutToZero) text.append(style.minusSign);

  const auto length = static_cast<int>(integer.size());
  const bool grouped =
      style.primaryGrouping > 0 && length - style.primaryGrouping >= style.minimumGroupingDigits;
  const int secondary =
      style.secondaryGrouping > 0 ? style.secondaryGrouping : style.primaryGrouping;
  for (int i = 0; i < length; ++i) {
    const int left = length - i;  // digits from this one to the decimal separator
    // Testing grouped first keeps a zero secondary out of the modulo. With sizes 3 and 2, 1234567
    // is split where 5 and 3 digits are left: 12,34,567.
    if (grouped && i > 0 && left >= style.primaryGrouping &&
        (left - style.primaryGrouping) % secondary == 0) {
      text.append(style.groupingSeparator);
    }
    text.push_back(integer[static_cast<std::size_t>(i)]);
  }
  if (kept > 0) {
    text.append(style.decimalSeparator);
    text.append(fraction);
    text.append(kept - fraction.size(), '0');
  }
  return text;
}

}  // namespace platform
