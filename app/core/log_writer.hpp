#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "tracking/log_writer.hpp"

namespace korvane {

/// One priority type for the app and the tracking library.
using LogPriority = trellium::LogPriority;

/// The app's logging interface. Unlike the tracking library's interface of the same name, each
/// line carries its call site, so the log names the file and function that wrote it.
/// Implementations accept calls from any thread.
class ILogWriter {
 public:
  virtual ~ILogWriter() = default;

  /// Whether debug lines are written at all (callers may skip building costly debug text).
  virtual bool isDebugLogsEnabled() const = 0;

  /// Writes one line with its source location: the file path, the function and the line number.
  virtual void write(LogPriority priority, std::string_view message, std::string_view file,
                     std::string_view function, std::uint32_t line) = 0;

  /// The usual call: the location is that of the caller. A class implementing this interface
  /// hides this overload for calls through its own type (add `using korvane::ILogWriter::write;`
  /// where that matters); callers normally hold the interface.
  void write(LogPriority priority, std::string_view message,
             const std::source_location& where = std::source_location::current()) {
    write(priority, message, where.file_name(), callerFunctionName(where.function_name()),
          where.line());
  }

  /// A compiler's function signature without its return type:
  /// "void korvane::RouteRecorder::start(double)" -> "korvane::RouteRecorder::start(double)".
  static std::string_view callerFunctionName(std::string_view signature);
};

}  // namespace korvane
