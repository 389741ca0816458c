#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

/// The recorder's state. The raw values are fixed: the widget payloads and the watch messages
/// carry the state as this integer alone.
enum class RouteManagerState : std::int32_t {
  readyToRecord = 0,
  recording = 1,
  suspended = 2,
};

constexpr std::int32_t rawValue(RouteManagerState state) {
  return static_cast<std::int32_t>(state);
}

/// The state of a raw value; nothing for any other number.
constexpr std::optional<RouteManagerState> routeManagerState(std::int64_t raw) {
  switch (raw) {
    case 0:
      return RouteManagerState::readyToRecord;
    case 1:
      return RouteManagerState::recording;
    case 2:
      return RouteManagerState::suspended;
    default:
      return std::nullopt;
  }
}

/// "readyToRecord", "recording" or "suspended", for log lines.
constexpr std::string_view description(RouteManagerState state) {
  switch (state) {
    case RouteManagerState::readyToRecord:
      return "readyToRecord";
    case RouteManagerState::recording:
      return "recording";
    case RouteManagerState::suspended:
      return "suspended";
  }
  return "unknown";
}

}  // namespace korvane
