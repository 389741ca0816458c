/*
 * Checks how SVG files in a folder become images of the right pixel size and colours, and what
 * happens when a file is absent or malformed. The fixture writes its sample files into a temporary
 * folder before each test, and the tests then open an ImageAssets on that folder at a chosen
 * scale. Images are looked up by file name without the extension. Some checks compare addresses
 * instead of contents, because they are about drawing an asset once and reusing it.
 */
#include "platform/graphics/image_assets.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
namespace {

/// A 24 x 16 point asset: left half red, right half blue.
constexpr const char* kTwoColourSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16">
  <rect x="0" y="0" width="12" height="16" fill="#ff0000"/>
  <rect x="12" y="0" width="12" height="16" fill="#0000ff"/>
</svg>)";

/// No width or height: the view box gives the size.
constexpr const char* kViewBoxOnlySvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 5">
  <rect width="10" height="5" fill="#00ff00"/>
</svg>)";

void writeFile(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before a test reads it.
  std::ofstream(path) << text;
}

class ImageAssetsTest : public ::testing::Test {
 protected:
  // The third file exists but does not parse, which sets it apart from a name with no file at all.
  void SetUp() override {
    writeFile(folder.path() / "twoColours.svg", kTwoColourSvg);
    writeFile(folder.path() / "viewBoxOnly.svg", kViewBoxOnlySvg);
    writeFile(folder.path() / "broken.svg", "<svg this is not xml");
  }
  // The test framework builds a new fixture for each test, so each gets a fresh folder, deleted
  // with the fixture.
  TemporaryFolder folder;
};

TEST_F(ImageAssetsTest, SvgIsRasterisedAtTheScreensScale) {
  struct Row {
    const char* name;
    double scale;
    int width, height;
  } rows[] = {
      {"twoColours", 2, 48, 32},  // phone without sensor housing
      {"twoColours", 3, 72, 48},  // phone with sensor housing
      {"viewBoxOnly", 3, 30, 15},
  };
  // Pixel sizes are points times scale: 24 x 16 at 3 gives 72 x 48, and the 10 x 5 view box at 3
  // gives 30 x 15.
  for (const Row& row : rows) {
    ImageAssets assets(folder.path(), row.scale);
    auto image = assets.image(row.name);
    ASSERT_TRUE(image) << row.name;
    EXPECT_EQ(image->pixelWidth(), row.width) << row.name << " @" << row.scale;
    EXPECT_EQ(image->pixelHeight(), row.height) << row.name << " @" << row.scale;
    EXPECT_EQ(image->scale(), row.scale);
  }
  // This ImageAssets is gone at the end of the statement, so the image has to stay usable without
  // it.
  auto image = ImageAssets(folder.path(), 3).image("twoColours");
  EXPECT_EQ(image->size(), (Size{24, 16}));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 6, 8), Color::rgb(255, 0, 0)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 18, 8), Color::rgb(0, 0, 255)));
}

TEST_F(ImageAssetsTest, AnAssetShownAtAnotherScaleIsDrawnAnewAtIt) {
  ImageAssets assets(folder.path(), 2);
  auto image = assets.image("twoColours");
  // Compares addresses: asking for the scale it already has must not make a second image.
  EXPECT_EQ(&image->atScale(2), image.get()) << "its own scale: itself";
  const Image& sharper = image->atScale(3);
  EXPECT_EQ(sharper.pixelWidth(), 72);
  EXPECT_EQ(sharper.scale(), 3);
  // The size in points stays the same: 72 pixels at scale 3 are still 24 points.
  EXPECT_EQ(sharper.size(), image->size());
  EXPECT_EQ(&image->atScale(3), &sharper) << "drawn once per scale";
  EXPECT_TRUE(colorNear(pixelAtPoint(sharper, 18, 8), Color::rgb(0, 0, 255)));
  // Its tinted and resizable copies are drawn anew too, keeping the tint and the caps.
  const auto green = image->tinted(Color::rgb(0, 255, 0));
  const Image& tinted = green->atScale(3);
  EXPECT_EQ(tinted.pixelWidth(), 72);
  // This point lies in the half that was red, so green shows that the tint survived the redrawing.
  EXPECT_TRUE(colorNear(pixelAtPoint(tinted, 6, 8), Color::rgb(0, 255, 0)));
  const EdgeInsets caps{4, 4, 4, 4};
  const auto stretched = image->resizable(caps, ResizingMode::stretch);
  const Image& capped = stretched->atScale(3);
  EXPECT_EQ(capped.pixelWidth(), 72);
  // The caps keep their value of 4 and are not multiplied by the new scale.
  EXPECT_EQ(capped.capInsets(), caps);
}

TEST_F(ImageAssetsTest, EachAssetIsRasterisedOnce) {
  ImageAssets assets(folder.path(), 2);
  // These are pointers, so they are equal only if both calls return the very same image.
  EXPECT_EQ(assets.image("twoColours"), assets.image("twoColours"));
}

// Death tests fork: their suite runs before the others start Pango's worker threads.
using ImageAssetsDeathTest = ImageAssetsTest;

TEST_F(ImageAssetsDeathTest, MissingAssetIsAbsentOrStopsTheProgram) {
  ImageAssets assets(folder.path(), 2);
  // The two lookups differ for an unknown name: this one returns null and lets the caller decide,
  // while image ends the program.
  EXPECT_EQ(assets.imageIfPresent("nowhere"), nullptr);
  // The statement runs in a child process whose error output is matched against the text, so the
  // test itself carries on.
  EXPECT_DEATH(assets.image("nowhere"), "Missing image asset \"nowhere\"");
}

TEST_F(ImageAssetsDeathTest, UnreadableAssetStopsTheProgramNamingIt) {
  ImageAssets assets(folder.path(), 2);
  EXPECT_DEATH(assets.image("broken"), "Image asset \"broken\" cannot be drawn");
}

}  // namespace
}  // namespace platform
