#pragma once

#include <memory>
#include <string>

#include "platform/location/location.hpp"
#include "tracking/point_type.hpp"

namespace trellium {

/// One point of a track. Points are shared by reference between the route, the tracker's
/// buffer and the screens, and the tracker's modifiers and the recorder change them in place
/// (a point's kind is settled after it is built), so they live behind std::shared_ptr.
/// No invariants beyond the field units; not thread-safe.
class LocationPoint {
 public:
  /// A stopping point with every number 0.
  LocationPoint() = default;

  LocationPoint(PointType pointType, double timestamp, double verticalAccuracy,
                double horizontalAccuracy, double speed, double altitude,
                platform::Coordinate2D coordinate, double heading);

  /// A stopping point from a fix: an undefined or negative speed becomes 0, the course is
  /// kept as it is (negative when invalid) until the heading modifier replaces it.
  explicit LocationPoint(const platform::Location& location);

  PointType pointType() const { return pointType_; }
  void setPointType(PointType value) { pointType_ = value; }

  double timestamp() const { return timestamp_; }
  void setTimestamp(double value) { timestamp_ = value; }

  double verticalAccuracy() const { return verticalAccuracy_; }
  void setVerticalAccuracy(double value) { verticalAccuracy_ = value; }

  double horizontalAccuracy() const { return horizontalAccuracy_; }
  void setHorizontalAccuracy(double value) { horizontalAccuracy_ = value; }

  double speed() const { return speed_; }
  void setSpeed(double value) { speed_ = value; }

  double altitude() const { return altitude_; }
  void setAltitude(double value) { altitude_ = value; }

  platform::Coordinate2D coordinate() const { return coordinate_; }
  void setCoordinate(platform::Coordinate2D value) { coordinate_ = value; }

  double heading() const { return heading_; }
  void setHeading(double value) { heading_ = value; }

  /// Field per line, for log lines only.
  std::string debugDescription() const;

 private:
  PointType pointType_ = PointType::stopping();
  double timestamp_ = 0;               // seconds since 2001-01-01 00:00:00 UTC
  double verticalAccuracy_ = 0;        // metres; negative when the altitude is invalid
  double horizontalAccuracy_ = 0;      // metres; negative when the coordinate is invalid
  double speed_ = 0;                   // m/s; never negative when built from a fix
  double altitude_ = 0;                // metres
  platform::Coordinate2D coordinate_;  // degrees
  double heading_ = 0;                 // degrees clockwise from north; negative when invalid
};

using LocationPointPtr = std::shared_ptr<LocationPoint>;

}  // namespace trellium
