/*
 * Checks images as values: PNG encoding and decoding, copies with caps or a tint, pixels made on
 * demand, and the canvas that produces images. Most tests start from one small sample with an
 * opaque half and a half-transparent half, so that mistakes with alpha show up as well as mistakes
 * with colour. Failures that a caller can handle give null or false, whereas a deferred image
 * whose pixels break their promised size ends the program.
 */
#include "platform/graphics/image.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/image_context.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
namespace {

// At scale 2 the sample is 8 x 4 pixels: columns 0 to 3 are opaque red and columns 4 to 7
// half-transparent blue.
std::shared_ptr<const Image> sampleImage() {
  ImageContext canvas(Size{4, 2}, 2);
  canvas.context().fillRect(Rect::make(0, 0, 2, 2), Color::rgb(200, 10, 60));
  canvas.context().fillRect(Rect::make(2, 0, 2, 2), Color::rgb(0, 0, 255, 0.5));
  return canvas.makeImage();
}

TEST(ImageTest, PngRoundTripKeepsEveryPixel) {
  TemporaryFolder folder;
  auto original = sampleImage();
  auto file = folder.path() / "sample.png";
  ASSERT_TRUE(original->writePNG(file));
  // The scale is passed in by the caller; with 2, the 8 x 4 pixels read back as 4 x 2 points.
  auto read = Image::readPNG(file, 2);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pixelWidth(), 8);
  EXPECT_EQ(read->pixelHeight(), 4);
  EXPECT_EQ(read->size(), (Size{4, 2}));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Allows one step of an 8-bit component, for rounding on the way through the file.
      EXPECT_TRUE(colorNear(read->pixel(x, y), original->pixel(x, y), 1.0 / 255)) << x << "," << y;
    }
  }
  EXPECT_TRUE(colorNear(read->pixel(6, 1), Color::rgb(0, 0, 255, 0.5)));
  // No file of this name may be left beside the finished PNG.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "sample.png.tmp"));
}

TEST(ImageTest, BadInputGivesNoImage) {
  std::string png = sampleImage()->encodePNG();
  // Makes sure there is something to cut, so that the half-length row below differs from the empty
  // one.
  ASSERT_GT(png.size(), 8u);
  struct Row {
    const char* what;
    // A std::string carries its length, so PNG data with zero bytes in it is passed on whole.
    std::string bytes;
  } rows[] = {
      {"empty", ""},
      {"not a PNG", "GIF89a this is something else"},
      {"cut in half", png.substr(0, png.size() / 2)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Image::decodePNG(row.bytes), nullptr) << row.what;
  }
  EXPECT_EQ(Image::readPNG("/nonexistent/korvane/none.png"), nullptr);
  // The uncut bytes do decode, so the row with half of them fails because of the cut.
  EXPECT_NE(Image::decodePNG(png), nullptr);
}

TEST(ImageTest, WriteFailsIntoAMissingFolder) {
  EXPECT_FALSE(sampleImage()->writePNG("/nonexistent/korvane/out.png"));
}

TEST(ImageTest, ResizableSharesPixelsAndKeepsItsSettings) {
  auto image = sampleImage();
  auto resizable = image->resizable(EdgeInsets{1, 1, 1, 1}, ResizingMode::stretch);
  // The same surface pointer means that no pixels were copied; the copy differs in its settings
  // alone.
  EXPECT_EQ(resizable->surface(), image->surface());
  EXPECT_EQ(resizable->capInsets(), (EdgeInsets{1, 1, 1, 1}));
  EXPECT_EQ(resizable->resizingMode(), ResizingMode::stretch);
  // The settings belong to the new image, and the one it was made from keeps its zero caps.
  EXPECT_TRUE(image->capInsets().isZero());
}

TEST(ImageTest, TintedKeepsTheShapeAndTakesTheColour) {
  auto image = sampleImage()->resizable(EdgeInsets{0, 1, 0, 1});
  auto tinted = image->tinted(Color::rgb(0, 255, 0));
  EXPECT_TRUE(colorNear(tinted->pixel(1, 1), Color::rgb(0, 255, 0)));       // was opaque red
  // The tint supplies the colour and the old pixel supplies the alpha, so column 6 stays half
  // transparent.
  EXPECT_TRUE(colorNear(tinted->pixel(6, 1), Color::rgb(0, 255, 0, 0.5)));  // was half blue
  EXPECT_EQ(tinted->capInsets(), image->capInsets());
  EXPECT_EQ(tinted->scale(), 2);
}

TEST(ImageTest, DeferredImageMakesItsPixelsOnceWhenFirstUsed) {
  int made = 0;
  auto source = sampleImage();
  // The callback holds its own shared pointer to the source, which keeps the source's surface
  // alive until the pixels are made, and counts its runs through a reference to made.
  auto image = Image::deferred(8, 4, 2, [&made, source] {
    ++made;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, source->surface(), 0, 0);
    // This operator replaces the target's pixels, alpha included, instead of blending with them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The surface is returned without being destroyed, so its reference passes to the caller.
    return copy;
  });
  ASSERT_TRUE(image);
  // Sizes, copies with caps and tints ask nothing of the pixels.
  EXPECT_EQ(image->size(), (Size{4, 2}));
  EXPECT_EQ(image->pixelBytes(), source->pixelBytes());
  auto resizable = image->resizable(EdgeInsets{0, 1, 0, 1});
  auto tinted = resizable->tinted(Color::rgb(0, 255, 0));
  EXPECT_EQ(tinted->size(), (Size{4, 2}));
  EXPECT_EQ(made, 0);

  // Reading one pixel of the tinted copy is the first real use. It needs the pixels of the image
  // underneath, so the callback runs now, and the reads that follow must not run it again.
  EXPECT_TRUE(colorNear(tinted->pixel(6, 1), Color::rgb(0, 255, 0, 0.5)));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(image->pixel(1, 1), source->pixel(1, 1));
  EXPECT_EQ(image->encodePNG(), source->encodePNG());
  EXPECT_EQ(resizable->surface(), image->surface());
  EXPECT_EQ(made, 1);
  // A scale of 0 gives no image at all.
  EXPECT_EQ(Image::deferred(8, 4, 0, [] { return nullptr; }), nullptr);
}

TEST(ImageDeathTest, DeferredPixelsOfAnotherSizeStopTheProgram) {
  // Creating the image succeeds although the callback will make 4 x 4 pixels, because the size can
  // be checked only once the surface is asked for.
  auto image = Image::deferred(
      8, 4, 2, [] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4); });
  EXPECT_DEATH(image->surface(), "Deferred image pixels are not the 8 x 4 promised");
}

TEST(ImageTest, PixelOutsideTheImageIsClear) {
  EXPECT_EQ(sampleImage()->pixel(-1, 0), Color::clear());
  // Columns run from 0 to 7, so 8 is the first one outside.
  EXPECT_EQ(sampleImage()->pixel(8, 0), Color::clear());
}

TEST(ImageContextTest, SizeInPointsBecomesWholePixelsAtTheScale) {
  struct Row {
    Size size;
    double scale;
    int width, height;
  } rows[] = {
      {{375, 44}, 2, 750, 88},
      {{390, 44}, 3, 1170, 132},
      {{10.2, 0.5}, 3, 31, 2},  // fractional sizes round up
  };
  // In the last row 10.2 * 3 = 30.6 becomes 31 and 0.5 * 3 = 1.5 becomes 2, so no part of a point
  // is cut off.
  for (const Row& row : rows) {
    ImageContext canvas(row.size, row.scale);
    EXPECT_EQ(canvas.pixelWidth(), row.width);
    EXPECT_EQ(canvas.pixelHeight(), row.height);
    auto image = canvas.makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), row.scale);
  }
  EXPECT_EQ(ImageContext(Size{0, 10}, 2).makeImage(), nullptr);  // no pixels, no image
}

TEST(ImageContextTest, MadeImageIsASnapshot) {
  ImageContext canvas(Size{2, 2}, 1);
  canvas.context().fillRect(Rect::make(0, 0, 2, 2), Color::black());
  auto before = canvas.makeImage();
  // Painting on after the first image was made must leave that image black; an image sharing the
  // canvas's pixels would turn white here.
  canvas.context().fillRect(Rect::make(0, 0, 2, 2), Color::white());
  EXPECT_TRUE(colorNear(before->pixel(0, 0), Color::black()));
  EXPECT_TRUE(colorNear(canvas.makeImage()->pixel(0, 0), Color::white()));
}

}  // namespace
}  // namespace platform
