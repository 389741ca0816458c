#pragma once

// NominatimGeocoder: reverse geocoding by a server the user names that speaks the Nominatim
// API, as open geocoding servers do:
//   <server>/reverse?format=jsonv2&lat=<lat>&lon=<lon>&zoom=18&addressdetails=1
// The placemark's street is address.road (else pedestrian, footway or path), its locality
// address.city (else town, village or hamlet).
//
// Invariants:
//  1. Requests run one at a time on a serial queue of their own, never on the main thread, at
//     least `minimumInterval` apart (public servers allow one a second), each with a timeout,
//     a User-Agent naming the app and the locale's Accept-Language.
//  2. Every completion runs on the main queue. A reply that does not parse as the expected JSON,
//     an HTTP error status, no answer and a timeout all complete with an error; a reply that
//     says the server found nothing ({"error": ...}) completes with no placemarks.
//  3. A request holds the geocoder alive until it has completed.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.hpp"
#include "platform/location/geocoder.hpp"

namespace platform {

/// The standard user default that names a geocoding server (the host's --geocoder sets it).
inline constexpr std::string_view kGeocoderURLKey = "GeocoderURL";

class DispatchQueue;

class NominatimGeocoder : public Geocoder, public std::enable_shared_from_this<NominatimGeocoder> {
  struct Passkey {};

 public:
  struct Options {
    std::string serverURL;  // http(s), without the /reverse path
    std::string userAgent;
    std::string acceptLanguage;        // e.g. "en-GB"; none sent when empty
    TimeInterval timeout = 10;         // seconds per request
    TimeInterval minimumInterval = 1;  // seconds between the starts of two requests
  };

  /// True for an http(s) URL.
  static bool isServerURL(std::string_view text);
  /// nullptr when the server URL is not one.
  static std::shared_ptr<NominatimGeocoder> create(Options options);
  NominatimGeocoder(Passkey, Options options);

  void reverseGeocode(const Location& location, Completion completion) override;

  /// The request URL for a coordinate.
  std::string requestURL(Coordinate2D coordinate) const;
  /// Reads a reply body: placemarks, or an error saying what is wrong with it.
  static void parseReply(std::string_view body, std::vector<Placemark>& placemarks,
                         std::optional<GeocodeError>& error);

 private:
  void perform(Coordinate2D coordinate, Completion completion);

  const Options options_;
  std::shared_ptr<DispatchQueue> queue_;
  // Read and written on queue_ only.
  std::optional<std::chrono::steady_clock::time_point> lastRequest_;
};

}  // namespace platform
