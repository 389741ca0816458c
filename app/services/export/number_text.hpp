#pragma once

#include <cstddef>
#include <string>

namespace korvane {

/// The number text of the exported files (CSV, GPX, KML): the shortest decimal text that reads
/// back as the same double, independent of the locale.
///
///   fixed notation, at least one digit after the point     0.0  12.5  -0.25  55.751244
///   non-zero magnitude below 0.0001 or above 2^54           1e-05  2.5e-06  -3.75e-05  1.8e+16
///   (the significant digits, a point only when there are several, "e", a sign, two digits
///   at least)
///   negative zero                                           -0.0
///   not a number, infinities                                nan  inf  -inf
struct NumberText {
  /// Longest text written: sign, 17 significant digits, point, "e", sign, three digits, or a
  /// fixed text of 2^54 with its fraction (well below this).
  static constexpr std::size_t kMaxLength = 32;

  /// Writes the text at `out` (room for kMaxLength characters) and returns its length.
  static std::size_t write(double value, char* out);

  static void append(double value, std::string& text);
  static std::string of(double value);
};

}  // namespace korvane
