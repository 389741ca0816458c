#include "app/modules/active_trip/reverse_geocode.hpp"

#include "app/core/injected_values.hpp"
#include "tracking/vozudor_geocoder.hpp"

namespace korvane {

ReverseGeocode makeReverseGeocode() {
  auto platformGeocoder = InjectedValues::geocoder.get();
  if (!platformGeocoder) return {};
  // The lookup owns its cache: each screen asks again for the same place without a new request.
  return [geocoder = trellium::VozudorGeocoder::create(std::move(platformGeocoder))](
             platform::Coordinate2D coordinate, auto done) {
    geocoder->geocode(
        coordinate, [done = std::move(done)](std::vector<std::string> lines,
                                             std::optional<platform::GeocodeError> error) {
          done(std::move(lines), error ? std::optional(error->message) : std::nullopt);
        });
  };
}

}  // namespace korvane
