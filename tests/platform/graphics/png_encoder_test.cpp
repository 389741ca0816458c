#include "platform/graphics/png_encoder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/gradient.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/graphics/path.hpp"
#include "platform/graphics/text_layout.hpp"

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

// Premultiplied ARGB made up pixel by pixel: `pixelAt(x, y)` gives a straight colour and alpha.
std::shared_ptr<const Image> imageOf(int width, int height,
                                     const std::function<std::uint32_t(int, int)>& pixelAt) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t straight = pixelAt(x, y);
      const std::uint32_t alpha = straight >> 24;
      std::uint32_t premultiplied = alpha << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        premultiplied |= (((straight >> shift) & 0xff) * alpha + 127) / 255 << shift;
      }
      std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, &premultiplied, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  return Image::adopt(surface, 1);
}

// The image encoded has the colour type expected and decodes to exactly its pixels (with
// `opaqueMask` set in each, for RGB24); the first few that differ are printed.
void expectRoundTrip(const Image& image, int expectedColorType, const std::string& what,
                     std::uint32_t opaqueMask = 0) {
  const std::string png = encodePNG(image.surface());
  EXPECT_EQ(colorType(png), expectedColorType) << what;
  const auto decoded =
      Image::decodePNG(png, image.scale(),
                       std::max({Image::kMaxDecodedSide, image.pixelWidth(), image.pixelHeight()}));
  ASSERT_TRUE(decoded) << what;
  ASSERT_EQ(decoded->pixelWidth(), image.pixelWidth()) << what;
  ASSERT_EQ(decoded->pixelHeight(), image.pixelHeight()) << what;
  int differing = 0;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const std::uint32_t expected = rawPixel(image, x, y) | opaqueMask;
      if (rawPixel(*decoded, x, y) != expected && ++differing <= 5) {
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex
                      << rawPixel(*decoded, x, y) << " for " << expected;
      }
    }
  }
  EXPECT_EQ(differing, 0) << what;
}

// An image made pixel by pixel, and the colour type it is written with.
struct ImageCase {
  const char* what;
  int width;
  int height;
  std::function<std::uint32_t(int, int)> pixelAt;
  int expectedColorType;
};

TEST(PngEncoderTest, EdgeShapesComeBackBitForBit) {
  std::mt19937 random(11);
  std::vector<std::uint32_t> noise(64 * 64);
  for (auto& pixel : noise) pixel = static_cast<std::uint32_t>(random());
  const auto noiseAt = [&](int x, int y) { return noise[(y * 17 + x) % noise.size()]; };
  const auto opaqueNoiseAt = [&](int x, int y) { return noiseAt(x, y) | 0xff000000; };
  const ImageCase rows[] = {
      {"one opaque pixel", 1, 1, [](int, int) { return 0xff336699u; }, 2},
      {"one clear pixel", 1, 1, [](int, int) { return 0u; }, 6},
      {"one row", 37, 1, opaqueNoiseAt, 2},
      {"one column", 1, 23, opaqueNoiseAt, 2},
      {"odd width and height", 13, 7, opaqueNoiseAt, 2},
      {"fully transparent", 9, 9, [](int, int) { return 0u; }, 6},
      {"every alpha", 61, 17, noiseAt, 6},
      // The opaque first pass is abandoned only at the last pixel.
      {"translucent in the last pixel", 31, 40,
       [](int x, int y) { return x == 30 && y == 39 ? 0x80ff0000u : 0xff00ff00u; }, 6},
      // A clear first row the rows below repeat must still be seen as clear.
      {"clear rows above opaque ones", 8, 12, [](int, int y) { return y < 6 ? 0u : 0xff102030u; },
       6},
      {"opaque rows repeated, then changing", 50, 60,
       [&](int x, int y) { return y < 30 ? 0xff202020u : opaqueNoiseAt(x, y); }, 2},
  };
  for (const auto& row : rows) {
    expectRoundTrip(*imageOf(row.width, row.height, row.pixelAt), row.expectedColorType, row.what);
  }
}

TEST(PngEncoderTest, ALargeScreenComesBackBitForBit) {
  // Bands of repeated rows between bands of noise, over many deflate blocks; a single
  // translucent pixel at the very end makes the whole image start again with alpha.
  std::mt19937 random(5);
  std::vector<std::uint32_t> noise(4096);
  for (auto& pixel : noise) pixel = static_cast<std::uint32_t>(random());
  const auto bandsAt = [&](int x, int y) {
    return (y / 70) % 2 == 0 ? 0xff000000u | static_cast<std::uint32_t>(y / 70)
                             : noise[(x * 7 + y * 13) % noise.size()] | 0xff000000u;
  };
  struct Row {
    const char* what;
    std::function<std::uint32_t(int, int)> pixelAt;
    int expectedColorType;
  } rows[] = {
      {"opaque bands", bandsAt, 2},
      {"a translucent pixel at the end",
       [&](int x, int y) { return x == 1199 && y == 999 ? 0x40808080u : bandsAt(x, y); }, 6},
      {"alpha everywhere",
       [&](int x, int y) { return (bandsAt(x, y) & 0xffffffu) | (y * 255 / 999) << 24; }, 6},
  };
  for (const auto& row : rows) {
    expectRoundTrip(*imageOf(1200, 1000, row.pixelAt), row.expectedColorType, row.what);
  }
}

TEST(PngEncoderTest, RowsAreReadAtTheSurfacesStride) {
  // Padding past each row's pixels and a garbage top byte in RGB24 are never written.
  constexpr int kWidth = 5;
  constexpr int kHeight = 4;
  constexpr int kStride = kWidth * 4 + 12;
  std::vector<unsigned char> pixels(kStride * kHeight, 0xee);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t xrgb = 0x5a000000u | static_cast<std::uint32_t>(x * 40 << 16 | y * 60);
      std::memcpy(pixels.data() + y * kStride + x * 4, &xrgb, 4);
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24,
                                                                 kWidth, kHeight, kStride);
  expectRoundTrip(*Image::adopt(surface, 1), 2, "RGB24 with padding", 0xff000000);
}

TEST(PngEncoderTest, AScreenOfTextGradientsAndStrokesComesBackBitForBit) {
  // What a screenshot holds: a dark background, a radial gradient dial with anti-aliased ticks
  // and a needle, text, a translucent bar and a full-width strip at the bottom.
  ImageContext canvas(Size{390, 844}, 3);
  GraphicsContext& context = canvas.context();
  context.fillRect(Rect::make(0, 0, 390, 844), Color::rgb(17, 17, 19));
  context.saveGState();
  context.clip(Path::ellipse(Rect::make(20, 120, 350, 350)));
  context.drawRadialGradient(
      RadialGradient{GradientStops{{Color::rgb(52, 54, 60), Color::rgb(20, 20, 24)}, {}},
                     Point{195, 295},
                     0,
                     Point{195, 295},
                     175,
                     {}});
  context.restoreGState();
  for (int tick = 0; tick <= 24; ++tick) {
    const double angle = 2.4 + tick * 0.19;
    Path line;
    line.moveTo(Point{195 + std::cos(angle) * 150, 295 + std::sin(angle) * 150});
    line.lineTo(Point{195 + std::cos(angle) * 170, 295 + std::sin(angle) * 170});
    context.stroke(line, Color::rgb(255, 255, 255), StrokeStyle{tick % 2 == 0 ? 4.0 : 1.5});
  }
  Path needle;
  needle.moveTo(Point{60, 350});
  needle.lineTo(Point{195, 290});
  needle.lineTo(Point{195, 300});
  needle.close();
  context.fill(needle, Color::rgb(230, 50, 40));
  context.drawText(AttributedString("88 km/h", TextAttributes{Font::fallback(40), Color::white()}),
                   Rect::make(100, 520, 200, 60));
  context.fillRect(Rect::make(0, 700, 390, 144), Color::rgb(28, 28, 30));
  context.fillRect(Rect::make(20, 720, 150, 50), Color::rgb(80, 100, 110, 0.9));
  expectRoundTrip(*canvas.makeImage(), 2, "screen");
}

TEST(PngEncoderTest, AnEncoderKeptAcrossImagesWritesWhatAFreshOneWrites) {
  // Each image leaves its bytes in the kept encoder's buffers for the next one to trip over.
  std::mt19937 random(3);
  std::vector<std::uint32_t> noise(8192);
  for (auto& pixel : noise) pixel = static_cast<std::uint32_t>(random());
  const auto noiseAt = [&](int x, int y) { return noise[(x * 5 + y * 31) % noise.size()]; };
  const struct {
    const char* what;
    int width;
    int height;
    std::function<std::uint32_t(int, int)> pixelAt;
  } images[] = {
      {"large, alpha everywhere", 300, 200, noiseAt},
      // Rows repeating the one above, where the buffers hold noise from before.
      {"smaller, opaque, rows repeated", 120, 90, [](int x, int) { return 0xff000000u | x; }},
      {"opaque noise", 250, 210, [&](int x, int y) { return noiseAt(x, y) | 0xff000000u; }},
      // Abandoned as opaque late, then written again with alpha over the opaque attempt.
      {"translucent in the last row", 200, 150,
       [&](int x, int y) { return y == 149 ? noiseAt(x, y) : 0xff445566u; }},
      {"one pixel", 1, 1, [](int, int) { return 0x80ff8000u; }},
  };
  PngEncoder kept;
  for (const auto& image : images) {
    const auto pixels = imageOf(image.width, image.height, image.pixelAt);
    const std::string fresh = PngEncoder().encode(pixels->surface());
    ASSERT_FALSE(fresh.empty()) << image.what;
    EXPECT_EQ(kept.encode(pixels->surface()), fresh) << image.what;
    EXPECT_EQ(encodePNG(pixels->surface()), fresh) << image.what;  // the thread's own encoder
  }
}

// The strips of a tall image are worked on at once; translucency found late in any strip starts
// every strip again with alpha.
std::vector<ImageCase> stripCases() {
  static const std::vector<std::uint32_t> noise = [] {
    std::mt19937 random(17);
    std::vector<std::uint32_t> values(4099);
    for (auto& pixel : values) pixel = static_cast<std::uint32_t>(random());
    return values;
  }();
  const auto bandsAt = [](int x, int y) {
    return (y / 90) % 2 == 0 ? 0xff000000u | static_cast<std::uint32_t>(y / 90) * 0x010203u
                             : noise[(x * 11 + y * 7) % noise.size()] | 0xff000000u;
  };
  return {
      {"opaque bands over several strips", 700, 1500, bandsAt, 2},
      {"translucent in the last strip's last pixel", 700, 1500,
       [=](int x, int y) { return x == 699 && y == 1499 ? 0x40ff0000u : bandsAt(x, y); }, 6},
      {"translucent in the first strip only", 700, 1500,
       [=](int x, int y) {
         return y < 3 ? (bandsAt(x, y) & 0xffffffu) | 0x80000000u : bandsAt(x, y);
       },
       6},
      {"alpha everywhere", 700, 1500,
       [](int x, int y) { return noise[(x + y * 3) % noise.size()]; }, 6},
      // Strips of a few rows each.
      {"rows wider than most strips", 30000, 20,
       [](int x, int y) { return 0xff000000u | noise[(x / 50 + y) % noise.size()]; }, 2},
  };
}

TEST(PngEncoderTest, StripsWorkedOnAtOnceWriteTheBytesOfOneAtATime) {
  for (const auto& row : stripCases()) {
    const auto image = imageOf(row.width, row.height, row.pixelAt);
    const std::string oneAtATime = PngEncoder(1).encode(image->surface());
    for (unsigned atOnce : {2u, 3u, 8u}) {
      EXPECT_EQ(PngEncoder(atOnce).encode(image->surface()), oneAtATime)
          << row.what << ", " << atOnce << " at once";
    }
    EXPECT_EQ(encodePNG(image->surface()), oneAtATime) << row.what;
    expectRoundTrip(*image, row.expectedColorType, row.what);
  }
}

// The chunks' data of `type`, joined, each chunk's CRC checked.
std::string chunksOf(const std::string& png, std::string_view type) {
  std::string joined;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto word = [&](std::size_t from) {
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(png[from + i]);
      return value;
    };
    const std::uint32_t length = word(at);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    EXPECT_EQ(crc32(0, typeAndData, length + 4), word(at + 8 + length))
        << png.substr(at + 4, 4) << " at " << at;
    if (png.compare(at + 4, 4, type) == 0) joined.append(png, at + 8, length);
    at += 12 + length;
  }
  return joined;
}

TEST(PngEncoderTest, ThePixelsAreOneZlibStreamWhoseChecksumHolds) {
  // zlib checks the stream's Adler-32 and that it ends once, with the last strip.
  for (const auto& row : stripCases()) {
    const auto image = imageOf(row.width, row.height, row.pixelAt);
    const std::string stream = chunksOf(encodePNG(image->surface()), "IDAT");
    const std::size_t rowBytes =
        static_cast<std::size_t>(row.width) * (row.expectedColorType == 2 ? 3 : 4);
    std::vector<unsigned char> rows((rowBytes + 1) * static_cast<std::size_t>(row.height) + 1);
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         stream.size()),
              Z_OK)
        << row.what;
    EXPECT_EQ(size, rows.size() - 1) << row.what;
  }
}

TEST(PngEncoderTest, WhatIsNotAnImageGivesNoBytes) {
  EXPECT_EQ(encodePNG(nullptr), "");
  cairo_surface_t* alphaOnly = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  EXPECT_EQ(encodePNG(alphaOnly), "");
  cairo_surface_destroy(alphaOnly);
}

}  // namespace
}  // namespace platform
