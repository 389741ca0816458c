/*
 * Attaches the configured outputs to the platform's log facility and forwards the app's lines to
 * it, translating each priority into a platform level on the way. The constructor does all the
 * output setup, so a writer is ready once built. After that both write overloads end in the same
 * facility and differ only in the location they pass: the caller's, or one made up here.
 */
#include "app/core/app_log_writer.hpp"

#include <array>
#include <source_location>
#include <vector>

#include "platform/foundation/files.hpp"

namespace korvane {

namespace {

platform::LogLevel levelOf(LogPriority priority) {
  switch (priority) {
    case LogPriority::debug:
      return platform::LogLevel::debug;
    case LogPriority::info:
      return platform::LogLevel::info;
    case LogPriority::warning:
      return platform::LogLevel::warning;
    case LogPriority::error:
      return platform::LogLevel::error;
  }
  // Reached only by a value outside the four enumerators, which is then logged as an error.
  return platform::LogLevel::error;
}

}  // namespace

const platform::LogFacility::LevelMarkers AppLogWriter::kLevelMarkers = {
    "\U0001F6E0\uFE0F",  // hammer and wrench
    "\u2139\uFE0F",      // information sign
    "\u26A0\uFE0F",      // warning sign
    "\U0001F4A5",        // collision
};

std::optional<std::filesystem::path> logFileURL(const platform::Sandbox& sandbox) {
  const std::filesystem::path documents = sandbox.documents();
  // Only the folder is checked; the log file itself need not exist yet.
  if (!platform::files::isDirectory(documents)) return std::nullopt;
  return documents / kLogFileName;
}

AppLogWriter::AppLogWriter(const AppLogWriterConfig& config,
                           platform::LogFacility::Options facilityOptions)
    : isDebugLogsEnabled_(config.isDebug), log_(std::move(facilityOptions)) {
  using Output = platform::LogFacility::Output;
  std::vector<Output> outputs;
  if (config.isConsoleOutput) {
    outputs.emplace_back().kind = Output::Kind::console;
  }
  if (config.isFileOutput) {
    Output& file = outputs.emplace_back();
    file.kind = Output::Kind::file;
    file.file = config.fileURL;
  }
  // Shared settings are applied in one place, so console and file cannot differ in them. With
  // neither output requested the loop adds nothing.
  for (Output& output : outputs) {
    output.asynchronous = !config.isDebug;
    output.markers = kLevelMarkers;
    output.minimumLevel = config.isDebug ? platform::LogLevel::debug : platform::LogLevel::info;
    log_.addOutput(output);  // an output that cannot be opened is the facility's concern
  }
}

void AppLogWriter::write(LogPriority priority, std::string_view message, std::string_view file,
                         std::string_view function, std::uint32_t line) {
  log_.write(levelOf(priority), message, {file, function, line});
}

void AppLogWriter::write(LogPriority priority, std::string_view message) {
  // A line without a location (the tracking library's) names this function, with a fixed line
  // number per level (the lines below).
  static constexpr std::array<std::uint_least32_t, 4> kLinePerLevel = {
      std::source_location::current().line(),  // debug
      std::source_location::current().line(),  // info
      std::source_location::current().line(),  // warning
      std::source_location::current().line(),  // error
  };
  const platform::LogLevel level = levelOf(priority);
  // The level's numeric value indexes the table, so the platform's levels must run from 0 to 3 in
  // the table's order.
  log_.write(level, message,
             {std::source_location::current().file_name(), kLibraryWriteFunction,
              static_cast<std::uint32_t>(kLinePerLevel[static_cast<std::size_t>(level)])});
}

}  // namespace korvane
