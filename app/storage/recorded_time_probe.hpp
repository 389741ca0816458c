#pragma once

// Reads, before the store is loaded, the time of the newest point of an interrupted recording,
// so that a restarted clock can start no earlier than the trip it will resume.

#include <filesystem>
#include <optional>

#include "platform/foundation/date.hpp"

namespace korvane {

/// The newest point time of the crash-recovery trip in the store files of `documents` (the main
/// and the local store), read without changing them; none when no file holds such a point or a
/// file cannot be read.
std::optional<platform::Date> lastInterruptedPointTime(const std::filesystem::path& documents);

}  // namespace korvane
