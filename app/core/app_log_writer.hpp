#pragma once

// The app's log: where its file lives and the writer that sends lines to it and the console.

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/core/log_writer.hpp"
#include "platform/foundation/logging.hpp"
#include "platform/foundation/sandbox.hpp"

namespace korvane {

/// Name of the log file in the documents folder.
inline constexpr std::string_view kLogFileName = "Korvane.log";

/// The log file: Documents/Korvane.log of the sandbox; nothing when there is no documents folder.
std::optional<std::filesystem::path> logFileURL(const platform::Sandbox& sandbox);

struct AppLogWriterConfig {
  bool isDebug = false;  // debug behaviour: debug lines kept, lines written before write() returns
  bool isFileOutput = false;
  std::optional<std::filesystem::path> fileURL;  // nothing: the facility's default file
  bool isConsoleOutput = false;                  // stderr
};

/// The app's one log writer. Lines with a call site name their caller; lines without one (the
/// tracking library's) name this writer's own write function.
///
/// Its outputs are fixed at creation: console first, then file, each with level markers before
/// the level word, minimum level debug (isDebug) or info, and asynchronous writing unless isDebug.
/// Line layout: see platform::LogFacility. Safe to call from any thread; holds no lock of its own.
class AppLogWriter final : public ILogWriter {
 public:
  /// The markers printed before DEBUG, INFO, WARNING and ERROR.
  static const platform::LogFacility::LevelMarkers kLevelMarkers;
  /// The function named by lines written without a call site.
  static constexpr std::string_view kLibraryWriteFunction = "write(_:message:)";

  explicit AppLogWriter(const AppLogWriterConfig& config,
                        platform::LogFacility::Options facilityOptions = {});

  bool isDebugLogsEnabled() const override { return isDebugLogsEnabled_; }

  using ILogWriter::write;
  void write(LogPriority priority, std::string_view message, std::string_view file,
             std::string_view function, std::uint32_t line) override;
  void write(LogPriority priority, std::string_view message) override;

  /// Returns once every line written so far is in its outputs (used before the process exits).
  void flush() { log_.flush(); }
  std::size_t outputCount() const { return log_.outputCount(); }

 private:
  const bool isDebugLogsEnabled_;
  platform::LogFacility log_;
};

}  // namespace korvane
