#include "tracking/route_map/route_line_pixels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "tracking/route_map/route_line_gradient.hpp"

namespace trellium {
namespace {

using platform::Color;

const std::vector<Color> kLinePalette{Color{0.9, 0.1, 0.1, 1}, Color{0.95, 0.8, 0.1, 1},
                                      Color{0.1, 0.7, 0.2, 1}};

// A wandering line of `count` short steps with random values, like a long trip seen whole.
std::vector<GradientSegment> wanderingLine(int count, double step, platform::Point start,
                                           double width, double height) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<GradientSegment> segments;
  platform::Point at = start;
  double heading = 0;
  double value = 10;
  for (int i = 0; i < count; ++i) {
    heading += (unit(random) - 0.5) * 1.2;
    platform::Point next{at.x + step * std::cos(heading), at.y + step * std::sin(heading)};
    if (next.x < 2 || next.x > width - 2 || next.y < 2 || next.y > height - 2) {
      heading += 3.1;
      continue;
    }
    const double nextValue = 4 + 16 * unit(random);
    segments.push_back({at, next, value, nextValue});
    at = next;
    value = nextValue;
  }
  return segments;
}

// The colours are Cairo's; only antialiased rims differ a little (the round ends sampled as
// circles here, as polygons there): no channel more than a tenth apart, and few pixels more than
// 2/255 apart (measured: 1-4% of a dense picture's pixels, 10-20/255 at most).
constexpr int kLargestRimDifference = 26;
constexpr double kMostRimPixelsApart = 0.05;

struct Difference {
  int largest = 0;       // of any channel of any pixel, out of 255
  double mean = 0;       // over every channel of every pixel
  double beyondTwo = 0;  // the share of pixels with a channel more than 2 apart
};

// Compared premultiplied, as the pixels are kept.
Difference differenceOf(const platform::Image& drawn, const platform::Image& expected) {
  Difference d;
  long long total = 0;
  long long beyond = 0;
  const int width = drawn.pixelWidth();
  const int height = drawn.pixelHeight();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Color a = drawn.pixel(x, y);
      const Color b = expected.pixel(x, y);
      int worst = 0;
      for (const auto& [p, q] :
           {std::pair{a.red * a.alpha, b.red * b.alpha},
            std::pair{a.green * a.alpha, b.green * b.alpha},
            std::pair{a.blue * a.alpha, b.blue * b.alpha}, std::pair{a.alpha, b.alpha}}) {
        const int apart = static_cast<int>(std::lround(std::abs(p - q) * 255));
        worst = std::max(worst, apart);
        total += apart;
      }
      d.largest = std::max(d.largest, worst);
      beyond += worst > 2 ? 1 : 0;
    }
  }
  d.mean = static_cast<double>(total) / (4.0 * width * height);
  d.beyondTwo = static_cast<double>(beyond) / (static_cast<double>(width) * height);
  return d;
}

// The line stroked by Cairo one segment at a time: the picture the painter must match.
void strokeOneByOne(platform::GraphicsContext& context, const std::vector<GradientSegment>& line,
                    const SegmentPaint& paint) {
  for (const GradientSegment& s : line) {
    drawGradientSegment(context, s.a, s.b, s.valueA, s.valueB, /*bEndsPause=*/false, paint);
  }
}

TEST(RouteLinePixelsTest, ALongDenseLineLooksAsCairoStrokesItSegmentBySegment) {
  // Thin and wide lines, short steps (plain strokes) and long ones (shaded), over a filled
  // background and over nothing, at a phone's scale.
  struct Row {
    double width;
    double step;
    bool filled;
    const char* why;
  };
  const Row rows[] = {
      {1.5, 0.5, true, "a long trip seen whole: thin, every segment plain"},
      {1.5, 3, false, "thin, shaded segments, on a clear picture"},
      {6, 4, true, "wide and shaded"},
      {6, 1, false, "wide, short segments piled up"},
  };
  for (const Row& row : rows) {
    const platform::Size size{120, 90};
    const auto line = wanderingLine(3000, row.step, {60, 45}, size.width, size.height);
    const SegmentPaint paint{kLinePalette, 4, 20, row.width};
    platform::ImageContext painted(size, 3);
    platform::ImageContext stroked(size, 3);
    for (platform::ImageContext* canvas : {&painted, &stroked}) {
      if (row.filled) {
        canvas->context().fillRect(platform::Rect::make(0, 0, size.width, size.height),
                                   Color{0.2, 0.3, 0.4, 1});
      }
    }
    drawGradientSegments(painted.context(), line, paint);
    strokeOneByOne(stroked.context(), line, paint);
    const Difference d = differenceOf(*painted.makeImage(), *stroked.makeImage());
    EXPECT_LE(d.largest, kLargestRimDifference) << row.why;
    EXPECT_LT(d.mean, 0.25) << row.why;
    EXPECT_LT(d.beyondTwo, kMostRimPixelsApart) << row.why;
  }
}

TEST(RouteLinePixelsTest, AClipOfWholePixelsIsKeptAndAnyOtherContextIsLeftToCairo) {
  const platform::Size size{80, 80};
  const auto line = wanderingLine(800, 2, {40, 40}, size.width, size.height);
  const SegmentPaint paint{kLinePalette, 4, 20, 3};
  // In points at scale 2: pixels 20 to 120 across, 30 to 110 down.
  const platform::Rect wholePixels = platform::Rect::make(10, 15, 50, 40);
  struct Row {
    double turn;   // radians, about the middle, inside the clip
    double alpha;  // of the context
    platform::Rect clip;
    bool exact;  // Cairo draws both pictures
    const char* why;
  };
  const Row rows[] = {
      {0, 1, wholePixels, false, "a clip of whole pixels: painted"},
      {0.3, 1, wholePixels, false, "turned inside a clip of whole pixels: painted"},
      {0, 1, platform::Rect::make(10.3, 15.7, 50.2, 40.45), true,
       "a clip between pixels: Cairo strokes"},
      {0, 0.5, wholePixels, true, "a context with an alpha: Cairo strokes"},
  };
  for (const Row& row : rows) {
    platform::ImageContext painted(size, 2);
    platform::ImageContext stroked(size, 2);
    for (platform::ImageContext* canvas : {&painted, &stroked}) {
      platform::GraphicsContext& context = canvas->context();
      context.clip(row.clip);
      context.translate(40, 40);
      context.rotate(row.turn);
      context.translate(-40, -40);
      context.setAlpha(row.alpha);
    }
    drawGradientSegments(painted.context(), line, paint);
    strokeOneByOne(stroked.context(), line, paint);
    const auto drawn = painted.makeImage();
    const Difference d = differenceOf(*drawn, *stroked.makeImage());
    if (row.exact) {
      EXPECT_EQ(d.largest, 0) << row.why;
      continue;
    }
    EXPECT_LE(d.largest, kLargestRimDifference) << row.why;
    EXPECT_LT(d.beyondTwo, kMostRimPixelsApart) << row.why;
    for (int y = 0; y < drawn->pixelHeight(); ++y) {
      for (int x = 0; x < drawn->pixelWidth(); ++x) {
        if (x >= 20 && x < 120 && y >= 30 && y < 110) continue;
        ASSERT_EQ(drawn->pixel(x, y).alpha, 0)
            << row.why << ": outside the clip at " << x << "," << y;
      }
    }
  }
}

TEST(RouteLinePixelsTest, ThePictureIsTheSameWhateverTheBandsItIsPaintedIn) {
  // Bands of one row, a few, and more than the rows of a capsule, over a dense line whose wide
  // strokes cross every band's edge: each pixel takes the same segments in the same order.
  const platform::Size size{90, 70};
  const auto line = wanderingLine(6000, 1.5, {45, 35}, size.width, size.height);
  const platform::Rect bounds = platform::Rect::make(0, 0, size.width, size.height);
  const auto paintedIn = [&](int bands) {
    platform::ImageContext canvas(size, 3);
    canvas.context().fillRect(bounds, Color{0.2, 0.3, 0.4, 1});
    const auto pixels = RouteLinePixels::over(canvas.context(), bounds);
    EXPECT_NE(pixels, nullptr);
    if (pixels) {
      pixels->paint(line, SegmentPaint{kLinePalette, 4, 20, 5}, bands);
      pixels->composite(canvas.context());
    }
    return canvas.makeImage();
  };
  const auto single = paintedIn(1);
  for (int bands : {2, 3, 7, 210}) {
    EXPECT_EQ(differenceOf(*paintedIn(bands), *single).largest, 0) << bands << " bands";
  }
}

}  // namespace
}  // namespace trellium
