#pragma once

#include <filesystem>
#include <memory>

#include "platform/location/replay_location_source.hpp"

namespace platform {

class RunLoop;

/// A replay of a GPX or NMEA file, told apart by content: a file whose first non-blank
/// character is '<' is read as GPX, any other as NMEA. Throws LocationFileError when the file
/// cannot be read or (as GPX) is not a GPX document.
std::shared_ptr<ReplayLocationSource> makeReplaySourceForFile(const std::filesystem::path& path,
                                                              RunLoop& runLoop,
                                                              ReplayOptions options = {});

}  // namespace platform
