#include "app/storage/cloud_trip_keys.hpp"

#include "app/storage/tracking_data_model.hpp"

namespace korvane {

std::vector<platform::KeyRule> cloudTripKeys() {
  using M = TrackingDataModel;
  return {{.entity = M::kRouteInfo,
           .attribute = "identifier",
           .dateAttribute = "creationTime",
           .references = {{M::kRoutePoint, "routeInfo"}, {M::kRouteInfoDeleted, "identifier"}}}};
}

}  // namespace korvane
