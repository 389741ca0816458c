/*
 * Builds the three layouts of the trip store and the mappings that lead from one to the next. The
 * attribute helpers are shared by all versions, while modelFrom2() assembles versions 2 and 3,
 * which differ only in number and point index. make() checks the policies, then bundles the models
 * with the two migration steps. Because the helpers are shared, an edit to one of them also alters
 * the frozen versions.
 */
#include "app/storage/tracking_data_model.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace korvane {
namespace {

using platform::AttributeDescription;
using platform::EntityDescription;
using M = TrackingDataModel;

// Whether a header has the "pointsCount" column (version 2 on).
enum class HeaderPointsCount : bool { absent, present };

// Serves the saved and the interrupted headers alike, and version 1 too. A new column therefore
// needs a switch like `pointsCount`; put straight into the common list, it would change the layout
// of stores that already exist.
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
  // Appended last, so the fifteen columns before it keep their order: version 1 headers have 15
  // attributes, later ones 16.
  if (pointsCount == HeaderPointsCount::present) {
    a.push_back(AttributeDescription::integer64("pointsCount"));
  }
  return a;
}

// The same nine columns in every version, which is why the migrations can copy points without a
// policy. A point is tied to its header by the identifier value in "routeInfo" alone; no
// relationship is declared.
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

// Keeps nothing of a removed trip but its identifier.
EntityDescription tombstones() {
  return EntityDescription(M::kRouteInfoDeleted, {AttributeDescription::integer64("identifier")},
                           {{"identifier"}});
}

/// The indexes of the points of versions 1 and 2.
std::vector<platform::FetchIndex> pointsByRoute() {
  return {{"routeInfo"}};
}
/// Version 3 on: a trip's points in time order, ties in the order they were stored.
std::vector<platform::FetchIndex> pointsByRouteAndTime() {
  return {{"routeInfo", "timestamp"}};
}

/// The model of versions 2 on, whose only change since is how the points are indexed.
std::shared_ptr<const platform::ManagedObjectModel> modelFrom2(
    int version, std::vector<platform::FetchIndex> pointIndexes) {
  // Both point entities get the same indexes, so recorded and saved points are read alike. The
  // configurations below name their entities by hand: "Cloud" takes three of the five and "Local"
  // the other two, while "Default" repeats them all. An entity added to the list must be added
  // there as well.
  return std::make_shared<platform::ManagedObjectModel>(
      M::kName, version, version,
      std::vector<EntityDescription>{
          EntityDescription(M::kRouteInfo, headerAttributes(HeaderPointsCount::present),
                            {{"identifier"}}),
          EntityDescription(M::kRoutePoint, pointAttributes(), pointIndexes),
          EntityDescription(M::kRouteInfoInterrupted, headerAttributes(HeaderPointsCount::present),
                            {{"identifier"}}),
          EntityDescription(M::kRoutePointInterrupted, pointAttributes(), pointIndexes),
          tombstones(),
      },
      std::map<std::string, std::vector<std::string>>{
          {M::kDefaultConfiguration,
           {M::kRouteInfo, M::kRoutePoint, M::kRouteInfoInterrupted, M::kRoutePointInterrupted,
            M::kRouteInfoDeleted}},
          {M::kCloudConfiguration, {M::kRouteInfo, M::kRoutePoint, M::kRouteInfoDeleted}},
          {M::kLocalConfiguration, {M::kRouteInfoInterrupted, M::kRoutePointInterrupted}},
      });
}

}  // namespace

// Written out apart from modelFrom2() because its set of entities differs: there are no
// interrupted tables, and "InterruptedSession" stands in the one configuration it has.
std::shared_ptr<const platform::ManagedObjectModel> TrackingDataModel::version1() {
  // Frozen: the layout of version-1 stores. Never change it; add a version instead.
  return std::make_shared<platform::ManagedObjectModel>(
      kName, 1, 1,
      std::vector<EntityDescription>{
          EntityDescription(kRouteInfo, headerAttributes(HeaderPointsCount::absent),
                            {{"identifier"}}),
          EntityDescription(kRoutePoint, pointAttributes(), pointsByRoute()),
          tombstones(),
          EntityDescription(kInterruptedSession, {AttributeDescription::integer64("identifier")}),
      },
      std::map<std::string, std::vector<std::string>>{
          {kDefaultConfiguration,
           {kRouteInfo, kRoutePoint, kRouteInfoDeleted, kInterruptedSession}}});
}

std::shared_ptr<const platform::ManagedObjectModel> TrackingDataModel::version2() {
  // Frozen, as version 1 is.
  return modelFrom2(2, pointsByRoute());
}

// The layout kCurrentVersion names. A further version needs a model of its own in make()'s list, a
// mapping from 3 and a higher kCurrentVersion.
std::shared_ptr<const platform::ManagedObjectModel> TrackingDataModel::version3() {
  return modelFrom2(3, pointsByRouteAndTime());
}

// The mappings form a chain, with none leading from 1 to 3 directly: a version 1 store takes both
// steps, a version 2 store only the second.
std::shared_ptr<const platform::VersionedModel> TrackingDataModel::make(
    MigrationPolicies policies) {
  // Checked up front because a null policy has a meaning in the mappings below, a plain copy.
  // Without this stop, a forgotten `pointsCount` would pass for an entity that needs no
  // conversion.
  if (!policies.interruptedSession || !policies.pointsCount) {
    platform::fatalError("TrackingDataModel needs both migration policies");
  }
  // The order of the entries matters: with kRouteInfo above kRoutePoint, its policy would count
  // points not copied yet. "InterruptedSession" has no destination, since version 2 drops it, and
  // is left to its policy. The interrupted entities have no source in version 1, so no entry names
  // them.
  platform::MappingModel oneToTwo{
      1,
      2,
      {
          {kRoutePoint, std::string(kRoutePoint), nullptr},
          {kRouteInfoDeleted, std::string(kRouteInfoDeleted), nullptr},
          {kRouteInfo, std::string(kRouteInfo), policies.pointsCount},
          {kInterruptedSession, std::nullopt, policies.interruptedSession},
      }};
  platform::MappingModel twoToThree{2, 3, {}};
  for (const auto* entity : {kRouteInfo, kRoutePoint, kRouteInfoInterrupted, kRoutePointInterrupted,
                             kRouteInfoDeleted}) {
    // Same name on both sides and no policy: the step changes an index and no column, so there is
    // nothing to convert.
    twoToThree.entityMappings.push_back({entity, std::string(entity), nullptr});
  }
  return std::make_shared<platform::VersionedModel>(
      std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{version1(), version2(),
                                                                       version3()},
      std::vector<platform::MappingModel>{oneToTwo, twoToThree});
}

}  // namespace korvane
