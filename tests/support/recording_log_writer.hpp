#pragma once

// RecordingLogWriter: a log writer that keeps every line, for tests that check what was logged.
// Safe to call from any thread (a mutex guards the lines).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tracking/log_writer.hpp"

namespace korvane::testing_support {

class RecordingLogWriter final : public trellium::ILogWriter {
 public:
  struct Line {
    trellium::LogPriority priority;
    std::string message;
    std::string file;      // empty for a line without a call site
    std::string function;  // likewise
  };

  explicit RecordingLogWriter(bool debugLogsEnabled = true) : debugLogsEnabled_(debugLogsEnabled) {}

  using trellium::ILogWriter::write;
  void write(trellium::LogPriority priority, std::string_view message) override;
  void write(trellium::LogPriority priority, std::string_view message, std::string_view file,
             std::string_view function, std::uint32_t line) override;
  bool isDebugLogsEnabled() const override { return debugLogsEnabled_; }

  /// The lines so far, oldest first (a copy).
  std::vector<Line> lines() const;
  void clear();
  /// Lines whose message starts with `prefix`.
  std::size_t count(std::string_view prefix) const;
  /// Whether a line of that priority starts with `prefix`.
  bool contains(trellium::LogPriority priority, std::string_view prefix) const;
  /// Runs `action` once, on the writing thread, when the next line starting with `prefix` is
  /// written (before write() returns): a test acts at the moment the code under test says it is
  /// about to block, without waiting for it on a clock.
  void whenWritten(std::string prefix, std::function<void()> action);

 private:
  const bool debugLogsEnabled_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  std::string awaitedPrefix_;
  std::function<void()> awaitedAction_;
};

}  // namespace korvane::testing_support
