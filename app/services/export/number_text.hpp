#pragma once

#include <cstddef>
#include <string>

namespace korvane {

/// The number texts of the exported files: the shortest decimal text that reads back as the same
/// double, independent of the locale.
///
/// CSV (`write`):
///   fixed notation, at least one digit after the point     0.0  12.5  -0.25  55.751244
///   non-zero magnitude below 0.0001 or above 2^54           1e-05  2.5e-06  -3.75e-05  1.8e+16
///   (the significant digits, a point only when there are several, "e", a sign, two digits
///   at least)
///   negative zero                                           -0.0
///   not a number, infinities                                nan  inf  -inf
///
/// GPX and KML (`writeDecimal`): XML Schema decimals, which have no exponent, so every finite
/// value takes the fixed notation with the same digits (0.00001, 18014398509481988.0); a
/// value that is not finite has no text at all.
struct NumberText {
  /// Longest text written: sign, 17 significant digits, point, "e", sign, three digits, or a
  /// fixed text of 2^54 with its fraction (well below this).
  static constexpr std::size_t kMaxLength = 32;

  /// Writes the text at `out` (room for kMaxLength characters) and returns its length.
  static std::size_t write(double value, char* out);

  /// Longest decimal text: sign, "0.", 323 zeros and the digits of the smallest subnormal; or
  /// the 309 integer digits of the largest double and ".0".
  static constexpr std::size_t kMaxDecimalLength = 344;

  /// Writes the decimal text at `out` (room for kMaxDecimalLength characters) and returns its
  /// length: 0 for a value that is not finite.
  static std::size_t writeDecimal(double value, char* out);
  static std::string decimalOf(double value);

  static void append(double value, std::string& text);
  static std::string of(double value);
};

}  // namespace korvane
