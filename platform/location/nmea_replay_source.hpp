#pragma once

// Reading an NMEA 0183 log into locations for a replay.
//
// Sentences of any talker (GP, GN, GL, ...) of the types RMC, GGA, GSA and VTG are read; other
// types are ignored and counted. Every sentence must end in a "*hh" checksum that matches; a
// sentence with a wrong or missing checksum, with a field that does not parse, or longer than
// kMaxSentenceBytes is skipped and counted as bad, and reading goes on. Empty lines and lines
// starting with '#' are comments. A file is read line by line, never held whole.
//
// Sentences are grouped into fixes: RMC and GGA carry the time of day, and one with a new time
// starts a new fix; GSA and VTG belong to the fix in progress. A fix becomes a location when it
// has a position and nothing in it says "no fix" (RMC status V, GGA quality 0, GSA mode 1):
//  - coordinate from GGA, else RMC; altitude (above mean sea level) from GGA;
//  - date from the latest RMC (a log without any RMC is dated 2001-01-01); the date moves on a
//    day when the time of day falls back by more than twelve hours;
//  - speed from VTG's km/h, else VTG's knots, else RMC's knots; course from VTG, else RMC; a fix
//    with neither is given one from its neighbours (deriveMissingMotion);
//  - accuracies from the HDOP (GSA, else GGA) and GSA's VDOP as in replay_track.hpp.
// A fix whose speed, altitude or dilutions are beyond belief (isPlausible), or whose position
// jumps beyond any vehicle (dropImplausibleJumps), is dropped and counted.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/replay_location_source.hpp"
#include "platform/location/replay_track.hpp"

namespace platform {

class RunLoop;

/// Longest line taken for a sentence; NMEA's own limit is 82 characters.
inline constexpr std::size_t kMaxSentenceBytes = 1024;

struct NmeaReadResult {
  std::vector<Location> locations;   // one per fix, in log order
  std::size_t badSentences = 0;      // checksum wrong or missing, or a field unreadable
  std::size_t ignoredSentences = 0;  // well-formed sentences of other types
  std::size_t implausibleFixes = 0;  // fixes dropped for values or jumps beyond belief

  /// What was left out that a user should hear of ("3 bad sentences, 1 implausible fix");
  /// sentences of other types are routine and not named. Empty if nothing.
  std::string leftOut() const;
  /// Why no location came out, for an error message.
  std::string whyNoFix() const;
};

/// Never throws: an unreadable line is a bad sentence.
NmeaReadResult parseNmea(std::string_view text);
/// Reads the rest of `reader` as an NMEA log; `path` names it in errors. Throws
/// LocationFileError only when it cannot be read (or holds more than kMaxTrackFileBytes).
NmeaReadResult readNmea(files::FileReader& reader, const std::filesystem::path& path);
/// Throws LocationFileError, naming the file, only when it cannot be read.
NmeaReadResult readNmeaFile(const std::filesystem::path& path);

/// A replay of the log's fixes. Throws LocationFileError as readNmeaFile does, and when the log
/// holds no usable fix.
std::shared_ptr<ReplayLocationSource> makeNmeaReplaySource(const std::filesystem::path& path,
                                                           RunLoop& runLoop,
                                                           ReplayOptions options = {});

}  // namespace platform
