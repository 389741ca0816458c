// The maps end to end: the host replays the sample drive through the location pipeline and the
// recorder, shows the map page while the trip records or saves the trip with its map picture,
// and the test reads the pixels of the screenshot or the picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/graphics/image.hpp"
#include "platform/maps/map_point.hpp"
#include "tests/platform/maps/map_test_support.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using platform::Color;

const std::string kMapSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

// Colours the picture is probed for (0...255).
const Color kStartFlagGreen = Color::rgb(0x2E, 0x9E, 0x4F);
const Color kMarkerBlue = Color::rgb(0x1E, 0x88, 0xE5);
const Color kTileMagenta = Color::rgb(255, 0, 255);
bool near(const Color& a, const Color& b, double tolerance) {
  return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
         std::abs(a.blue - b.blue) < tolerance;
}

/// Pixels within `tolerance` of a colour, over the map area (below the status bar, above the
/// bottom panel).
int pixelsNear(const platform::Image& image, const Color& colour, double tolerance = 0.06) {
  int count = 0;
  const int top = image.pixelHeight() / 10;
  const int bottom = image.pixelHeight() * 8 / 10;
  for (int y = top; y < bottom; y += 2) {
    for (int x = 0; x < image.pixelWidth(); x += 2) {
      if (near(image.pixel(x, y), colour, tolerance)) ++count;
    }
  }
  return count;
}

class KorvaneMapTest : public ::testing::Test {
 protected:
  /// Runs the drive with the map page shown from 20 s on, zoomed out three steps to take in the
  /// drive so far, and a screenshot at 240 s; the picture.
  std::shared_ptr<const platform::Image> livePicture(const std::vector<std::string>& extra) {
    const auto shots = folder / "shots";
    std::vector<std::string> arguments = {"--data-dir",
                                          (folder / "data").string(),
                                          "--consent",
                                          "--answer",
                                          "Action__Accept",
                                          "--open-url",
                                          "widget://startRecording",
                                          "--replay",
                                          kMapSample,
                                          "--speed",
                                          "max",
                                          "--step",
                                          "20:page:2",
                                          "--step",
                                          "236:tap:map.zoomOut",
                                          "--step",
                                          "237:tap:map.zoomOut",
                                          "--step",
                                          "238:tap:map.zoomOut",
                                          "--step",
                                          "240:screenshot:live-map",
                                          "--screenshots",
                                          shots.string(),
                                          "--run-for",
                                          "241"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    Child child(arguments, folder / "stderr.txt");
    EXPECT_EQ(child.finish(), 0) << child.output()
                                 << platform::files::read(folder / "stderr.txt").value_or("");
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
      if (entry.path().filename().string().find("live-map") != std::string::npos) {
        return platform::Image::readPNG(entry.path());
      }
    }
    ADD_FAILURE() << "no live-map screenshot\n" << child.output();
    return nullptr;
  }

  /// A tile file of one magenta tile at zoom 10 that holds the whole drive (maps scale it up to
  /// their zoom).
  std::filesystem::path writeDriveTile() const {
    const auto tiles = folder / "tiles.mbtiles";
    const platform::MapPoint centre =
        platform::mapPointForCoordinate(platform::Coordinate2D{47.379, 8.559});
    const double tileSide = platform::kMapWorldSize / 1024;
    const platform::MapTileKey key{10, static_cast<int>(centre.x / tileSide),
                                   static_cast<int>(centre.y / tileSide)};
    platform::map_tests::writeMBTiles(tiles, "png", 10, 10,
                                      {{key, platform::map_tests::solidTilePNG(kTileMagenta)}});
    return tiles;
  }

  platform::files::ScratchDirectory scratch{"korvane-map"};
  const std::filesystem::path& folder = scratch.path();
};

/// Pixels of the route line (warm and saturated: the speed colours run from green through
/// yellow and orange to red), counted as red ones and as yellow-to-orange ones.
std::pair<int, int> redAndYellowLinePixels(const platform::Image& image) {
  int red = 0;
  int yellow = 0;
  for (int y = 0; y < image.pixelHeight() * 8 / 10; ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const Color c = image.pixel(x, y);
      if (c.red < 0.6 || c.red - c.blue < 0.4) continue;
      if (c.green < 0.25) ++red;
      if (c.green > 0.4) ++yellow;
    }
  }
  return {red, yellow};
}

TEST_F(KorvaneMapTest, TheLiveMapShowsTheRecordedDriveInSpeedColours) {
  const auto picture = livePicture({});
  ASSERT_TRUE(picture);
  const auto [red, yellow] = redAndYellowLinePixels(*picture);
  EXPECT_GT(red, 100) << "the fast stretches";
  EXPECT_GT(yellow, 20) << "the line's colour varies with the speed along the drive";
  EXPECT_GT(pixelsNear(*picture, kStartFlagGreen), 10) << "the start flag";
  EXPECT_GT(pixelsNear(*picture, kMarkerBlue), 10) << "the user marker";
}

TEST_F(KorvaneMapTest, ATileFileShowsItsTilesUnderTheLineInTheDark) {
  const auto tiles = writeDriveTile();
  const auto picture = livePicture({"--map-tiles", tiles.string(), "--appearance", "dark"});
  ASSERT_TRUE(picture);
  EXPECT_GT(pixelsNear(*picture, kTileMagenta, 0.02), 10000) << "the tile under the map";
  EXPECT_GT(pixelsNear(*picture, kMarkerBlue), 10) << "the user marker over it";
}

TEST_F(KorvaneMapTest, ASavedTripLeavesItsMapPictureInBothFoldersWithTilesUnderTheLine) {
  const auto tiles = writeDriveTile();
  const auto data = folder / "data";
  Child child(
      korvane::testing_support::recordSampleTrip(data, kMapSample, {"--map-tiles", tiles.string()}),
      folder / "stderr.txt");
  ASSERT_EQ(child.finish(), 0) << child.output()
                               << platform::files::read(folder / "stderr.txt").value_or("");
  ASSERT_TRUE(child.saw("saved 1 state 0")) << child.output();

  std::vector<std::filesystem::path> previews;
  for (const auto& line : child.lines()) {
    if (line.starts_with("preview ")) previews.emplace_back(line.substr(8));
  }
  ASSERT_EQ(previews.size(), 2u) << child.output();
  EXPECT_EQ(previews[0].parent_path(), data / "Documents" / "Route_Map_Previews");
  EXPECT_EQ(previews[1].parent_path().filename(), "Route_Map_Previews");
  EXPECT_NE(previews[1].parent_path(), previews[0].parent_path()) << "the app group's copy";
  EXPECT_EQ(previews[0].filename(), previews[1].filename());
  EXPECT_EQ(platform::files::read(previews[0]), platform::files::read(previews[1]));

  const auto picture = platform::Image::readPNG(previews[0]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth(), 1074) << "the phone's 358 x 120 points at 3 pixels a point";
  EXPECT_EQ(picture->pixelHeight(), 360);
  const auto [red, yellow] = redAndYellowLinePixels(*picture);
  EXPECT_GT(red + yellow, 500) << "the drive's line in its speed colours";
  EXPECT_GT(pixelsNear(*picture, kTileMagenta, 0.02), 10000) << "the tile under the line";
}

}  // namespace
