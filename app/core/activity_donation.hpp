#pragma once

// The start-recording activity made current where the user starts a recording on screen (the
// start button, or the external action that presses it), so the system can offer it again as
// the voice shortcut. A start commanded from elsewhere (the watch, a restored trip) donates
// nothing.

#include <memory>

#include "platform/foundation/user_activity.hpp"

namespace korvane {

/// Donates the start-recording activity to `donations` (none: nothing is donated) and returns it.
platform::UserActivity donateStartRecordingActivity(
    const std::shared_ptr<platform::IActivityDonations>& donations);

}  // namespace korvane
