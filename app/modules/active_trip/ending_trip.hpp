#pragma once

// EndingTrip: the paused trip an end confirmation was shown for. Saving or deleting acts only
// while the recorder still holds that same trip, paused: a trip ended (or ended and replaced)
// elsewhere while a confirmation was open is never stopped or discarded by that stale alert.
// The end-of-trip flow (EndTripFlow) holds every step to this rule.

#include <cstdint>
#include <optional>

#include "app/services/route_recorder.hpp"

namespace korvane {

class EndingTrip {
 public:
  /// The trip the recorder holds now; nothing unless it is paused with a trip.
  static std::optional<EndingTrip> capture(const IRouteRecorder& recorder);

  /// Whether the recorder still holds this trip, paused.
  bool isHeldBy(const IRouteRecorder& recorder) const;
  std::uint64_t routeID() const { return routeID_; }

 private:
  explicit EndingTrip(std::uint64_t routeID) : routeID_(routeID) {}
  std::uint64_t routeID_;
};

}  // namespace korvane
