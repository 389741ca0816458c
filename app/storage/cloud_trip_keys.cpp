#include "app/storage/cloud_trip_keys.hpp"

#include <utility>

#include "app/storage/tracking_data_model.hpp"
#include "platform/store/database.hpp"
#include "platform/store/statement.hpp"

namespace korvane {

namespace {

/// Whether the local-only store holds a trip with `identifier`. Read on its own read-only
/// connection, once for each new trip that arrives; a store not made yet holds none.
bool isHeldByTheLocalStore(const std::filesystem::path& localStore, std::int64_t identifier) {
  auto opened = platform::Database::open(localStore, platform::Database::OpenMode::readOnly);
  if (!opened) return false;
  platform::Statement s = opened.value()->prepare(std::string("SELECT 1 FROM \"") +
                                                  TrackingDataModel::kRouteInfoInterrupted +
                                                  "\" WHERE \"identifier\" = ?");
  s.bindInt64(0, identifier);
  return s.step() == platform::StepResult::row;
}

}  // namespace

std::vector<platform::KeyRule> cloudTripKeys(std::filesystem::path localStore) {
  using M = TrackingDataModel;
  return {{.entity = M::kRouteInfo,
           .attribute = "identifier",
           .dateAttribute = "creationTime",
           .references = {{M::kRoutePoint, "routeInfo", /*counted=*/true},
                          {M::kRouteInfoDeleted, "identifier"}},
           .countAttribute = "pointsCount",
           .heldElsewhere = [localStore = std::move(localStore)](std::int64_t identifier) {
             return isHeldByTheLocalStore(localStore, identifier);
           }}};
}

}  // namespace korvane
