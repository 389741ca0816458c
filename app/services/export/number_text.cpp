#include "app/services/export/number_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvane {
namespace {

constexpr double kLowestFixed = 0.0001;
constexpr double kHighestFixed = 18014398509481984.0;  // 2^54

// The shortest digits that read back as a finite, non-zero double, and the power of ten of the
// first one: 1234.5 is "12345" with exponent 3, 0.00003 is "3" with exponent -5.
struct ShortestDigits {
  explicit ShortestDigits(double value) {
    // Dragonbox gives the shortest round-trip digits as an integer and a power of ten (the
    // digits std::to_chars writes, as both are shortest and nearest with ties to even), without
    // a text to format and read back.
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    negative = std::signbit(value);
    count = static_cast<int>(
        std::to_chars(digits, digits + sizeof digits, decimal.significand).ptr - digits);
    exponent = decimal.exponent + count - 1;
    while (count > 1 && digits[count - 1] == '0') --count;
  }
  bool negative = false;
  char digits[20];
  int count = 0;
  int exponent = 0;
};

// Plain decimal notation of the digits, at least one digit on each side of the point.
char* writeFixed(const ShortestDigits& shortest, char* o) {
  const int exponent = shortest.exponent;
  const int count = shortest.count;
  if (exponent < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = -1; i > exponent; --i) *o++ = '0';
    std::memcpy(o, shortest.digits, count);
    return o + count;
  }
  const int integerDigits = exponent + 1;
  for (int i = 0; i < integerDigits; ++i) *o++ = i < count ? shortest.digits[i] : '0';
  *o++ = '.';
  if (count > integerDigits) {
    std::memcpy(o, shortest.digits + integerDigits, count - integerDigits);
    return o + count - integerDigits;
  }
  *o++ = '0';
  return o;
}

}  // namespace

std::size_t NumberText::write(double value, char* out) {
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0) {
      std::memcpy(out, "-inf", 4);
      return 4;
    }
    std::memcpy(out, "inf", 3);
    return 3;
  }
  if (value == 0) {
    if (std::signbit(value)) {
      std::memcpy(out, "-0.0", 4);
      return 4;
    }
    std::memcpy(out, "0.0", 3);
    return 3;
  }

  const ShortestDigits shortest(value);
  char* o = out;
  if (shortest.negative) *o++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude >= kLowestFixed && magnitude <= kHighestFixed) {
    return static_cast<std::size_t>(writeFixed(shortest, o) - out);
  }
  *o++ = shortest.digits[0];
  if (shortest.count > 1) {
    *o++ = '.';
    std::memcpy(o, shortest.digits + 1, shortest.count - 1);
    o += shortest.count - 1;
  }
  *o++ = 'e';
  *o++ = shortest.exponent < 0 ? '-' : '+';
  const int absExponent = std::abs(shortest.exponent);
  if (absExponent < 10) *o++ = '0';
  o = std::to_chars(o, o + 4, absExponent).ptr;
  return static_cast<std::size_t>(o - out);
}

std::size_t NumberText::writeDecimal(double value, char* out) {
  if (!std::isfinite(value)) return 0;
  if (value == 0) return write(value, out);
  const ShortestDigits shortest(value);
  char* o = out;
  if (shortest.negative) *o++ = '-';
  return static_cast<std::size_t>(writeFixed(shortest, o) - out);
}

std::string NumberText::decimalOf(double value) {
  char buffer[kMaxDecimalLength];
  return std::string(buffer, writeDecimal(value, buffer));
}

void NumberText::append(double value, std::string& text) {
  char buffer[kMaxLength];
  text.append(buffer, write(value, buffer));
}

std::string NumberText::of(double value) {
  std::string text;
  append(value, text);
  return text;
}

}  // namespace korvane
