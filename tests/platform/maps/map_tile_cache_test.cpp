#include "platform/maps/map_tile_cache.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/files.hpp"
#include "tests/platform/maps/map_test_support.hpp"

namespace platform {
namespace {

using map_tests::blackSquarePNG;
using map_tests::greySquareJPEG;

TEST(MapTileImageTest, ATileIsRefusedByTheSizeItsHeaderClaimsBeforeItsPixelsExist) {
  // The big ones are a few kilobytes to a megabyte that decode cleanly at full size, so only
  // the size bound keeps them from taking a gigabyte each.
  const std::string hugePNG = blackSquarePNG(16000);
  const struct {
    const char* what;
    std::string bytes;
    bool decodes;
  } tiles[] = {
      {"PNG 16000 px a side", hugePNG, false},
      {"JPEG 16000 px a side", greySquareJPEG(16000), false},
      {"PNG 256 px a side", blackSquarePNG(256), true},
  };
  for (const auto& tile : tiles) {
    const std::shared_ptr<const Image> image = decodeTileImage(tile.bytes);
    EXPECT_EQ(image != nullptr, tile.decodes) << tile.what;
    if (image) {
      EXPECT_EQ(image->pixelWidth(), 256) << tile.what;
    }
  }
  // Other pictures keep a bound of their own: 2048 px is no tile, but is an image.
  const std::string large = blackSquarePNG(2048);
  EXPECT_FALSE(decodeTileImage(large));
  EXPECT_TRUE(Image::decodePNG(large));
  EXPECT_TRUE(Image::decodeJPEG(greySquareJPEG(2048)));
  EXPECT_FALSE(Image::decodePNG(hugePNG));
  const files::ScratchDirectory scratch("korvane-tile-bounds");
  ASSERT_TRUE(files::writeAtomically(scratch.path() / "huge.png", hugePNG));
  ASSERT_TRUE(files::writeAtomically(scratch.path() / "large.png", large));
  EXPECT_FALSE(Image::readPNG(scratch.path() / "huge.png"));
  EXPECT_TRUE(Image::readPNG(scratch.path() / "large.png"));
}

TEST(MapTileCacheTest, TheDecodedBytesNeverPassTheCapAndTheOldestTilesGoFirst) {
  const std::shared_ptr<const Image> tile = Image::blank(256, 256);  // 256 KiB of pixels
  const std::size_t tileBytes = tile->pixelBytes();
  ASSERT_EQ(tileBytes, 256u * 1024);
  MapTileCache cache(100, 4 * tileBytes);
  for (int x = 0; x < 10; ++x) {
    cache.insert(MapTileKey{4, x, 0}, tile);
    EXPECT_LE(cache.decodedBytes(), 4 * tileBytes) << "after tile " << x;
  }
  EXPECT_EQ(cache.decodedBytes(), 4 * tileBytes);
  for (int x = 0; x < 6; ++x) EXPECT_FALSE(cache.find(MapTileKey{4, x, 0})) << x;
  for (int x = 6; x < 10; ++x) EXPECT_TRUE(cache.find(MapTileKey{4, x, 0})) << x;

  // A tile put again replaces itself; one that outgrows the whole cap is not kept.
  cache.insert(MapTileKey{4, 9, 0}, tile);
  EXPECT_EQ(cache.decodedBytes(), 4 * tileBytes);
  cache.insert(MapTileKey{4, 20, 0}, Image::blank(1024, 1024));
  EXPECT_FALSE(cache.find(MapTileKey{4, 20, 0}));
  EXPECT_EQ(cache.decodedBytes(), 4 * tileBytes);

  // The count bound still holds where the bytes allow more.
  MapTileCache fewTiles(2, 100 * tileBytes);
  for (int x = 0; x < 3; ++x) fewTiles.insert(MapTileKey{4, x, 0}, tile);
  EXPECT_FALSE(fewTiles.find(MapTileKey{4, 0, 0}));
  EXPECT_EQ(fewTiles.decodedBytes(), 2 * tileBytes);
}

}  // namespace
}  // namespace platform
