#pragma once

// Shared by the tracker tests: a recording delegate and log writer, and the app's configuration.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/recording_log_writer.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/smart_location_vozudor.hpp"
#include "tracking/standard_vozudor_configuration.hpp"
#include "tracking/vozudor_filters.hpp"
#include "tracking/vozudor_modifiers.hpp"

namespace trellium::tracker_tests {

/// The clock time the tracker tests start at.
inline constexpr platform::Date kStart{700000000};

struct RecordingTrackerDelegate final : SmartLocationVozudorDelegate {
  std::vector<LocationPointPtr> points;
  std::vector<LocationAccess> accesses;
  std::vector<platform::LocationError> errors;
  void didUpdate(const LocationPointPtr& point) override { points.push_back(point); }
  void didChange(LocationAccess access) override { accesses.push_back(access); }
  void didFailWith(const platform::LocationError& error) override { errors.push_back(error); }
};

/// The configuration the app installs.
inline std::shared_ptr<SmartLocationVozudorConfiguration> appConfiguration(
    std::shared_ptr<ILogWriter> log = nullptr) {
  return makeStandardVozudorConfiguration(std::move(log));
}

/// A fix at `seconds` after the reference date.
inline platform::Location fix(double seconds, double speed = 3.0, double horizontalAccuracy = 5,
                              double verticalAccuracy = 8, double latitude = 52.0,
                              double longitude = 13.0) {
  platform::Location location;
  location.timestamp = platform::Date{seconds};
  location.coordinate = {latitude, longitude};
  location.altitude = 100 + seconds;
  location.horizontalAccuracy = horizontalAccuracy;
  location.verticalAccuracy = verticalAccuracy;
  location.speed = speed;
  location.course = 45;
  return location;
}

}  // namespace trellium::tracker_tests
