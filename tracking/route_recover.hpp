#pragma once

#include <memory>
#include <span>

#include "tracking/location_point.hpp"
#include "tracking/route_time_info.hpp"

namespace trellium {

/// Rebuilds a trip's times from the timestamps and kinds of its points, for a recording that
/// has points but lost its stored header. Stateless.
class RouteRecover {
 public:
  /// Points in time order. All time covers each recording segment (from the first point or an
  /// end of pause to the next start of pause or the last point); suspended time each span
  /// from a start of pause to its end; stopped time each span from the first stopping point
  /// of a run to the next moving point of the same segment (a stop still open at a pause or
  /// at the end is dropped). Each sum is rounded to whole seconds, halves away from zero, only
  /// at the end.
  static std::shared_ptr<RouteTimeInfo> timeInfo(std::span<const LocationPointPtr> points);
};

}  // namespace trellium
