#pragma once

// Reads, before the store is loaded, the time of the newest point of an interrupted recording,
// so that a restarted clock can start no earlier than the trip it will resume.
//
// Invariants:
//   1. The probe changes no store file and no log, and lets SQLite meet a write-ahead log only
//      once the log was judged to belong to the file it lies beside (write_ahead_log_owner.hpp):
//      any other file it reads as it is, without its log (SQLite's immutable mode), and an empty
//      file not at all, since SQLite removes the log of an empty database it opens. The load then
//      finds every file and log as the last run left them.

#include <filesystem>
#include <optional>

#include "platform/foundation/date.hpp"

namespace korvane {

/// The newest point time of the crash-recovery trip in the store files of `documents` (the main
/// and the local store), as the load will find it, read without changing them; none when no file
/// holds such a point or a file cannot be read.
std::optional<platform::Date> lastInterruptedPointTime(const std::filesystem::path& documents);

}  // namespace korvane
