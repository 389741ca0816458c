#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/replay_location_source.hpp"

namespace platform {

class RunLoop;

/// The fixes of a track file and what was left out of it.
struct ReplayFileContents {
  std::vector<Location> locations;
  std::string leftOut;  // "3 bad sentences, 1 implausible fix"; empty when nothing was
};

/// Reads a GPX or NMEA file, told apart by content: a file whose first non-blank character is
/// '<' (after a byte-order mark, UTF-8 or UTF-16) is read as GPX, any other as NMEA. Throws
/// LocationFileError, with a message that names the file and says what is wrong, when the file
/// cannot be read, is too large, is not GPX (as GPX), or yields no fix at all (empty, UTF-16
/// or binary where NMEA text was due, every sentence bad, ...).
ReplayFileContents readReplayFile(const std::filesystem::path& path);

/// A replay of readReplayFile's fixes; throws as it does.
std::shared_ptr<ReplayLocationSource> makeReplaySourceForFile(const std::filesystem::path& path,
                                                              RunLoop& runLoop,
                                                              ReplayOptions options = {});

}  // namespace platform
