#pragma once

// What the GPX and NMEA readers share: the error they throw, the accuracy a dilution of
// precision stands for, the defaults for files that carry none, the bounds of a believable fix,
// and the speed and course of fixes that report neither.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/location/location.hpp"

namespace platform {

/// A track file that cannot be read at all (missing, not XML, not GPX). Single bad records
/// inside a readable file are skipped and counted instead.
class LocationFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Bytes of a track file the readers take at most: some ten million points, far beyond any
/// trip.
inline constexpr std::uint64_t kMaxTrackFileBytes = 1ull << 30;

/// The track file at `path`, opened for reading with the kMaxTrackFileBytes bound. Throws
/// LocationFileError ("<path>: cannot open it: <reason>", "<path>: it is a FIFO, not a regular
/// file", "<path>: the file is larger than 1024 MiB") when it cannot be opened or is no regular
/// file of at most that size.
files::FileReader openTrackFile(const std::filesystem::path& path);

/// Why reading a track file failed, from the errno of a files::FileReader: "the file is larger
/// than 1024 MiB" for EFBIG, "cannot read it: <reason>" otherwise.
std::string trackFileReadError(int errorNumber);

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

/// Bounds of a believable fix. A value a file states beyond them is taken for corrupt data and
/// the whole fix is dropped and counted (a speed of 1e308 would otherwise become a trip's
/// average); values the file leaves out are not checked.
inline constexpr double kMaxPlausibleSpeed = 300;       // m/s (1,080 km/h)
inline constexpr double kMinPlausibleAltitude = -1000;  // metres (the lowest dry land is -430)
inline constexpr double kMaxPlausibleAltitude = 20000;  // metres (above any airliner)
inline constexpr double kMaxPlausibleDilution = 100;    // HDOP or VDOP (receivers stop at 99.9)
/// Largest offset from UTC a time may carry (UTC+14:00 is the easternmost zone), seconds.
inline constexpr double kMaxPlausibleZoneOffset = 14 * 3600;

/// What a file states for one fix, for the plausibility check (nothing where it says nothing).
struct StatedFixValues {
  std::optional<double> speed;     // m/s; a negative speed means "unknown" and passes
  std::optional<double> altitude;  // metres
  std::optional<double> hdop;
  std::optional<double> vdop;
};
/// Whether every stated value is finite and within the bounds above.
bool isPlausible(const StatedFixValues& values);

/// Drops the fixes that jump beyond any vehicle and returns how many it dropped. A fix is out of
/// reach of another when covering the distance between them in the time between them (a second
/// at least: files give whole seconds) takes more than kMaxPlausibleSpeed. A fix out of reach of
/// the last fix kept is dropped unless the fix after it confirms the move (within its reach and
/// out of reach of the last fix kept): one stray fix goes, a track that really moved on stays.
/// The first fix goes when the second is out of its reach but within reach of the third.
std::size_t dropImplausibleJumps(std::vector<Location>& locations);

/// Fills in the speed and course of every location that has none (speed negative or NaN,
/// course negative), from its neighbours in the list: the distance and initial bearing on the
/// WGS84 ellipsoid from the previous to the next location over the time between them (the
/// first and last use themselves in place of the missing neighbour). Where the time between
/// the neighbours is not positive the value stays undefined; where they share one position
/// the speed is 0 and the course stays invalid. A derived speed above kMaxPlausibleSpeed (a
/// jump in position) stays undefined too.
void deriveMissingMotion(std::vector<Location>& locations);

/// A count and the noun it counts, for countedList.
struct Counted {
  std::size_t count;
  std::string_view one;   // "implausible fix"
  std::string_view many;  // "implausible fixes"
};
/// "3 bad sentences, 1 implausible fix": each non-zero count with its noun; empty when every
/// count is zero.
std::string countedList(std::initializer_list<Counted> counts);

/// `text` without leading and trailing blanks (space, tab, CR, LF).
std::string_view trimmedText(std::string_view text);

/// The finite decimal number that is the whole of `text` (a leading '+' allowed); nothing for
/// an empty text, anything else, NaN or infinity.
std::optional<double> finiteNumber(std::string_view text);

/// The instant of a UTC calendar date and a time of day in seconds. Proleptic Gregorian.
Date dateFromUtc(int year, int month, int day, double secondsOfDay);

}  // namespace platform
