/*
 * Turns coordinates into text for the screens, either as a street line from the geocoder or as
 * degrees, minutes and seconds. makeReverseGeocode() adapts the callback of VozudorGeocoder to a
 * single result, and LatestAddressLookup calls that function and filters its answers. describe()
 * picks between the two forms and goes through lookUp() only for addresses.
 */
#include "app/services/reverse_geocode.hpp"

#include "app/storage/app_user_settings.hpp"
#include "tracking/formatter.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/vozudor_geocoder.hpp"

namespace korvane {

ReverseGeocode makeReverseGeocode(std::shared_ptr<platform::Geocoder> platformGeocoder) {
  // The empty function makes isAvailable() false, which sends describe() to the coordinates text.
  if (!platformGeocoder) return {};
  // The lookup owns its cache: each screen asks again for the same place without a new request.
  return [geocoder = trellium::VozudorGeocoder::create(std::move(platformGeocoder))](
             platform::Coordinate2D coordinate, auto done) {
    geocoder->geocode(coordinate,
                      [done = std::move(done)](std::vector<std::string> lines,
                                               std::optional<platform::GeocodeError> error) {
                        // An error wins over any lines that came with it.
                        if (error) {
                          done(platform::Failure{error->message});
                          return;
                        }
                        done(std::move(lines));
                      });
  };
}

bool showsAddress(SettingsLocationType type, bool geocoderAvailable) {
  return type == SettingsLocationType::address && geocoderAvailable;
}

std::string coordinatesText(platform::Coordinate2D coordinate) {
  const trellium::DmsText dms = trellium::dmsText(coordinate);
  return dms.latitude + ", " + dms.longitude;
}

void LatestAddressLookup::lookUp(platform::Coordinate2D coordinate,
                                 std::function<void(const std::string&)> apply) {
  // If requests 1 and 2 are pending and 2 answers first, answer 1 later finds the counter at 2 and
  // is dropped.
  const std::uint64_t request = ++*latest_;
  // Held weakly, so a pending answer does not keep the counter alive and can tell that the lookup
  // is gone.
  std::weak_ptr<std::uint64_t> latest = latest_;
  geocode_(coordinate, [latest, request, log = log_,
                        apply = std::move(apply)](const GeocodeAnswer& answer) {
    // Handled before the staleness check, so the failure of an outdated request is logged too.
    if (!answer.ok()) {
      if (log) {
        log->write(trellium::LogPriority::error, "Failed to reverse geocode " + answer.error());
      }
      return;
    }
    const auto current = latest.lock();
    // The emptiness test must come before front(), which is undefined on an empty vector.
    if (!current || *current != request || answer->empty()) return;
    apply(answer->front());
  });
}

void LatestAddressLookup::describe(platform::Coordinate2D coordinate,
                                   std::function<void(const std::string&)> show) {
  if (showsAddress(locationType_(), isAvailable())) {
    lookUp(coordinate, std::move(show));
    return;
  }
  show(coordinatesText(coordinate));
}

}  // namespace korvane
