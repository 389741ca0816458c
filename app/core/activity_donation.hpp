#pragma once

// The start-recording activity made current where the user starts a recording on screen (the
// start button, or the external action that presses it), so the system can offer it again as
// the voice shortcut. A start commanded from elsewhere (the watch, a restored trip) donates
// nothing.

#include "platform/foundation/user_activity.hpp"

namespace korvane {

/// Donates the start-recording activity to the container's activity donations (none there:
/// nothing is donated) and returns it.
platform::UserActivity donateStartRecordingActivity();

}  // namespace korvane
