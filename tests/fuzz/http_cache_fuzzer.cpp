// What the map tile server's cache reads from outside, over any bytes: an HTTP date is either
// none or a time that, written as an IMF date, reads back the same; the cache headers give a
// finite expiry and keep a tile off the disk when they say no-store; an entry of the disk cache
// either does not parse or writes back to bytes that parse to the same entry.
//
// Input layout: the first byte chooses the reader (date, headers, disk entry); for the headers
// the rest is Cache-Control, a newline, then Expires.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/foundation/http_client.hpp"
#include "platform/maps/tile_disk_cache.hpp"
#include "platform/maps/tile_freshness.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
using platform::Date;

namespace {

constexpr Date kNow{800'000'000};

std::string imfDate(std::time_t seconds) {
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

void checkDate(std::string_view text) {
  const auto date = platform::parseHttpDate(text);
  if (!date) return;
  const double seconds = date->unixTime();
  check(std::isfinite(seconds) && seconds == std::floor(seconds), "a date is whole seconds");
  if (seconds < 0 || seconds > 253'402'300'799) return;  // years 1970 to 9999 are written
  const auto again = platform::parseHttpDate(imfDate(static_cast<std::time_t>(seconds)));
  check(again && again->unixTime() == seconds, "a date survives writing as an IMF date");
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

void checkHeaders(std::string_view text) {
  const std::size_t newline = text.find('\n');
  const std::string_view control = text.substr(0, newline);
  platform::HttpResponse response;
  response.status = 200;
  response.headers["cache-control"] = std::string(control);
  if (newline != std::string_view::npos) {
    response.headers["expires"] = std::string(text.substr(newline + 1));
  }
  const platform::TileFreshness freshness = platform::tileFreshness(response, kNow, 86400);
  check(std::isfinite(freshness.expires.sinceReferenceDate), "an expiry is a time");
  const bool noStore = lowerCase(control).find("no-store") != std::string::npos;
  check(freshness.store != noStore, "no-store, and only no-store, keeps a tile off the disk");
  if (lowerCase(control).find("no-cache") != std::string::npos) {
    check(freshness.expires == kNow, "no-cache asks again at once");
  }
}

void checkDiskEntry(std::string_view content) {
  using platform::TileDiskCache;
  const auto entry = TileDiskCache::decodeEntry(content);
  if (!entry) return;
  const auto written = TileDiskCache::encodeEntry(*entry);
  check(written.has_value(), "an entry that was read can be written");
  const auto again = TileDiskCache::decodeEntry(*written);
  check(again && again->bytes == entry->bytes && again->expires == entry->expires &&
            again->etag == entry->etag && again->lastModified == entry->lastModified,
        "an entry survives writing and reading");
  check(TileDiskCache::encodeEntry(*again) == written, "writing is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      checkDate(rest);
      break;
    case 1:
      checkHeaders(rest);
      break;
    default:
      checkDiskEntry(rest);
      break;
  }
  return 0;
}
