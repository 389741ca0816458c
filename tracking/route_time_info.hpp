#pragma once

#include <string>

namespace trellium {

/// The times of a route. Shared by reference (std::shared_ptr) with its route: the recorder
/// adds to these fields in place every second while a trip runs.
class RouteTimeInfo {
 public:
  RouteTimeInfo() = default;
  RouteTimeInfo(double suspendedTime, double allTime, double stoppedTime)
      : suspendedTime(suspendedTime), allTime(allTime), stoppedTime(stoppedTime) {}

  double suspendedTime = 0;  // seconds spent paused
  double allTime = 0;        // seconds spent recording, stops included, pauses excluded
  double stoppedTime = 0;    // seconds during which the last point was a stopping point

  /// Seconds on the move: all time less stopped time.
  double travelledTime() const { return allTime - stoppedTime; }

  std::string debugDescription() const;
};

}  // namespace trellium
