#pragma once

// Helpers shared by the location tests: a delegate that records what it hears, fixes, and a
// way to wait for a geocoder's answer.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.hpp"
#include "platform/location/geocoder.hpp"
#include "platform/location/location_manager.hpp"

namespace platform::location_tests {

/// The clock time the location tests start at.
inline constexpr Date kStart{700000000};

struct RecordingDelegate final : ILocationManagerDelegate {
  std::vector<std::vector<Location>> deliveries;
  std::vector<LocationError> errors;
  std::vector<AuthorizationStatus> statuses;

  void didUpdateLocations(ILocationManager&, const std::vector<Location>& locations) override {
    deliveries.push_back(locations);
  }
  void didFailWithError(ILocationManager&, const LocationError& error) override {
    errors.push_back(error);
  }
  void didChangeAuthorizationStatus(ILocationManager&, AuthorizationStatus status) override {
    statuses.push_back(status);
  }
};

inline Location fixAt(Date timestamp, double latitude = 52.0, double speed = 3.0) {
  Location location;
  location.timestamp = timestamp;
  location.coordinate = {latitude, 13.0};
  location.horizontalAccuracy = 5;
  location.verticalAccuracy = 8;
  location.speed = speed;
  location.course = 90;
  return location;
}

/// The NMEA sentence with its checksum (or a wrong one).
inline std::string sentence(const std::string& body, bool goodChecksum = true) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[4];
  std::snprintf(tail, sizeof tail, "*%02X", goodChecksum ? sum : sum ^ 1);
  return "$" + body + tail;
}

inline std::string fixturePath(const std::string& name) {
  return std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/location/" + name;
}

/// What a geocoder answered.
struct GeocodeAnswer {
  std::vector<Placemark> placemarks;
  std::optional<GeocodeError> error;
};

/// Asks `geocoder` for the places at `where` and runs the main loop (waiting for the posts of
/// the geocoder's workers) until the answer is in; checks it came on the main thread and not
/// inside the call.
inline GeocodeAnswer geocodeAndWait(Geocoder& geocoder, Coordinate2D where) {
  std::optional<GeocodeAnswer> answer;
  Location location;
  location.coordinate = where;
  geocoder.reverseGeocode(
      location, [&](std::vector<Placemark> placemarks, std::optional<GeocodeError> error) {
        EXPECT_TRUE(RunLoop::main().isMainThread());
        answer = GeocodeAnswer{std::move(placemarks), std::move(error)};
        RunLoop::main().stop();
      });
  EXPECT_FALSE(answer) << "never inside the call";
  RunLoop::main().run();
  return std::move(*answer);
}

}  // namespace platform::location_tests
