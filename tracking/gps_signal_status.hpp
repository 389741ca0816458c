#pragma once

// The values the location service publishes: the GPS signal status shown to the user, and each
// accepted location point.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/foundation/fatal_error.hpp"
#include "tracking/gps_location_accuracy_level.hpp"
#include "tracking/location_point.hpp"

namespace trellium {

/// A fix's horizontal and vertical accuracy levels.
struct GPSAccuracyInfo {
  GPSLocationAccuracyLevel horizontal = GPSLocationAccuracyLevel::levelNoSignal;
  GPSLocationAccuracyLevel vertical = GPSLocationAccuracyLevel::levelNoSignal;

  bool operator==(const GPSAccuracyInfo&) const = default;
};

/// good(levels): a usable fix; disabled: location services off or not authorised; bad: no
/// usable fix.
class GPSSignalStatus {
 public:
  enum class Case { good, disabled, bad };

  static GPSSignalStatus good(GPSAccuracyInfo info) { return GPSSignalStatus(info); }
  static GPSSignalStatus disabled() { return GPSSignalStatus(Disabled{}); }
  static GPSSignalStatus bad() { return GPSSignalStatus(Bad{}); }

  Case kind() const { return static_cast<Case>(value_.index()); }
  /// The levels of a good status; nothing otherwise.
  std::optional<GPSAccuracyInfo> accuracyInfo() const {
    if (const auto* info = std::get_if<GPSAccuracyInfo>(&value_)) return *info;
    return std::nullopt;
  }
  /// "good(h, v)", "disabled" or "bad" with the raw levels, for logs and test messages.
  std::string description() const {
    if (const auto info = accuracyInfo()) {
      return "good(" + std::to_string(static_cast<int>(info->horizontal)) + ", " +
             std::to_string(static_cast<int>(info->vertical)) + ")";
    }
    return kind() == Case::disabled ? "disabled" : "bad";
  }

  bool operator==(const GPSSignalStatus&) const = default;

 private:
  struct Disabled {
    bool operator==(const Disabled&) const = default;
  };
  struct Bad {
    bool operator==(const Bad&) const = default;
  };
  template <typename T>
  explicit GPSSignalStatus(T value) : value_(std::move(value)) {}

  std::variant<GPSAccuracyInfo, Disabled, Bad> value_;  // in the order of Case
};

/// A value of the location stream: a point, or the end of location updates (never published
/// by the location service itself).
class LocationPointObservingValue {
 public:
  /// Stops the program on a null point.
  static LocationPointObservingValue point(LocationPointPtr point) {
    if (!point) platform::fatalError("A location value needs a point");
    return LocationPointObservingValue(std::move(point));
  }
  static LocationPointObservingValue disabledLocationUpdates() {
    return LocationPointObservingValue(nullptr);
  }

  /// The point; null for disabledLocationUpdates.
  const LocationPointPtr& locationPoint() const { return point_; }
  bool isDisabledLocationUpdates() const { return point_ == nullptr; }

 private:
  explicit LocationPointObservingValue(LocationPointPtr point) : point_(std::move(point)) {}

  LocationPointPtr point_;  // never null for point()
};

}  // namespace trellium
