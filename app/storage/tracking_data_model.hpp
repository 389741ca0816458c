#pragma once

// "TrackingDataModel": the trip store's format, compiled into the program.
//
// Versions (a store carries its schema version; see platform/store/store_schema.hpp):
//   1 -- the older layout, frozen here exactly as stores of that time hold it: "RouteInfo"
//        without "pointsCount", "RoutePoint", "RouteInfoDeleted" and "InterruptedSession";
//        the recording in progress was a saved trip named by the defaults key "currentRoute".
//   2 -- adds "pointsCount" to headers and the entities of the trip being recorded,
//        "RouteInfoInterrupted" and "RoutePointInterrupted"; drops "InterruptedSession".
//        Configurations: "Default" (every entity), "Cloud" (the saved trips and tombstones, the
//        mirrored ones) and "Local" (the trip being recorded).
//   3 -- current: the points are indexed by (routeInfo, timestamp) in place of routeInfo, so a
//        trip's points read in time order straight from the index, with no sort of the whole
//        trip (the paged export, the whole-trip read).
// Migration 1 -> 2 runs, in order: "RoutePoint" and "RouteInfoDeleted" copied as they are,
// "RouteInfo" through PointsCountMigration (after the points, which it counts), then
// "InterruptedSession" through InterupetedSessionMigration (after headers and points).
// Migration 2 -> 3 keeps every table as it is and makes the new indexes.

#include <memory>

#include "platform/store/migration.hpp"

namespace korvane {

struct TrackingDataModel {
  static constexpr const char* kName = "TrackingDataModel";
  static constexpr const char* kContainerName = "TrackedRoutes";
  static constexpr int kCurrentVersion = 3;

  static constexpr const char* kRouteInfo = "RouteInfo";
  static constexpr const char* kRoutePoint = "RoutePoint";
  static constexpr const char* kRouteInfoInterrupted = "RouteInfoInterrupted";
  static constexpr const char* kRoutePointInterrupted = "RoutePointInterrupted";
  static constexpr const char* kRouteInfoDeleted = "RouteInfoDeleted";
  static constexpr const char* kInterruptedSession = "InterruptedSession";  // version 1 only

  static constexpr const char* kDefaultConfiguration = "Default";
  static constexpr const char* kCloudConfiguration = "Cloud";
  static constexpr const char* kLocalConfiguration = "Local";

  static std::shared_ptr<const platform::ManagedObjectModel> version1();
  static std::shared_ptr<const platform::ManagedObjectModel> version2();
  static std::shared_ptr<const platform::ManagedObjectModel> version3();

  struct MigrationPolicies {
    std::shared_ptr<platform::EntityMigrationPolicy> interruptedSession;
    std::shared_ptr<platform::EntityMigrationPolicy> pointsCount;
  };
  /// Every version and the mapping between them; missing policies stop the program.
  static std::shared_ptr<const platform::VersionedModel> make(MigrationPolicies policies);
};

}  // namespace korvane
