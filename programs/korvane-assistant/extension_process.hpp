#pragma once

// Running an extension as the system does: its own process, one request, its answer read from
// its output. The wait is bounded: a child that does not finish in time is killed.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::assistant {

struct ExtensionRun {
  std::optional<int> exitCode;  // none: it did not exit normally (killed, timed out, crashed)
  std::string output;           // what it wrote to stdout, at most kMaxOutputBytes
  std::string problem;          // why it could not run or finish, when it did not
};

inline constexpr std::size_t kMaxExtensionOutputBytes = 64 * 1024;
inline constexpr std::chrono::milliseconds kExtensionTimeout{10000};

/// Runs `program` with `arguments` (no shell), its stderr passed through, and waits at most
/// `timeout` for it to end.
ExtensionRun runExtension(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout = kExtensionTimeout);

}  // namespace korvane::assistant
