#pragma once

// A stored point ("RoutePoint" or "RoutePointInterrupted") and the copy of a point's values
// that a write takes when it is queued.
//
// Stored kind codes: 0 a position (read back as moving above 0.1 m/s, else stopping),
// 1 start of pause, 2 end of pause; any other stored code reads as moving.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object.hpp"
#include "platform/store/row_values.hpp"
#include "tracking/location_point.hpp"

namespace korvane {

/// Copies one attribute's stored value; an absent value is not forced onto a required attribute.
void copyStoredValue(const platform::ManagedObject& from, platform::ManagedObject& to,
                     const char* key);

/// A point's stored values, copied when a write is queued.
struct PointRecord {
  double timestamp = 0;  // seconds since 2001-01-01
  trellium::PointType pointType = trellium::PointType::stopping();
  double speed = 0;               // m/s
  double latitude = 0;            // degrees
  double longitude = 0;           // degrees
  double altitude = 0;            // metres
  double horizontalAccuracy = 0;  // metres
  double verticalAccuracy = 0;    // metres

  static PointRecord from(const trellium::LocationPoint& point);
};

/// The values of a stored point as read, absent where the row holds none.
struct StoredPointValues {
  std::optional<double> timestamp;  // seconds since 2001-01-01
  std::optional<std::int64_t> pointType;
  std::optional<double> speed;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> altitude;
  std::optional<double> horizontalAccuracy;
  std::optional<double> verticalAccuracy;

  /// The attributes in the order a bulk read asks for them (see read()).
  static const std::vector<std::string>& attributeNames();
  /// The values of a row read with attributeNames().
  static StoredPointValues read(const platform::RowValues& row);
  /// The point (absent numbers read as 0, heading 0; see the kind codes above).
  trellium::LocationPoint location() const;
  /// The same point, allocated on its own.
  trellium::LocationPointPtr point() const;
};

class PersistentRoutePoint {
 public:
  static constexpr std::int64_t kPositionCode = 0;
  static constexpr std::int64_t kStartPauseCode = 1;
  static constexpr std::int64_t kEndPauseCode = 2;
  static constexpr double kMovingSpeedThreshold = 0.1;  // m/s; at or below reads as stopping

  explicit PersistentRoutePoint(std::shared_ptr<platform::ManagedObject> object);

  /// Writes every value but `routeInfo`, which the repository sets.
  void update(const PointRecord& record);
  void update(const trellium::LocationPoint& point) { update(PointRecord::from(point)); }
  void setRouteInfo(std::uint64_t routeIdentifier);
  /// A new point from the stored values (absent numbers read as 0, heading 0).
  trellium::LocationPointPtr point() const;
  std::optional<double> timestamp() const;

  /// Copies the nine point values as stored: absent stays absent.
  static void copyStoredValues(const platform::ManagedObject& from, platform::ManagedObject& to);

  const std::shared_ptr<platform::ManagedObject>& object() const { return object_; }

 private:
  std::shared_ptr<platform::ManagedObject> object_;
};

}  // namespace korvane
