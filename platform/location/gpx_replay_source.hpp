#pragma once

// Reading a GPX file (1.0 or 1.1) into locations for a replay.
//
// Every <trkpt> of every track and segment, in document order, becomes one location:
//  - time from <time> (ISO 8601, UTC unless an offset of at most 14:00 is given), coordinate
//    from lat/lon, altitude from <ele>;
//  - speed (m/s) and course (degrees) from GPX 1.0's <speed>/<course>, or from elements of those
//    names inside <extensions> (e.g. a track-point extension's speed and course); where a point
//    has neither they are derived from its neighbours (deriveMissingMotion);
//  - accuracies from <hdop>/<vdop> times kUserEquivalentRangeError, otherwise the documented
//    defaults of replay_track.hpp.
// Of each child the first of its name counts, and of that child its first text. A point without
// a readable time or position, with a latitude or longitude out of range, or marked
// <fix>none</fix> is skipped and counted; a point whose values are beyond belief (isPlausible)
// or whose position jumps beyond any vehicle (dropImplausibleJumps) is dropped and counted
// apart; the rest of the file is still read.
//
// The document is read as a stream (libxml2's SAX2 parser), and the dropping and deriving above
// look only a few fixes ahead, so memory does not grow with the file beyond the locations kept
// (none with streamGpxFile). Entities are not expanded and nothing is fetched from the
// network; a file that is not well-formed XML is refused as a whole, even after good points.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/replay_location_source.hpp"
#include "platform/location/replay_track.hpp"

namespace platform {

class RunLoop;

struct GpxReadResult {
  std::vector<Location> locations;   // in document order
  std::size_t skippedPoints = 0;     // track points that could not be used
  std::size_t implausibleFixes = 0;  // track points dropped for values or jumps beyond belief

  /// What was left out, e.g. "2 unusable track points, 1 implausible fix"; empty if nothing.
  std::string leftOut() const;
  /// Why no location came out, for an error message.
  std::string whyNoFix() const;
};

/// Throws LocationFileError when the text is not a GPX document.
GpxReadResult parseGpx(std::string_view xml);
/// Reads the rest of `reader` as a GPX document; `path` names it in errors. Throws
/// LocationFileError when it cannot be read or is not a GPX document.
GpxReadResult readGpx(files::FileReader& reader, const std::filesystem::path& path);
/// Throws LocationFileError, naming the file, when it cannot be read (or holds more than
/// kMaxTrackFileBytes) or is not a GPX document.
GpxReadResult readGpxFile(const std::filesystem::path& path);

/// Where streamGpxFile hands each location, in document order.
using GpxLocationSink = std::function<void(const Location&)>;

/// Reads the file as readGpxFile does, but hands each location to `take` as soon as the fixes
/// after it that decide it have been read, keeping none: memory stays the same for a file of any
/// length. The result holds the counts of what was left out and no locations. Throws as
/// readGpxFile does; `take` may have had some locations by then.
GpxReadResult streamGpxFile(const std::filesystem::path& path, const GpxLocationSink& take);

/// A replay of the file's track points. Throws LocationFileError as readGpxFile does, and when
/// the file holds no usable point.
std::shared_ptr<ReplayLocationSource> makeGpxReplaySource(const std::filesystem::path& path,
                                                          RunLoop& runLoop,
                                                          ReplayOptions options = {});

}  // namespace platform
