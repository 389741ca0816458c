#include "app/services/export/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace korvane {
namespace {

constexpr double kLowestFixed = 0.0001;
constexpr double kHighestFixed = 18014398509481984.0;  // 2^54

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

  // The shortest round-trip digits come from to_chars in scientific form ("-1.2345e+03"); the
  // layout of the rule is then built from those digits and the decimal exponent.
  char sci[kMaxLength];
  const std::to_chars_result result =
      std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* end = result.ptr;
  const char* p = sci;
  char* o = out;
  if (*p == '-') {
    *o++ = '-';
    ++p;
  }
  char digits[20];
  int digitCount = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[digitCount++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

  const double magnitude = std::fabs(value);
  if (magnitude < kLowestFixed || magnitude > kHighestFixed) {
    *o++ = digits[0];
    if (digitCount > 1) {
      *o++ = '.';
      std::memcpy(o, digits + 1, digitCount - 1);
      o += digitCount - 1;
    }
    *o++ = 'e';
    *o++ = exponent < 0 ? '-' : '+';
    const int absExponent = exponent < 0 ? -exponent : exponent;
    if (absExponent < 10) *o++ = '0';
    o = std::to_chars(o, o + 4, absExponent).ptr;
    return static_cast<std::size_t>(o - out);
  }

  // Fixed notation: `exponent` is the power of ten of the first digit (-4 .. 16 here).
  if (exponent < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = -1; i > exponent; --i) *o++ = '0';
    std::memcpy(o, digits, digitCount);
    o += digitCount;
  } else {
    const int integerDigits = exponent + 1;
    for (int i = 0; i < integerDigits; ++i) *o++ = i < digitCount ? digits[i] : '0';
    *o++ = '.';
    if (digitCount > integerDigits) {
      std::memcpy(o, digits + integerDigits, digitCount - integerDigits);
      o += digitCount - integerDigits;
    } else {
      *o++ = '0';
    }
  }
  return static_cast<std::size_t>(o - out);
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
