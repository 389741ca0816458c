#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/location.hpp"

namespace platform {

/// What a geocoder knows of a place. Every part may be missing.
struct Placemark {
  std::optional<std::string> thoroughfare;  // the street
  std::optional<std::string> locality;      // the city, town or village
  std::optional<std::string> country;

  bool operator==(const Placemark&) const = default;
};

/// Why a geocoding request failed, in words for the log.
struct GeocodeError {
  std::string message;

  bool operator==(const GeocodeError&) const = default;
};

/// Turns positions into places.
class Geocoder {
 public:
  /// Either placemarks (possibly none) and no error, or an error and no placemarks.
  using Completion =
      std::function<void(std::vector<Placemark> placemarks, std::optional<GeocodeError> error)>;

  virtual ~Geocoder() = default;

  /// Asks for the places at `location`. The completion runs exactly once, on the main queue,
  /// never inside this call. Main thread only (each geocoder asserts it).
  virtual void reverseGeocode(const Location& location, Completion completion) = 0;
};

}  // namespace platform
