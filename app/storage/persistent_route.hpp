#pragma once

// A stored route header ("RouteInfo" or "RouteInfoInterrupted") and the copy of a route's
// header values that a write takes when it is queued.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object.hpp"
#include "platform/store/managed_object_context.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// A route's header values, copied from the route when a write is queued, so the write never
/// reads a Route that the main thread may be changing.
struct RouteRecord {
  std::uint64_t identifier = 0;
  double creationTime = 0;  // seconds since 2001-01-01
  std::string name;
  double distance = 0;                                        // metres
  double stoppedTime = 0;                                     // seconds
  double travelledTime = 0;                                   // seconds: all time less stopped time
  double maxX = 0, minX = 0, maxY = 0, minY = 0;              // map points
  double averageSpeedMoving = 0, maxSpeed = 0, minSpeed = 0;  // m/s
  double maxElevation = 0, minElevation = 0;                  // metres
  std::int64_t pointsCount = 0;  // the route's points; 0 leaves the stored count as it is

  static RouteRecord from(const trellium::Route& route);
  /// The values a header stores, by attribute; pointsCount only when it is not 0 and the
  /// entity has it (`countsPoints`).
  std::vector<platform::ManagedObjectContext::Assignment> storedValues(bool countsPoints) const;
};

class PersistentRoute {
 public:
  explicit PersistentRoute(std::shared_ptr<platform::ManagedObject> object);

  /// Writes the header values; pointsCount only when it is not 0.
  void update(const RouteRecord& record);
  void update(const trellium::Route& route) { update(RouteRecord::from(route)); }
  /// A route without points from the header (absent numbers read as 0, an absent name as "").
  std::shared_ptr<trellium::Route> route() const;

  std::optional<std::uint64_t> identifier() const;
  /// Seconds since 2001-01-01; none when the header has no creation time.
  std::optional<double> creationTime() const;
  std::int64_t pointsCount() const;

  /// Copies the fifteen header values (not pointsCount) as stored: absent stays absent.
  static void copyStoredValues(const platform::ManagedObject& from, platform::ManagedObject& to);
  const std::shared_ptr<platform::ManagedObject>& object() const { return object_; }

 private:
  std::shared_ptr<platform::ManagedObject> object_;
};

}  // namespace korvane
