// An MBTiles file of any bytes, opened as the maps open the file the user names: it is refused
// with one report, or gives a zoom range within the levels maps know whose tiles are answered
// at once (never pending), each within the tile bound or absent.
//
// Memory: SQLite reserves the length a damaged record claims (up to its 1 GB value limit) before it
// finds the record's pages missing, and frees it untouched; so this harness bounds the memory in
// use (-rss_limit_mb) rather than single reservations (mbtiles.options), and the decoded tiles'
// bound is held by the tile_image harness.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/maps/mbtiles_tile_source.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::files::ScratchDirectory scratch("korvane-fuzz-mbtiles");
  const std::filesystem::path file = scratch.path() / "tiles.mbtiles";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    check(out.good(), "the scratch file is written");
  }
  std::vector<std::string> reports;
  const auto source = platform::MBTilesTileSource::open(
      file, [&reports](std::string_view line) { reports.emplace_back(line); });
  if (!source) {
    check(reports.size() == 1, "a refused file is reported once");
    return 0;
  }
  const int minimum = source->minimumZoomLevel();
  const int maximum = source->maximumZoomLevel();
  check(0 <= minimum && minimum <= maximum && maximum <= platform::kMaximumZoomLevel,
        "the zoom range is within the levels maps know");
  for (const platform::MapTileKey key :
       {platform::MapTileKey{minimum, 0, 0}, platform::MapTileKey{maximum, 0, 0},
        platform::MapTileKey{maximum, (1 << maximum) - 1, (1 << maximum) - 1}}) {
    const auto found = source->tile(key);
    check(!found.pending, "an MBTiles tile is never pending");
    if (!found.image) continue;
    check(found.image->pixelWidth() <= platform::kMaxTileSide &&
              found.image->pixelHeight() <= platform::kMaxTileSide,
          "a tile is within the tile bound");
  }
  check(reports.size() <= 2, "each kind of failure is reported once");
  return 0;
}
