/*
 * Builds the list of bounds on arriving attributes: inclusive numeric ranges for a point's two
 * coordinates, and for a trip's name a length cap taken from TripNameLimit, not repeated here.
 */
#include "app/storage/cloud_arrival_limits.hpp"

#include "app/storage/tracking_data_model.hpp"
#include "app/storage/trip_name_limit.hpp"

namespace korvane {

std::vector<platform::AttributeLimit> cloudArrivalLimits() {
  using M = TrackingDataModel;
  return {
      {.entity = M::kRoutePoint, .attribute = "latitude", .minimum = -90.0, .maximum = 90.0},
      {.entity = M::kRoutePoint, .attribute = "longitude", .minimum = -180.0, .maximum = 180.0},
      {.entity = M::kRouteInfo, .attribute = "name", .maxLength = TripNameLimit::kMaxLength},
  };
}

}  // namespace korvane
