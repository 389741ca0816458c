#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace spdlog::sinks {
class sink;
}

namespace platform {

enum class LogLevel { debug, info, warning, error };

/// Where a line was written from. `file` may be a full path; only its name is printed.
struct LogSource {
  std::string_view file;
  std::string_view function;
  std::uint32_t line = 0;
};

/// The logging facility: outputs (console, file) built on spdlog's sinks, each with its own minimum
/// level, level markers and synchronous or asynchronous writing.
///
/// Line layout (every output):
///   HH:mm:ss.SSS <marker><LEVEL> <file>.<function>:<line> - <message>
/// the time of the event (local time unless `Options::utc`), the output's marker for the level
/// immediately followed by the level word (DEBUG, INFO, WARNING, ERROR), the source file's name cut
/// before its first "." (".../route_recorder.cpp" gives "route_recorder"), the function and line as
/// the caller gave them, and the message. No colour codes are written. A line written without a
/// source omits the "<file>.<function>:<line>" part.
///
/// Design note.
///  1. Asynchronous outputs share one worker thread and one FIFO queue, so their lines are written
///     in call order; the caller only copies the line into the queue, and the worker flushes the
///     files whenever the queue runs dry. Synchronous outputs format, write and flush on the
///     calling thread before write() returns.
///  2. flush() returns once every line queued before it has been written and the outputs flushed.
///     The destructor drains the queue, flushes and joins the worker: no accepted line is lost.
///  3. Outputs are added before logging starts (addOutput is not meant to race with write).
///  4. A failing output (disk full, file not writable) is reported once on stderr and otherwise
///     ignored: logging never fails from the caller's point of view.
/// write() and flush() may be called from any thread.
class LogFacility {
 public:
  /// Text printed right before each level word, indexed by LogLevel.
  using LevelMarkers = std::array<std::string, 4>;

  struct Output {
    enum class Kind { console, file };
    Kind kind = Kind::file;
    /// For file outputs; nothing means defaultFile(). Lines are appended; the file never rotates.
    std::optional<std::filesystem::path> file;
    bool asynchronous = true;
    LogLevel minimumLevel = LogLevel::info;
    LevelMarkers markers;
  };

  struct Options {
    /// The clock stamping each line; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> now;
    /// Print times in UTC instead of local time (for tests that pin the text).
    bool utc = false;
  };

  LogFacility() : LogFacility(Options{}) {}
  explicit LogFacility(Options options);
  ~LogFacility();
  LogFacility(const LogFacility&) = delete;
  LogFacility& operator=(const LogFacility&) = delete;

  /// The file used by a file output given no path: "<program name>.log" in the temporary folder.
  static std::filesystem::path defaultFile();

  /// Adds an output. False when it cannot be opened (the output is then left out).
  bool addOutput(const Output& output);
  std::size_t outputCount() const;

  void write(LogLevel level, std::string_view message, const LogSource& source);
  void write(LogLevel level, std::string_view message) { write(level, message, LogSource{}); }

  /// Writes out every line accepted so far (see design note 2).
  void flush();

 private:
  /// One accepted line, owning copies of everything the caller passed.
  struct Entry {
    LogLevel level = LogLevel::info;
    std::chrono::system_clock::time_point time;
    std::string message;
    std::string file;  // empty: written without a source
    std::string function;
    std::uint32_t line = 0;
  };
  struct Sink;

  void deliver(const Sink& sink, const Entry& entry) const;
  void flushSink(const Sink& sink) const;
  void runWorker();

  Options options_;
  std::vector<std::shared_ptr<Sink>> outputs_;
  bool anyAsynchronous_ = false;

  std::mutex queueMutex_;  // guards queue_, the counters and stopping_
  std::condition_variable queueChanged_;
  std::deque<Entry> queue_;
  std::uint64_t enqueued_ = 0;  // lines ever queued
  std::uint64_t written_ = 0;   // lines the worker has finished
  bool stopping_ = false;
  std::thread worker_;  // started with the first asynchronous output
};

}  // namespace platform
