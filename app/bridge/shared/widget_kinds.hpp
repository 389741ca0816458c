#pragma once

// The widget kinds: the widget extension's bundle identifier followed by a fixed suffix. The app
// reloads them by these names and Quillet declares its widgets under them.

#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::string_view kWidgetBundleIdentifier = "org.korvane.Korvane.Quillet";

inline constexpr std::string_view kQuickStartWidgetSuffix = ".quickStartWidget";
inline constexpr std::string_view kLastTripWidgetSuffix = ".lastTripWidget";
inline constexpr std::string_view kStatisticsWidgetSuffix = ".statistics";
inline constexpr std::string_view kAppIconWidgetSuffix = ".appIcon";
/// A kind no widget has: the watch's statistics complication. Kept as a name, reloaded never;
/// the statistics payload reloads kStatisticsWidgetSuffix's kind instead.
inline constexpr std::string_view kWatchStatisticsWidgetSuffix = ".watch.statistics";

/// The bundle identifier followed by `suffix`.
inline std::string widgetKind(std::string_view suffix) {
  return std::string(kWidgetBundleIdentifier) + std::string(suffix);
}

}  // namespace korvane
