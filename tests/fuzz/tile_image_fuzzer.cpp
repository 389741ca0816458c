// A map tile's bytes, PNG or JPEG, through the bounded tile decoder: a tile either does not
// decode or has a size within the tile bound, and writes to a PNG that decodes to a tile of the
// same size whose PNG is the same again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/maps/map_tile_cache.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto tile = platform::decodeTileImage(bytes);
  if (!tile) return 0;
  check(tile->pixelWidth() > 0 && tile->pixelWidth() <= platform::kMaxTileSide &&
            tile->pixelHeight() > 0 && tile->pixelHeight() <= platform::kMaxTileSide,
        "a tile is within the tile bound");
  const std::string png = tile->encodePNG();
  check(!png.empty(), "a tile can be written");
  const auto again = platform::decodeTileImage(png);
  check(again && again->pixelWidth() == tile->pixelWidth() &&
            again->pixelHeight() == tile->pixelHeight(),
        "a written tile reads back at its size");
  check(again->encodePNG() == png, "writing is stable");
  return 0;
}
