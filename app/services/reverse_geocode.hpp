#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/settings_types.hpp"
#include "platform/foundation/result.hpp"
#include "platform/location/location.hpp"

namespace platform {
class Geocoder;
}  // namespace platform
namespace trellium {
class ILogWriter;
}  // namespace trellium

namespace korvane {

/// The address lines of a coordinate, or why there are none (a text for the log).
using GeocodeAnswer = platform::Result<std::vector<std::string>, std::string>;

/// A coordinate to address lines; the answer comes back on the main thread, possibly after later
/// requests were made.
using ReverseGeocode =
    std::function<void(platform::Coordinate2D coordinate, std::function<void(GeocodeAnswer)>)>;

/// A lookup with its own one-answer cache over the app's shared platform geocoder; none when the
/// app has no geocoder (the screens then show coordinates).
ReverseGeocode makeReverseGeocode(std::shared_ptr<platform::Geocoder> platformGeocoder);

/// Whether a screen shows a location as its street address: only when the user asks for
/// addresses and the app has a geocoder; otherwise it shows coordinatesText.
bool showsAddress(SettingsLocationType type, bool geocoderAvailable);
/// A location as "latitude, longitude", each in degrees, minutes and seconds.
std::string coordinatesText(platform::Coordinate2D coordinate);

/// Numbers a screen's lookups and applies only the latest request's answer, so a late answer
/// never overwrites a newer one; a failure is logged ("Failed to reverse geocode ...") whenever
/// it arrives. An answer without lines changes nothing.
class LatestAddressLookup {
 public:
  LatestAddressLookup() = default;
  /// `log` takes the failures; `locationType` is the location setting, read at each describe().
  LatestAddressLookup(ReverseGeocode geocode, std::shared_ptr<trellium::ILogWriter> log,
                      std::function<SettingsLocationType()> locationType)
      : geocode_(std::move(geocode)),
        log_(std::move(log)),
        locationType_(std::move(locationType)) {}

  bool isAvailable() const { return static_cast<bool>(geocode_); }
  /// Asks for `coordinate`; `apply` gets the first line of the answer when it is still the
  /// latest request's (and this lookup still exists).
  void lookUp(platform::Coordinate2D coordinate, std::function<void(const std::string&)> apply);
  /// The coordinate as the location setting asks: with addresses (and a geocoder) the latest
  /// request's street line, later; otherwise its coordinates text, at once.
  void describe(platform::Coordinate2D coordinate, std::function<void(const std::string&)> show);

 private:
  ReverseGeocode geocode_;
  std::shared_ptr<trellium::ILogWriter> log_;
  std::function<SettingsLocationType()> locationType_;
  std::shared_ptr<std::uint64_t> latest_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace korvane
