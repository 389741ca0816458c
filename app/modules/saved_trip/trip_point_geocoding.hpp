#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/reverse_geocode.hpp"
#include "platform/location/location.hpp"

namespace korvane {

/// The street-address lines of a coordinate, as the map-and-graphs view model asks for them.
/// The reverse geocoder of the maps layer stands behind it.
class TripPointGeocoding {
 public:
  /// The lines (possibly none) on success, nothing on failure. Called exactly once, possibly
  /// before geocode() returns (an answer the geocoder remembers).
  using Completion = std::function<void(std::optional<std::vector<std::string>> lines)>;

  virtual ~TripPointGeocoding() = default;
  virtual void geocode(platform::Coordinate2D coordinate, Completion completion) = 0;
  /// Whether addresses can come back at all; without a geocoder the screens show coordinates.
  virtual bool isAvailable() const { return true; }
};

/// The app's reverse geocoder with a one-answer cache of its own; without a geocoder it is not
/// available and every request completes with nothing, as a failure (which is logged) does.
/// Failures go to `log`.
std::shared_ptr<TripPointGeocoding> makeTripPointGeocoding(
    ReverseGeocode geocode, std::shared_ptr<trellium::ILogWriter> log);

}  // namespace korvane
