#pragma once

// Reading a GPX file (1.0 or 1.1) into locations for a replay.
//
// Every <trkpt> of every track and segment, in document order, becomes one location:
//  - time from <time> (ISO 8601, UTC unless an offset is given), coordinate from lat/lon,
//    altitude from <ele>;
//  - speed (m/s) and course (degrees) from GPX 1.0's <speed>/<course>, or from elements of those
//    names inside <extensions> (e.g. a track-point extension's speed and course); where a point
//    has neither they are derived from its neighbours (deriveMissingMotion);
//  - accuracies from <hdop>/<vdop> times kUserEquivalentRangeError, otherwise the documented
//    defaults of replay_track.hpp.
// A point without a readable time or position, with a latitude or longitude out of range, or
// marked <fix>none</fix> is skipped and counted; the rest of the file is still read.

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

struct GpxReadResult {
  std::vector<Location> locations;  // in document order
  std::size_t skippedPoints = 0;    // track points that could not be used
};

/// Throws LocationFileError when the text is not a GPX document.
GpxReadResult parseGpx(std::string_view xml);
/// Throws LocationFileError when the file cannot be read or is not a GPX document.
GpxReadResult readGpxFile(const std::filesystem::path& path);

/// A replay of the file's track points. Throws LocationFileError as readGpxFile does.
std::shared_ptr<ReplayLocationSource> makeGpxReplaySource(const std::filesystem::path& path,
                                                          RunLoop& runLoop,
                                                          ReplayOptions options = {});

}  // namespace platform
