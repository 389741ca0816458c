#pragma once

#include <string_view>

namespace trellium {

/// Priority of a log line; the app's own logging interface uses the same type.
enum class LogPriority { debug, info, warning, error };

/// The tracking library's only logging vocabulary. Components that log hold an optional
/// writer (an empty pointer means they log nothing and otherwise behave the same). The app
/// hands them its one log writer, which implements this interface beside its own.
class ILogWriter {
 public:
  virtual ~ILogWriter() = default;

  /// Hands one line to the writer. Never fails from the caller's side; filtering by priority
  /// is the writer's business. Must accept calls from any thread.
  virtual void write(LogPriority priority, std::string_view message) = 0;
};

}  // namespace trellium
