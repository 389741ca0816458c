#include "app/storage/tracking_data_model.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace korvane {
namespace {

using platform::AttributeDescription;
using platform::EntityDescription;
using M = TrackingDataModel;

// Whether a header has the "pointsCount" column (version 2 on).
enum class HeaderPointsCount : bool { absent, present };

std::vector<AttributeDescription> headerAttributes(HeaderPointsCount pointsCount) {
  std::vector<AttributeDescription> a = {
      AttributeDescription::integer64("identifier"),  // route identifier, unsigned
      AttributeDescription::date("creationTime"),
      AttributeDescription::string("name"),
      AttributeDescription::doubleValue("distance"),       // metres
      AttributeDescription::doubleValue("stoppedTime"),    // seconds
      AttributeDescription::doubleValue("travelledTime"),  // seconds
      AttributeDescription::doubleValue("maxX"),           // map points
      AttributeDescription::doubleValue("minX"),
      AttributeDescription::doubleValue("maxY"),
      AttributeDescription::doubleValue("minY"),
      AttributeDescription::optionalDouble("averageSpeedMoving"),  // m/s
      AttributeDescription::optionalDouble("maxSpeed"),            // m/s
      AttributeDescription::optionalDouble("minSpeed"),            // m/s
      AttributeDescription::optionalDouble("maxElevation"),        // metres
      AttributeDescription::optionalDouble("minElevation"),        // metres
  };
  if (pointsCount == HeaderPointsCount::present) {
    a.push_back(AttributeDescription::integer64("pointsCount"));
  }
  return a;
}

std::vector<AttributeDescription> pointAttributes() {
  return {
      AttributeDescription::integer64("routeInfo"),  // route identifier, unsigned
      AttributeDescription::date("timestamp"),
      AttributeDescription::integer16("pointType"),  // 0 position, 1 start of pause, 2 end of pause
      AttributeDescription::optionalDouble("speed"),  // m/s
      AttributeDescription::doubleValue("latitude"),  // degrees
      AttributeDescription::doubleValue("longitude"),
      AttributeDescription::doubleValue("altitude"),               // metres
      AttributeDescription::optionalDouble("horizontalAccuracy"),  // metres
      AttributeDescription::optionalDouble("verticalAccuracy"),    // metres
  };
}

EntityDescription tombstones() {
  return EntityDescription(M::kRouteInfoDeleted, {AttributeDescription::integer64("identifier")},
                           {"identifier"});
}

}  // namespace

std::shared_ptr<const platform::ManagedObjectModel> TrackingDataModel::version1() {
  // Frozen: the layout of version-1 stores. Never change it; add a version instead.
  return std::make_shared<platform::ManagedObjectModel>(
      kName, 1, 1,
      std::vector<EntityDescription>{
          EntityDescription(kRouteInfo, headerAttributes(HeaderPointsCount::absent),
                            {"identifier"}),
          EntityDescription(kRoutePoint, pointAttributes(), {"routeInfo"}),
          tombstones(),
          EntityDescription(kInterruptedSession, {AttributeDescription::integer64("identifier")}),
      },
      std::map<std::string, std::vector<std::string>>{
          {kDefaultConfiguration,
           {kRouteInfo, kRoutePoint, kRouteInfoDeleted, kInterruptedSession}}});
}

std::shared_ptr<const platform::ManagedObjectModel> TrackingDataModel::version2() {
  return std::make_shared<platform::ManagedObjectModel>(
      kName, 2, 2,
      std::vector<EntityDescription>{
          EntityDescription(kRouteInfo, headerAttributes(HeaderPointsCount::present),
                            {"identifier"}),
          EntityDescription(kRoutePoint, pointAttributes(), {"routeInfo"}),
          EntityDescription(kRouteInfoInterrupted, headerAttributes(HeaderPointsCount::present),
                            {"identifier"}),
          EntityDescription(kRoutePointInterrupted, pointAttributes(), {"routeInfo"}),
          tombstones(),
      },
      std::map<std::string, std::vector<std::string>>{
          {kDefaultConfiguration,
           {kRouteInfo, kRoutePoint, kRouteInfoInterrupted, kRoutePointInterrupted,
            kRouteInfoDeleted}},
          {kCloudConfiguration, {kRouteInfo, kRoutePoint, kRouteInfoDeleted}},
          {kLocalConfiguration, {kRouteInfoInterrupted, kRoutePointInterrupted}},
      });
}

std::shared_ptr<const platform::VersionedModel> TrackingDataModel::make(
    MigrationPolicies policies) {
  if (!policies.interruptedSession || !policies.pointsCount) {
    platform::fatalError("TrackingDataModel needs both migration policies");
  }
  platform::MappingModel oneToTwo{
      1,
      2,
      {
          {kRoutePoint, std::string(kRoutePoint), nullptr},
          {kRouteInfoDeleted, std::string(kRouteInfoDeleted), nullptr},
          {kRouteInfo, std::string(kRouteInfo), policies.pointsCount},
          {kInterruptedSession, std::nullopt, policies.interruptedSession},
      }};
  return std::make_shared<platform::VersionedModel>(
      std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{version1(), version2()},
      std::vector<platform::MappingModel>{oneToTwo});
}

}  // namespace korvane
