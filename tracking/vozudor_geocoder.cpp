/*
 * Looks up address lines for a coordinate and remembers the last non-empty answer. A request for
 * the remembered coordinate is answered at once; others go to the platform geocoder, whose
 * placemarks are turned into lines before the completion gets them.
 */
#include "tracking/vozudor_geocoder.hpp"

#include "platform/foundation/main_thread.hpp"

namespace trellium {

std::shared_ptr<VozudorGeocoder> VozudorGeocoder::create(
    std::shared_ptr<platform::Geocoder> geocoder) {
  // Shared ownership is required: geocode() uses weak_from_this(), which is empty for an object
  // that no shared_ptr owns.
  return std::make_shared<VozudorGeocoder>(Passkey{}, std::move(geocoder));
}

VozudorGeocoder::VozudorGeocoder(Passkey, std::shared_ptr<platform::Geocoder> geocoder)
    : geocoder_(std::move(geocoder)) {}

void VozudorGeocoder::geocode(platform::Coordinate2D coordinate, Completion completion) {
  platform::assertMainThread();
  // Both numbers must match exactly; the slightest move sends a new request. On a match the
  // completion runs before geocode() returns.
  if (previousResult_ && previousCoordinate_ &&
      previousCoordinate_->latitude == coordinate.latitude &&
      previousCoordinate_->longitude == coordinate.longitude) {
    completion(*previousResult_, std::nullopt);
    return;
  }
  platform::Location location;
  location.coordinate = coordinate;
  // The weak capture lets this object go while a request is pending; the completion is still
  // called, only nothing is remembered.
  geocoder_->reverseGeocode(
      location, [weakSelf = weak_from_this(), coordinate, completion = std::move(completion)](
                    std::vector<platform::Placemark> placemarks,
                    std::optional<platform::GeocodeError> error) {
        if (error) {
          completion({}, std::move(error));
          return;
        }
        std::vector<std::string> lines = addressLines(placemarks);
        // An empty answer is not stored, so asking for that coordinate again repeats the request.
        if (const auto self = weakSelf.lock(); self && !lines.empty()) {
          self->previousCoordinate_ = coordinate;
          self->previousResult_ = lines;
        }
        completion(std::move(lines), std::nullopt);
      });
}

std::vector<std::string> VozudorGeocoder::addressLines(
    const std::vector<platform::Placemark>& placemarks) {
  std::vector<std::string> lines;
  for (const platform::Placemark& placemark : placemarks) {
    // A placemark without a street gives no line, even if its locality is known.
    if (!placemark.thoroughfare) continue;
    std::string line = *placemark.thoroughfare;
    if (placemark.locality) line += ", " + *placemark.locality;
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace trellium
