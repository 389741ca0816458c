/*
 * Starts from a storable tile with the default lifetime and lets the response's headers change
 * that. Expires counts only when Cache-Control gave no usable age.
 */
#include "platform/maps/tile_freshness.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "platform/foundation/http_client.hpp"

namespace platform {
namespace {

std::string lowerCase(std::string_view text) {
  // The lambda below takes unsigned char because std::tolower is undefined for negative values.
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

TileFreshness tileFreshness(const HttpResponse& response, Date now, TimeInterval defaultFreshness) {
  TileFreshness freshness{true, now.addingTimeInterval(defaultFreshness)};
  bool fromCacheControl = false;
  if (const auto control = response.header("cache-control")) {
    const std::string directives = lowerCase(*control);
    if (directives.find("no-store") != std::string::npos) freshness.store = false;
    // no-cache wins over max-age: the tile may be stored, but it expires at once.
    if (directives.find("no-cache") != std::string::npos) {
      freshness.expires = now;
      fromCacheControl = true;
    } else if (const std::size_t at = directives.find("max-age="); at != std::string::npos) {
      long seconds = 0;
      // Skips the 8 characters of "max-age=", so "max-age=600, public" reads 600 and stops at the
      // comma. A negative age counts as 0; one that does not parse or overflows leaves the
      // decision to Expires.
      const char* begin = directives.data() + at + 8;
      const auto [end, error] =
          std::from_chars(begin, directives.data() + directives.size(), seconds);
      if (error == std::errc() && end != begin) {
        freshness.expires = now.addingTimeInterval(std::max(0L, seconds));
        fromCacheControl = true;
      }
    }
  }
  if (!fromCacheControl) {
    if (const auto expires = response.header("expires")) {
      freshness.expires = parseHttpDate(*expires).value_or(now);
    }
  }
  return freshness;
}

}  // namespace platform
