#pragma once

// ExternalAction: a request from outside the app's own screens (widget deep links, the home-screen
// quick action, voice shortcuts, the start-workout intent, the start-ride app shortcut).

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/foundation/user_activity.hpp"

namespace korvane {

/// The order is the hashing position; keep it.
enum class ExternalAction {
  startRecording = 0,
  pauseRecording = 1,
  resumeRecording = 2,
  endRecording = 3,
  showLastTripInfo = 4,
  showLastTripMap = 5,
  showLastTripSpeedGraph = 6,
};

/// The home-screen quick action that starts a recording.
inline constexpr std::string_view kStartRecordingQuickActionType =
    "com.Korvane.QuickShortcut.StartRecording";
/// The voice shortcut's user activity, donated when a trip starts.
inline constexpr std::string_view kStartRecordingActivityType =
    "com.Korvane.SiriShortcut.StartRecording";
/// The user activity the start-workout intent handler hands to the app.
inline constexpr std::string_view kStartWorkoutIntentActivityType = "INStartWorkoutIntent";
/// The widgets' deep-link scheme.
inline constexpr std::string_view kWidgetScheme = "widget";

/// The parts of an URL the deep-link grammar looks at.
struct URLParts {
  std::optional<std::string_view> scheme;  // without the ':'
  std::optional<std::string_view> host;    // empty authority counts as no host
};
/// Splits "scheme://[user@]host[:port][/path][?query][#fragment]"; a text without a valid
/// scheme has neither part.
URLParts urlParts(std::string_view url);

/// Whether two texts are equal ignoring ASCII letter case only. Deliberately not locale-aware:
/// under a Turkish locale "WIDGET" would not fold to "widget" ("I" becomes dotless i).
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);

/// The action of a "widget://<host>" deep link: the scheme compared ignoring ASCII case, the host
/// exactly; path, query and fragment ignored. Nothing for any other URL.
std::optional<ExternalAction> externalAction(std::string_view url);
/// The action of a user-activity type: startRecording for the voice shortcut and the
/// start-workout intent, otherwise nothing.
std::optional<ExternalAction> externalActionFromActivityType(std::string_view activityType);

std::string_view toString(ExternalAction action);

/// The user activity for `action`, donated by the screens that start a recording; nothing for
/// anything but startRecording.
std::optional<platform::UserActivity> userActivity(ExternalAction action);

}  // namespace korvane

template <>
struct std::hash<korvane::ExternalAction> {
  std::size_t operator()(korvane::ExternalAction action) const noexcept {
    return static_cast<std::size_t>(action);
  }
};
