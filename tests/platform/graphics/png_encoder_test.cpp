#include "platform/graphics/png_encoder.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/graphics/path.hpp"

namespace platform {
namespace {

// The colour type byte of the IHDR chunk: 8-byte signature, length, "IHDR", width, height, depth.
int colorType(const std::string& png) {
  return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1;
}

std::uint32_t rawPixel(const Image& image, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(image.surface());
  const int stride = cairo_image_surface_get_stride(image.surface());
  std::uint32_t argb;
  std::memcpy(&argb, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof argb);
  return argb;
}

TEST(PngEncoderTest, DecodingGivesBackTheSamePixels) {
  struct Row {
    const char* what;
    Color left;
    Color right;
    int expectedColorType;  // 2: RGB, 6: RGB with alpha
  } rows[] = {
      // An opaque screen drops the alpha channel; its pixels come back bit for bit.
      {"opaque", Color::rgb(200, 10, 60), Color::rgb(0, 128, 255), 2},
      // Premultiplied pixels with full or no coverage survive the straight-alpha file exactly.
      {"opaque and clear", Color::rgb(17, 34, 51), Color::clear(), 6},
      {"translucent", Color::rgb(0, 0, 255, 0.5), Color::rgb(255, 255, 0, 0.25), 6},
  };
  for (const auto& row : rows) {
    ImageContext canvas(Size{5, 3}, 2);
    canvas.context().fillRect(Rect::make(0, 0, 3, 3), row.left);
    canvas.context().fillRect(Rect::make(3, 0, 2, 3), row.right);
    const auto image = canvas.makeImage();
    const std::string png = encodePNG(image->surface());
    EXPECT_EQ(colorType(png), row.expectedColorType) << row.what;
    const auto decoded = Image::decodePNG(png, 2);
    ASSERT_TRUE(decoded) << row.what;
    ASSERT_EQ(decoded->pixelWidth(), 10) << row.what;
    ASSERT_EQ(decoded->pixelHeight(), 6) << row.what;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(rawPixel(*decoded, x, y), rawPixel(*image, x, y))
            << row.what << " at " << x << "," << y;
      }
    }
  }
}

TEST(PngEncoderTest, AScreenOfRunsAndShadesComesBackBitForBit) {
  // Long runs (a background, bars) beside rows that change every pixel (a gradient, a disc's
  // edge), over more rows than one deflate block holds.
  ImageContext canvas(Size{390, 300}, 3);
  GraphicsContext& context = canvas.context();
  context.fillRect(Rect::make(0, 0, 390, 300), Color::rgb(18, 18, 20));
  context.fillRect(Rect::make(0, 250, 390, 50), Color::rgb(40, 40, 44));
  for (int band = 0; band < 39; ++band) {
    context.fillRect(Rect::make(band * 10, 20, 10, 80), Color::rgb(band * 6, 255 - band * 6, 90));
  }
  context.fill(Path::ellipse(Rect::make(60, 90, 250, 150)), Color::rgb(230, 60, 50, 0.8));
  const auto image = canvas.makeImage();
  const auto decoded = Image::decodePNG(encodePNG(image->surface()), 3);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->pixelWidth(), image->pixelWidth());
  ASSERT_EQ(decoded->pixelHeight(), image->pixelHeight());
  int differing = 0;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      differing += rawPixel(*decoded, x, y) != rawPixel(*image, x, y);
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(PngEncoderTest, WhatIsNotAnImageGivesNoBytes) {
  EXPECT_EQ(encodePNG(nullptr), "");
  cairo_surface_t* alphaOnly = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  EXPECT_EQ(encodePNG(alphaOnly), "");
  cairo_surface_destroy(alphaOnly);
}

}  // namespace
}  // namespace platform
