// The geocoding server's reply over any bytes: it reads as one placemark, as none (the server
// found nothing), or as an error that says why in a short line, never as both; and the same
// bytes read the same way twice.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/location/nominatim_geocoder.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  std::vector<platform::Placemark> placemarks;
  std::optional<platform::GeocodeError> error;
  platform::NominatimGeocoder::parseReply(body, placemarks, error);
  check(placemarks.size() <= 1, "a reply names one place at most");
  check(!error || placemarks.empty(), "an error gives no places");
  if (error) check(!error->message.empty() && error->message.size() < 600, "an error says why");

  std::vector<platform::Placemark> again;
  std::optional<platform::GeocodeError> againError;
  platform::NominatimGeocoder::parseReply(body, again, againError);
  check(again == placemarks && againError == error, "reading is deterministic");
  return 0;
}
