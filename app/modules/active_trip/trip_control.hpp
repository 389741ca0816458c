#pragma once

// Which trip control an outside request (widget link, quick action, shortcut, watch) asks for,
// given the recorder's state: the phone's tab container and the tablet's trip screen answer
// external actions by the same table.

#include <optional>

#include "app/core/external_action.hpp"
#include "app/core/route_manager_state.hpp"

namespace korvane {

enum class TripControl { start, pause, resume, end };

/// Start only while ready, pause while recording, resume and end while paused; nothing for
/// an action in another state or any other action.
constexpr std::optional<TripControl> tripControlFor(ExternalAction action,
                                                    RouteManagerState state) {
  switch (action) {
    case ExternalAction::startRecording:
      if (state == RouteManagerState::readyToRecord) return TripControl::start;
      break;
    case ExternalAction::pauseRecording:
      if (state == RouteManagerState::recording) return TripControl::pause;
      break;
    case ExternalAction::resumeRecording:
      if (state == RouteManagerState::suspended) return TripControl::resume;
      break;
    case ExternalAction::endRecording:
      if (state == RouteManagerState::suspended) return TripControl::end;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace korvane
