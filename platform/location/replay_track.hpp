#pragma once

// What the GPX and NMEA readers share: the error they throw, the accuracy a dilution of
// precision stands for, the defaults for files that carry none, and the speed and course of
// fixes that report neither.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/location/location.hpp"

namespace platform {

/// A track file that cannot be read at all (missing, not XML, not GPX). Single bad records
/// inside a readable file are skipped and counted instead.
class LocationFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Metres of position error per unit of dilution of precision (the user-equivalent range
/// error of a consumer receiver): an HDOP of 1.0 stands for a 5 m horizontal accuracy.
inline constexpr double kUserEquivalentRangeError = 5.0;
/// Horizontal accuracy of a fix whose file gives no HDOP, metres (an open-sky receiver).
inline constexpr double kDefaultHorizontalAccuracy = 5.0;
/// Vertical accuracy of a fix with an altitude but no VDOP, metres. A fix without an altitude
/// has an invalid (negative) vertical accuracy.
inline constexpr double kDefaultVerticalAccuracy = 10.0;

/// Horizontal and vertical accuracies from optional dilutions of precision and whether the
/// fix has an altitude.
struct ReplayAccuracies {
  double horizontal;  // metres
  double vertical;    // metres; -1 without an altitude
};
ReplayAccuracies accuraciesFromDilution(std::optional<double> hdop, std::optional<double> vdop,
                                        bool hasAltitude);

/// Fills in the speed and course of every location that has none (speed negative or NaN,
/// course negative), from its neighbours in the list: the distance and initial bearing on the
/// WGS84 ellipsoid from the previous to the next location over the time between them (the
/// first and last use themselves in place of the missing neighbour). Where the time between
/// the neighbours is not positive the value stays undefined; where they share one position
/// the speed is 0 and the course stays invalid.
void deriveMissingMotion(std::vector<Location>& locations);

/// `text` without leading and trailing blanks (space, tab, CR, LF).
std::string_view trimmedText(std::string_view text);

/// The finite decimal number that is the whole of `text` (a leading '+' allowed); nothing for
/// an empty text, anything else, NaN or infinity.
std::optional<double> finiteNumber(std::string_view text);

/// The instant of a UTC calendar date and a time of day in seconds. Proleptic Gregorian.
Date dateFromUtc(int year, int month, int day, double secondsOfDay);

}  // namespace platform
