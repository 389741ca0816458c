#pragma once

// What a tile server's response allows a cache to do with the tile: keep it on disk or not, and
// use it without asking until when (Cache-Control's no-store, no-cache and max-age, else an
// Expires date, else a default).

#include "platform/foundation/date.hpp"

namespace platform {

struct HttpResponse;

struct TileFreshness {
  bool store = true;
  Date expires;
};

/// An Expires that is no date ("0", "-1") means already expired.
TileFreshness tileFreshness(const HttpResponse& response, Date now, TimeInterval defaultFreshness);

}  // namespace platform
