#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace trellium {

/// Priority of a log line.
enum class LogPriority { debug, info, warning, error };

/// The one logging interface, of the tracking library and of the app. Components that log hold
/// an optional writer (an empty pointer means they log nothing and otherwise behave the same).
/// Implementations accept calls from any thread; filtering by priority is the writer's business.
class ILogWriter {
 public:
  virtual ~ILogWriter() = default;

  /// Hands one line to the writer, which names the place itself (the tracking library's call).
  /// Never fails from the caller's side.
  virtual void write(LogPriority priority, std::string_view message) = 0;

  /// Hands one line with its call site: the source file path, the function and the line number.
  /// A writer that keeps no call sites writes it as the two-argument write does.
  virtual void write(LogPriority priority, std::string_view message, std::string_view file,
                     std::string_view function, std::uint32_t line) {
    write(priority, message);
  }

  /// The app's usual call, naming its caller:
  /// `logger->write(LogPriority::info, "text", std::source_location::current())`.
  /// (A class implementing this interface hides this overload for calls through its own type; add
  /// `using trellium::ILogWriter::write;` where that matters.)
  void write(LogPriority priority, std::string_view message, const std::source_location& where) {
    write(priority, message, where.file_name(), callerFunctionName(where.function_name()),
          where.line());
  }

  /// Whether debug lines are written at all (callers may skip building costly debug text).
  virtual bool isDebugLogsEnabled() const { return true; }

  /// A compiler's function signature without its return type:
  /// "void korvane::RouteRecorder::start(double)" -> "korvane::RouteRecorder::start(double)".
  static std::string_view callerFunctionName(std::string_view signature);
};

}  // namespace trellium
