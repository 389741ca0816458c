#pragma once

// Reading an NMEA 0183 log into locations for a replay.
//
// Sentences of any talker (GP, GN, GL, ...) of the types RMC, GGA, GSA and VTG are read; other
// types are ignored and counted. Every sentence must end in a "*hh" checksum that matches; a
// sentence with a wrong or missing checksum, or with a field that does not parse, is skipped and
// counted as bad, and reading goes on. Empty lines and lines starting with '#' are comments.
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

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/replay_location_source.hpp"
#include "platform/location/replay_track.hpp"

namespace platform {

class RunLoop;

struct NmeaReadResult {
  std::vector<Location> locations;   // one per fix, in log order
  std::size_t badSentences = 0;      // checksum wrong or missing, or a field unreadable
  std::size_t ignoredSentences = 0;  // well-formed sentences of other types
};

/// Never throws: an unreadable line is a bad sentence.
NmeaReadResult parseNmea(std::string_view text);
/// Throws LocationFileError only when the file cannot be read.
NmeaReadResult readNmeaFile(const std::filesystem::path& path);

/// A replay of the log's fixes. Throws LocationFileError as readNmeaFile does.
std::shared_ptr<ReplayLocationSource> makeNmeaReplaySource(const std::filesystem::path& path,
                                                           RunLoop& runLoop,
                                                           ReplayOptions options = {});

}  // namespace platform
