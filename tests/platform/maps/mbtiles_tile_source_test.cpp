#include "platform/maps/mbtiles_tile_source.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "platform/foundation/files.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/maps/map_background.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/maps/testing/deduplicated_mbtiles.hpp"
#include "platform/store/database.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"
#include "tests/platform/maps/map_test_support.hpp"
#include "tests/support/unreadable_input.hpp"

namespace platform {
namespace {

using map_tests::solidTileJPEG;
using map_tests::solidTilePNG;
using map_tests::writeMBTiles;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 0.6, 0, 1};

// A 768-point square view showing tile (2, 1, 1) in its middle at its own zoom level.
MapViewport viewportOnTile(const MapTileKey& key) {
  const MapRect tile = mapRectForTile(key);
  return MapViewport{tile.center(), kMapTileSize / tile.size.width, 0, Size{768, 768}};
}

std::shared_ptr<const Image> drawBackground(const MapViewport& viewport, MapTileSource* tiles,
                                            MapType type = MapType::mutedStandard,
                                            bool dark = false) {
  ImageContext canvas(viewport.size, 1);
  drawMapBackground(canvas.context(), viewport, type, dark, MapPalette::fromAssets(), tiles);
  return canvas.makeImage();
}

struct Reports {
  std::vector<std::string> lines;
  MapDiagnostics diagnostics() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

TEST(MBTilesTileSourceTest, RowsAreCountedFromTheSouthSoATileLandsWhereItBelongs) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const MapTileKey key{2, 1, 1};
  writeMBTiles(scratch.path() / "one.mbtiles", "png", 0, 2, {{key, solidTilePNG(kRed)}});
  Reports reports;
  const auto source =
      MBTilesTileSource::open(scratch.path() / "one.mbtiles", reports.diagnostics());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->minimumZoomLevel(), 0);
  EXPECT_EQ(source->maximumZoomLevel(), 2);
  // The file stores the tile at row 2^2 - 1 - 1 = 2; read back it is at y = 1 again.
  EXPECT_TRUE(source->tile(key).image);
  EXPECT_FALSE(source->tile(MapTileKey{2, 1, 2}).image);

  const auto picture = drawBackground(viewportOnTile(key), source.get());
  EXPECT_TRUE(colorNear(picture->pixel(384, 384), kRed)) << "the tile fills the middle";
  const Color fill = MapPalette::fromAssets().fill(MapType::mutedStandard).light;
  EXPECT_TRUE(colorNear(picture->pixel(100, 100), fill, 0.1)) << "no tile: the plain fill";
  EXPECT_TRUE(colorNear(picture->pixel(384, 700), fill, 0.1)) << "the tile south of it is absent";
  EXPECT_TRUE(reports.lines.empty());
}

TEST(MBTilesTileSourceTest, JpegTilesDecodeAndHighLevelsScaleTheLastOneUp) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const MapTileKey key{3, 4, 2};
  writeMBTiles(scratch.path() / "jpeg.mbtiles", "jpg", 3, 3, {{key, solidTileJPEG(kGreen)}});
  const auto source = MBTilesTileSource::open(scratch.path() / "jpeg.mbtiles");
  ASSERT_TRUE(source);
  // Four levels further in than the file goes: the level-3 tile is drawn scaled up.
  const MapRect tile = mapRectForTile(key);
  const MapViewport deep{tile.center(), kMapTileSize / tileMapSize(7), 0, Size{256, 256}};
  EXPECT_EQ(backgroundZoomLevel(deep, *source), 3);
  const auto picture = drawBackground(deep, source.get());
  EXPECT_TRUE(colorNear(picture->pixel(128, 128), kGreen, 6.0 / 255));
}

TEST(MBTilesTileSourceTest, BadFilesAndBadTilesFallBackToThePlainFillReportedOnce) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  Reports reports;
  // Missing, and not SQLite at all: no source, one report each.
  EXPECT_FALSE(MBTilesTileSource::open(scratch.path() / "missing.mbtiles", reports.diagnostics()));
  ASSERT_TRUE(files::writeAtomically(scratch.path() / "foreign.mbtiles", solidTilePNG(kRed)));
  EXPECT_FALSE(MBTilesTileSource::open(scratch.path() / "foreign.mbtiles", reports.diagnostics()));
  EXPECT_EQ(reports.lines.size(), 2u);

  // A tile blob that does not decode is drawn as the fill, reported once however often asked.
  reports.lines.clear();
  const MapTileKey key{1, 0, 0};
  writeMBTiles(scratch.path() / "damaged.mbtiles", "png", 1, 1,
               {{key, "not an image"}, {MapTileKey{1, 1, 0}, solidTilePNG(kRed)}});
  const std::string before = *files::read(scratch.path() / "damaged.mbtiles");
  const auto source =
      MBTilesTileSource::open(scratch.path() / "damaged.mbtiles", reports.diagnostics());
  ASSERT_TRUE(source);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(source->tile(key).image);
  EXPECT_FALSE(source->tile(key).pending);
  EXPECT_TRUE(source->tile(MapTileKey{1, 1, 0}).image);
  EXPECT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(*files::read(scratch.path() / "damaged.mbtiles"), before) << "opened read-only";
}

TEST(MBTilesTileSourceTest, ATileBlobAbove16MiBIsNeverLoadedAndDrawsThePlainFill) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  Reports reports;
  // A good picture with a long tail: it would decode, once read whole.
  const MapTileKey key{1, 0, 0};
  const std::string padded = solidTilePNG(kRed) + std::string(std::size_t{16} << 20, '\0');
  writeMBTiles(scratch.path() / "long.mbtiles", "png", 1, 1,
               {{key, padded}, {MapTileKey{1, 1, 0}, solidTilePNG(kRed)}});
  const auto source =
      MBTilesTileSource::open(scratch.path() / "long.mbtiles", reports.diagnostics());
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->tile(key).image);
  EXPECT_TRUE(source->tile(MapTileKey{1, 1, 0}).image);
  EXPECT_EQ(reports.lines.size(), 1u);
}

// A deduplicated file, as tools that store equal tiles once write it: `tiles` is a view joining
// `map` to `images`, here without an index on the join's key. SQLite would build an automatic
// covering index for each read, a copy of every blob, before the length check sees a row.
TEST(MBTilesTileSourceTest, AViewWithoutAnIndexIsReadWithoutCopyingItsBlobs) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const auto file = scratch.path() / "shared.mbtiles";
  const MapTileKey big{1, 0, 0};
  const MapTileKey small{1, 1, 0};
  writeMBTiles(file, "png", 1, 1,
               {{big, solidTilePNG(kRed) + std::string(std::size_t{20} << 20, '\0')},
                {small, solidTilePNG(kRed)}});
  {
    auto db = Database::open(file, Database::OpenMode::readWrite);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db.value()->execute(
        "CREATE TABLE map AS SELECT zoom_level, tile_column, tile_row, rowid AS tile_id FROM tiles;"
        "CREATE TABLE images AS SELECT tile_data, rowid AS tile_id FROM tiles;"
        "DROP TABLE tiles;"
        "CREATE VIEW tiles AS SELECT zoom_level, tile_column, tile_row, tile_data"
        " FROM map JOIN images ON images.tile_id = map.tile_id;"));
  }
  Reports reports;
  const auto source = MBTilesTileSource::open(file, reports.diagnostics());
  ASSERT_TRUE(source);
  const sqlite3_int64 before = sqlite3_memory_used();
  sqlite3_memory_highwater(1);  // from now on
  EXPECT_TRUE(source->tile(small).image);
  EXPECT_FALSE(source->tile(big).image) << "above the cap: never loaded";
  const sqlite3_int64 taken = sqlite3_memory_highwater(0) - before;
  EXPECT_LT(taken, std::int64_t{16} << 20) << "SQLite's memory for two tile reads";
}

// The files below hold one picture padded to 2 MiB (512 pages of 4 KiB); the sources read them
// on a budget of far fewer pages, so a query that steps over the picture's bytes is cut short.
constexpr std::uint64_t kBudgetBelowOneImage = 32;
const std::string& paddedPicture() {
  static const std::string picture = solidTilePNG(kRed) + std::string(std::size_t{2} << 20, '\0');
  return picture;
}
std::vector<MapTileKey> keysOnLevels(int first, int last) {
  std::vector<MapTileKey> keys;
  for (int zoom = first; zoom <= last; ++zoom) {
    for (int x = 0; x < 4; ++x) keys.push_back(MapTileKey{zoom, x, 0});
  }
  return keys;
}

// A file of padded pictures on levels 3 to `lastLevel` whose metadata names no zoom level, with
// `change` (SQL) made to it.
void writeWithoutZoomMetadata(const std::filesystem::path& file, int lastLevel,
                              const std::string& change = "") {
  std::vector<std::pair<MapTileKey, std::string>> tiles;
  for (const MapTileKey& key : keysOnLevels(3, lastLevel)) tiles.emplace_back(key, paddedPicture());
  writeMBTiles(file, "png", 0, 0, tiles);
  auto db = Database::open(file, Database::OpenMode::readWrite);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db.value()->execute("DELETE FROM metadata WHERE name LIKE '%zoom';" + change));
}

// Without minzoom and maxzoom in the metadata the levels come from the tiles' keys, within a
// budget smaller than one picture: no blob is stepped over, whatever the layout.
TEST(MBTilesTileSourceTest, WithoutZoomMetadataTheLevelsAreReadFromTheKeysAlone) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const auto deduplicated = scratch.path() / "deduplicated.mbtiles";
  ASSERT_TRUE(testing::writeDeduplicatedMBTiles(
                  deduplicated, {.image = paddedPicture(), .keys = keysOnLevels(3, 7)})
                  .ok());
  const auto plain = scratch.path() / "plain.mbtiles";
  writeWithoutZoomMetadata(plain, 7);
  for (const auto& file : {deduplicated, plain}) {
    SCOPED_TRACE(file.filename().string());
    Reports reports;
    const auto source = MBTilesTileSource::open(file, reports.diagnostics(), kBudgetBelowOneImage);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->minimumZoomLevel(), 3);
    EXPECT_EQ(source->maximumZoomLevel(), 7);
    EXPECT_TRUE(reports.lines.empty());
  }
}

// In the deduplicated layout without an index, reading a tile steps over the picture's bytes to
// find its identifier: past the budget the read stops, the tile is absent, and that is said once.
TEST(MBTilesTileSourceTest, AReadPastItsBudgetStopsAndTheTileIsAbsent) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const auto file = scratch.path() / "deduplicated.mbtiles";
  const MapTileKey key{3, 1, 0};
  ASSERT_TRUE(testing::writeDeduplicatedMBTiles(file, {.zoomMetadata = std::pair{3, 7},
                                                       .image = paddedPicture(),
                                                       .keys = keysOnLevels(3, 7)})
                  .ok());
  Reports reports;
  const auto tight = MBTilesTileSource::open(file, reports.diagnostics(), kBudgetBelowOneImage);
  ASSERT_TRUE(tight);
  for (const MapTileKey& asked : {key, MapTileKey{3, 2, 0}, key}) {
    const MapTileSource::Lookup lookup = tight->tile(asked);
    EXPECT_FALSE(lookup.image);
    EXPECT_FALSE(lookup.pending);
  }
  EXPECT_EQ(reports.lines,
            std::vector<std::string>{"Map tiles " + file.string() +
                                     ": a tile cannot be read without stepping over other tiles' "
                                     "bytes; drawing the plain map"});
  // The same file on the usual budget: the picture is read whole and drawn.
  const auto usual = MBTilesTileSource::open(file);
  ASSERT_TRUE(usual);
  EXPECT_TRUE(usual->tile(key).image);
}

// A layout the source does not know, its keys stored after the picture: the levels cannot be
// read within the budget, so every level is asked for.
TEST(MBTilesTileSourceTest, LevelsThatCannotBeReadWithinTheBudgetAreAllAskedFor) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const auto file = scratch.path() / "foreign.mbtiles";
  writeWithoutZoomMetadata(
      file, 4,
      "CREATE TABLE pictures AS SELECT tile_data, zoom_level, tile_column, tile_row FROM tiles;"
      "DROP TABLE tiles;"
      "CREATE VIEW tiles AS SELECT * FROM pictures;");
  Reports reports;
  const auto source = MBTilesTileSource::open(file, reports.diagnostics(), kBudgetBelowOneImage);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->minimumZoomLevel(), 0);
  EXPECT_EQ(source->maximumZoomLevel(), kMaximumZoomLevel);
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(reports.lines[0], "Map tiles " + file.string() +
                                  ": its zoom levels cannot be read without stepping over its "
                                  "tiles' bytes; asking for tiles at every level");
}

TEST(MBTilesTileSourceTest, AFifoOrAFolderIsRefusedBeforeSQLiteOpensIt) {
  using korvane::testing_support::UnreadableInput;
  const files::ScratchDirectory scratch("korvane-mbtiles");
  const std::pair<UnreadableInput::Kind, const char*> rows[] = {
      {UnreadableInput::Kind::fifo, "it is a FIFO, not a regular file"},
      {UnreadableInput::Kind::folder, "it is a folder, not a file"},
  };
  for (const auto& [kind, reason] : rows) {
    SCOPED_TRACE(UnreadableInput::name(kind));
    const UnreadableInput input(kind, scratch.path() / std::string(UnreadableInput::name(kind)));
    ASSERT_TRUE(input.made());
    Reports reports;
    EXPECT_FALSE(MBTilesTileSource::open(input.path(), reports.diagnostics()));
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0],
              "Map tiles " + input.path().string() + ": " + reason + "; drawing the plain map");
  }
}

TEST(MBTilesTileSourceTest, EachThreadReadsThroughItsOwnConnection) {
  const files::ScratchDirectory scratch("korvane-mbtiles");
  std::vector<std::pair<MapTileKey, std::string>> tiles;
  for (int x = 0; x < 4; ++x) tiles.push_back({MapTileKey{2, x, 0}, solidTilePNG(kRed)});
  writeMBTiles(scratch.path() / "shared.mbtiles", "png", 2, 2, tiles);
  const auto source = MBTilesTileSource::open(scratch.path() / "shared.mbtiles");
  ASSERT_TRUE(source);
  int found[2] = {0, 0};
  std::thread worker([&] {
    for (int x = 0; x < 4; ++x) found[1] += source->tile(MapTileKey{2, x, 0}).image ? 1 : 0;
  });
  for (int x = 3; x >= 0; --x) found[0] += source->tile(MapTileKey{2, x, 0}).image ? 1 : 0;
  worker.join();
  EXPECT_EQ(found[0], 4);
  EXPECT_EQ(found[1], 4);
}

TEST(MapPaletteTest, EveryMapTypeHasItsOwnFillInLightAndDark) {
  const MapPalette& palette = MapPalette::fromAssets();
  const MapType types[] = {MapType::standard, MapType::mutedStandard, MapType::satellite,
                           MapType::hybrid};
  for (const MapType a : types) {
    EXPECT_NE(palette.fill(a).light, palette.fill(a).dark) << rawValue(a);
    for (const MapType b : types) {
      if (a == b) continue;
      EXPECT_NE(palette.fill(a), palette.fill(b)) << rawValue(a) << " " << rawValue(b);
    }
  }
  // A type this build does not know draws as standard.
  EXPECT_EQ(palette.fill(mapTypeFromRawValue(42)), palette.fill(MapType::standard));
  const MapViewport viewport{MapPoint{kMapWorldSize / 2, kMapWorldSize / 2}, 1, 0, Size{64, 64}};
  EXPECT_TRUE(colorNear(drawBackground(viewport, nullptr, MapType::satellite, true)->pixel(3, 3),
                        palette.satellite.dark, 0.1));
}

}  // namespace
}  // namespace platform
