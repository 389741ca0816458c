/*
 * Draws map pictures offscreen and checks them by reading single pixels back. The tests start from
 * one set of valid options, change the fields under test and build a fresh snapshotter, whose
 * result is either a snapshot or an error. A snapshot joins an image, measured in pixels, to a
 * viewport that turns coordinates into points, so a pixel check has to allow for the scale. The
 * last test hands over the queue and the callback itself, to see when the drawing runs.
 */
#include "platform/maps/map_snapshotter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/maps/map_background.hpp"
#include "platform/maps/map_point.hpp"
#include "platform/maps/mbtiles_tile_source.hpp"
#include "tests/platform/maps/map_test_support.hpp"

namespace platform {
namespace {

// Compares the three colour channels and leaves alpha out. Channels run from 0 to 1, so the
// default tolerance of 0.02 is about 5 steps of 255.
bool colorsNear(const Color& a, const Color& b, double tolerance = 0.02) {
  return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
         std::abs(a.blue - b.blue) < tolerance;
}

MapSnapshotter::Options munichOptions() {
  MapSnapshotter::Options options;
  options.region = CoordinateRegion{{48.137, 11.575}, {0.02, 0.05}};
  // In points: at scale 3 the image is 358 * 3 = 1074 by 120 * 3 = 360 pixels.
  options.size = Size{358, 120};
  options.scale = 3;
  return options;
}

TEST(MapSnapshotterTest, APictureIsFramedLikeTheMapAndFilledForItsStyle) {
  MapSnapshotter::Options options = munichOptions();
  options.dark = true;
  const auto snapshot = MapSnapshotter(options).draw();
  ASSERT_TRUE(snapshot) << snapshot.error().description;
  const Image& image = *snapshot->image();
  EXPECT_EQ(image.pixelWidth(), 1074);
  EXPECT_EQ(image.pixelHeight(), 360);
  EXPECT_EQ(snapshot->viewport(), fitRegion(options.region, options.size));
  // The answer is in points, so the centre is half of 358 by 120 whatever the scale.
  const Point middle = snapshot->pointForCoordinate(options.region.center);
  EXPECT_NEAR(middle.x, 179, 1e-6);
  EXPECT_NEAR(middle.y, 60, 1e-6);

  const MapPalette& palette = MapPalette::fromAssets();
  const auto fillAt = [](const Image& picture) { return picture.pixel(3, 3); };
  EXPECT_TRUE(colorsNear(fillAt(image), palette.standard.resolved(true), 0.08));
  options.dark = false;
  const auto light = MapSnapshotter(options).draw();
  ASSERT_TRUE(light);
  EXPECT_TRUE(colorsNear(fillAt(*light->image()), palette.standard.resolved(false), 0.08));
}

TEST(MapSnapshotterTest, TilesOfAnMBTilesFileLieUnderThePicture) {
  files::ScratchDirectory scratch("snapshot-tiles");
  const Color magenta = Color::rgb(255, 0, 255);
  // Level 10 tile of central Munich: the whole picture lies inside it.
  const MapPoint centre = mapPointForCoordinate({48.137, 11.575});
  // Level 10 divides the world into 2^10 = 1024 tiles a side.
  const double tileSize = kMapWorldSize / 1024;
  // The cast drops the fraction, leaving the tile that holds the point: longitude 11.575 gives
  // (11.575 + 180) / 360 * 1024 = 544.92, so column 544.
  const MapTileKey key{10, static_cast<int>(centre.x / tileSize),
                       static_cast<int>(centre.y / tileSize)};
  map_tests::writeMBTiles(scratch.path() / "one.mbtiles", "png", 10, 10,
                          {{key, map_tests::solidTilePNG(magenta)}});
  MapSnapshotter::Options options = munichOptions();
  // The centre is only about 0.027 degrees west of its tile's eastern edge, so the span is cut to
  // a tenth to keep the picture within the one tile stored.
  options.region.span = CoordinateSpan{0.002, 0.005};
  options.tiles = MBTilesTileSource::open(scratch.path() / "one.mbtiles");
  // An assertion that fails inside writeMBTiles leaves that helper alone and not this test, so the
  // source is checked before drawing.
  ASSERT_TRUE(options.tiles);
  const auto snapshot = MapSnapshotter(options).draw();
  ASSERT_TRUE(snapshot);
  // The middle of the 1074 by 360 pixel image.
  EXPECT_TRUE(colorsNear(snapshot->image()->pixel(537, 180), magenta));
}

TEST(MapSnapshotterTest, TheGraticuleLiesOnTheWorldAtThePolesTheAntimeridianAndBeyond) {
  const Color fill = MapPalette::fromAssets().standard.resolved(false);
  // Whether a line passes near `x` on the row at `height` (a fraction of the picture's): a pixel
  // there is not the fill.
  const auto lineNear = [&](const MapSnapshot& snapshot, double x, double height) {
    const int y = static_cast<int>(snapshot.image()->pixelHeight() * height);
    // Looks at three columns, since a line's position is seldom a whole pixel: x = 100.4 checks
    // 99, 100 and 101.
    for (int column = static_cast<int>(std::floor(x)) - 1; column <= std::floor(x) + 1; ++column) {
      if (!colorsNear(snapshot.image()->pixel(column, y), fill, 0.01)) return true;
    }
    return false;
  };
  struct Case {
    const char* name;
    CoordinateRegion region;
    // Without a value the case only asks that drawing succeeds.
    std::optional<double> meridian;  // a longitude whose line the picture shows
    // Counted from the top: of 120 rows, 0.75 is row 90, south of the north pole's edge, and 0.25
    // is row 30, north of the south pole's.
    double height;                   // of a row on the world
  };
  // At a pole the map's edge runs through the middle of the picture.
  const Case cases[] = {
      {"north pole", {{89.9, 0}, {0.2, 4}}, 0, 0.75},
      {"south pole", {{-89.9, 0}, {0.2, 4}}, 0, 0.25},
      {"antimeridian", {{0, 180}, {2, 4}}, 179, 0.5},
      // As wide as a trip with a coordinate of 1e300 degrees, whose world is a dot: drawn at
      // once, not one line per 30 degrees of its width.
      {"far beyond the world", {{0, 0}, {170, 2e300}}, std::nullopt, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapSnapshotter::Options options = munichOptions();
    options.region = c.region;
    // At scale 1 a point is a pixel, so x from pointForCoordinate can serve as an image column in
    // lineNear.
    options.scale = 1;
    const auto snapshot = MapSnapshotter(options).draw();
    ASSERT_TRUE(snapshot) << snapshot.error().description;
    if (!c.meridian) continue;
    const double x = snapshot->pointForCoordinate({c.region.center.latitude, *c.meridian}).x;
    EXPECT_TRUE(lineNear(*snapshot, x, c.height)) << x;
    // East of the antimeridian the map has no world, and no lines.
    if (*c.meridian == 179) {
      EXPECT_FALSE(lineNear(*snapshot, snapshot->pointForCoordinate({0, 181}).x, 0.25));
    }
  }
}

TEST(MapSnapshotterTest, NoSizeOrNoRegionIsAnErrorAndStartAnswersOnItsQueue) {
  struct Case {
    const char* name;
    // Breaks one field of otherwise valid options, so a refusal can be put down to that field.
    std::function<void(MapSnapshotter::Options&)> spoil;
  };
  const Case cases[] = {
      {"no width", [](MapSnapshotter::Options& o) { o.size.width = 0; }},
      {"no scale", [](MapSnapshotter::Options& o) { o.scale = 0; }},
      {"NaN centre", [](MapSnapshotter::Options& o) { o.region.center.latitude = std::nan(""); }},
      {"infinite span",
       [](MapSnapshotter::Options& o) {
         // Infinity is refused, while the finite 2e300 of the test above is drawn.
         o.region.span.longitudeDelta = std::numeric_limits<double>::infinity();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapSnapshotter::Options options = munichOptions();
    c.spoil(options);
    EXPECT_FALSE(MapSnapshotter(options).draw());
  }

  std::vector<std::function<void()>> queued;
  std::optional<MapSnapshotter::Outcome> answer;
  // The snapshotter is a temporary, gone at the end of this statement, so the queued task must
  // work without it. `queued` and `answer` are captured by reference and have to outlive the task.
  MapSnapshotter(munichOptions())
      .start([&](std::function<void()> task) { queued.push_back(std::move(task)); },
             [&](MapSnapshotter::Outcome outcome) { answer = std::move(outcome); });
  EXPECT_FALSE(answer) << "nothing is drawn outside the queue";
  // Stops here on an empty queue, where front() would be undefined.
  ASSERT_EQ(queued.size(), 1u);
  queued.front()();
  ASSERT_TRUE(answer);
  // The optional says that the callback ran; the outcome inside it says that the drawing
  // succeeded.
  EXPECT_TRUE(*answer);
}

}  // namespace
}  // namespace platform
