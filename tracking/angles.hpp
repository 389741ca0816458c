#pragma once

namespace trellium {

/// The value of pi the angle conversions use.
inline constexpr double kPi = 3.141592653589793;

constexpr double degreesToRadians(double degrees) {
  return degrees * kPi / 180.0;
}
constexpr double radiansToDegrees(double radians) {
  return radians * 180.0 / kPi;
}

}  // namespace trellium
