/*
 * Turns a coordinate into a placemark by asking an HTTP server. A call enters on the main thread,
 * is queued to a serial worker where perform waits out the interval, sends the request and hands
 * the body to parseReply, and the outcome is posted back to the main queue. The time of the last
 * request is the one piece of changing state; it needs no lock because the serial queue runs one
 * perform at a time.
 */
#include "platform/location/nominatim_geocoder.hpp"

#include <charconv>
#include <thread>

#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/http_client.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {
namespace {

// Fixed notation with seven decimals (about a centimetre), whatever the process's locale.
std::string degrees(double value) {
  char text[32];
  // A longitude of -180 takes 12 of the 32 characters; a number too long for the buffer is sent as
  // "0".
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

// The first of the address's fields that is present, as text.
std::optional<std::string> firstOf(const json::Json& address,
                                   std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    // The order of the keys is their priority: an address with both "town" and "village" gives the
    // town.
    if (address.contains(key)) return json::getString(address.at(key));
  }
  return std::nullopt;
}

}  // namespace

bool NominatimGeocoder::isServerURL(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

std::shared_ptr<NominatimGeocoder> NominatimGeocoder::create(Options options) {
  if (!isServerURL(options.serverURL)) return nullptr;
  while (options.serverURL.ends_with('/')) options.serverURL.pop_back();
  // Trailing slashes are gone by now, since requestURL appends "/reverse" with its own. The object
  // must be owned by a shared_ptr, or shared_from_this in reverseGeocode would throw.
  return std::make_shared<NominatimGeocoder>(Passkey{}, std::move(options));
}

NominatimGeocoder::NominatimGeocoder(Passkey, Options options)
    : options_(std::move(options)),
      queue_(DispatchQueue::serial("korvane.geocoder", QualityOfService::utility)) {}

std::string NominatimGeocoder::requestURL(Coordinate2D coordinate) const {
  return options_.serverURL + "/reverse?format=jsonv2&lat=" + degrees(coordinate.latitude) +
         "&lon=" + degrees(coordinate.longitude) + "&zoom=18&addressdetails=1";
}

void NominatimGeocoder::reverseGeocode(const Location& location, Completion completion) {
  assertMainThread();
  // Only the coordinate is copied out of the location, so the caller's object may go once this
  // returns. The lambda is mutable so that the completion can be moved on.
  queue_->async([self = shared_from_this(), coordinate = location.coordinate,
                 completion = std::move(completion)]() mutable {
    self->perform(coordinate, std::move(completion));
  });
}

void NominatimGeocoder::perform(Coordinate2D coordinate, Completion completion) {
  // Spacing requests is the worker's business; it waits here, never the main thread.
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options_.minimumInterval));
  // With an interval of 1 s and a last start at 10.0, a call at 10.3 waits until 11.0 and one at
  // 12.5 goes at once. The first request has nothing to wait for.
  if (lastRequest_) std::this_thread::sleep_until(*lastRequest_ + interval);
  // Stamped before the blocking request, so the spacing runs from start to start and a slow answer
  // uses up the wait.
  lastRequest_ = std::chrono::steady_clock::now();

  HttpRequest request{requestURL(coordinate), {}, options_.userAgent, options_.timeout};
  if (!options_.acceptLanguage.empty()) {
    request.headers.emplace_back("Accept-Language", options_.acceptLanguage);
  }
  const HttpResponse response = httpGet(request);
  std::vector<Placemark> placemarks;
  std::optional<GeocodeError> error;
  if (!response.received()) {
    error = GeocodeError{"The geocoding server does not answer: " + response.error};
  } else if (!response.succeeded()) {
    error = GeocodeError{"The geocoding server answers status " + std::to_string(response.status)};
  } else {
    parseReply(response.body, placemarks, error);
  }
  // Every branch above ends here, so the completion is called once per request, whether it failed
  // or not.
  DispatchQueue::main().async([completion = std::move(completion),
                               placemarks = std::move(placemarks),
                               error = std::move(error)]() mutable {
    completion(std::move(placemarks), std::move(error));
  });
}

void NominatimGeocoder::parseReply(std::string_view body, std::vector<Placemark>& placemarks,
                                   std::optional<GeocodeError>& error) {
  try {
    const json::Json reply = json::parse(body);
    json::getObject(reply);
    // Leaves both outputs untouched, which the caller sees as an empty list without an error.
    if (reply.contains("error")) return;  // the server found nothing here
    const json::Json& address = reply.at("address");
    json::getObject(address);
    Placemark placemark;
    // A field with none of its keys present stays empty; an empty address object still gives one
    // placemark.
    placemark.thoroughfare = firstOf(address, {"road", "pedestrian", "footway", "path"});
    placemark.locality = firstOf(address, {"city", "town", "village", "hamlet"});
    placemark.country = firstOf(address, {"country"});
    placemarks.push_back(std::move(placemark));
  } catch (const std::exception& failure) {  // DecodeError, or a field that is missing
    // An error thus comes with no placemarks.
    placemarks.clear();
    error =
        GeocodeError{std::string("The geocoding server's reply does not read: ") + failure.what()};
  }
}

}  // namespace platform
