#pragma once

// Writes decimal numbers with ASCII digits without ICU, for the locales whose numbers are plain
// ASCII digits with fixed separators: the number formatter's fast path for values on screen.

#include <optional>
#include <string>

namespace platform {

/// How a locale writes a decimal number: its separators, minus sign and digit grouping.
struct PlainDecimalStyle {
  std::string decimalSeparator = ".";
  std::string groupingSeparator = ",";
  std::string minusSign = "-";
  int primaryGrouping = 0;        // digits in the group left of the decimal separator; 0: none
  int secondaryGrouping = 0;      // digits in each group further left
  int minimumGroupingDigits = 1;  // digits needed left of the first separator to group at all
  bool operator==(const PlainDecimalStyle&) const = default;
};

/// `value` cut toward zero to exactly `fractionDigits` digits (0 to 100) in `style`, from the
/// shortest decimal text that reads back as `value` (so 0.3 cut to one digit is "0.3", as ICU
/// writes it). A value cut to zero carries no minus sign. Nothing for a non-finite value or one
/// of 1e15 or more in size, which the caller leaves to ICU.
std::optional<std::string> plainDecimalText(double value, int fractionDigits,
                                            const PlainDecimalStyle& style);

}  // namespace platform
