#pragma once

// VozudorGeocoder: a coordinate to street-address lines, through the platform's reverse
// geocoder, remembering the answer for the last coordinate that produced lines.
//
// Invariants:
//  1. The cache holds one entry: the last coordinate whose request produced at least one line,
//     with those lines. A request for exactly that coordinate (both numbers equal) is answered
//     from it before geocode() returns; any other makes a platform request.
//  2. Every request's completion runs exactly once: from the cache, or from the platform's
//     answer (on the main queue) — also when this object is gone by then; only the cache is then
//     not written.
//  3. An error or an answer without lines leaves the cache as it was.
// Main thread only. Each user owns its own instance.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/geocoder.hpp"

namespace trellium {

class VozudorGeocoder : public std::enable_shared_from_this<VozudorGeocoder> {
  struct Passkey {};

 public:
  /// Either lines (possibly none) and no error, or the platform's error and no lines.
  using Completion =
      std::function<void(std::vector<std::string> lines, std::optional<platform::GeocodeError>)>;

  static std::shared_ptr<VozudorGeocoder> create(std::shared_ptr<platform::Geocoder> geocoder);
  VozudorGeocoder(Passkey, std::shared_ptr<platform::Geocoder> geocoder);

  void geocode(platform::Coordinate2D coordinate, Completion completion);

  /// The lines of placemarks, in order: a placemark without a street gives none; one with a
  /// street gives "street, locality", or the street alone without a locality; empty lines are
  /// left out.
  static std::vector<std::string> addressLines(const std::vector<platform::Placemark>& placemarks);

 private:
  std::shared_ptr<platform::Geocoder> geocoder_;
  std::optional<platform::Coordinate2D> previousCoordinate_;
  std::optional<std::vector<std::string>> previousResult_;
};

}  // namespace trellium
