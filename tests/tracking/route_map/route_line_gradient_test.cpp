/*
 * Draws short route lines into off-screen pictures and checks single pixels for colour, width and
 * gaps. Most drawing tests build a polyline with lineOf and render it with drawTile, whose
 * centring fixes where each point lands, so the pixel positions follow from the map distances.
 * Expected blends come from gradientColor, which the table test checks on its own against literal
 * colours. The rules for choosing what to draw (visibleRuns, segmentSkips, pixelsPerUnit) are
 * called directly, and PointsPolylineDrawer draws plain points through a projection that the test
 * supplies.
 */
#include "tracking/route_map/route_line_gradient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/graphics/image_context.hpp"
#include "platform/maps/map_zoom.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"
#include "tracking/route_map/gradident_polyline_renderer.hpp"
#include "tracking/route_map/points_polyline_drawer.hpp"

namespace trellium {
namespace {

using platform::Color;
using platform::colorNear;
using platform::MapPoint;
using platform::MapRect;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
const std::vector<Color> kRedGreen{kRed, kGreen};
constexpr double kGradientNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(GradientColorTest, Table) {
  const std::vector<Color> three{kRed, kGreen, kBlue};
  struct Row {
    std::vector<Color> colors;
    double fraction;
    Color expected;
    const char* why;
  };
  // The fraction spans the whole palette, so with three colours each gap between neighbours covers
  // half of it: 0.25 * 2 = 0.5, half way from the first to the second. NaN needs its own rows
  // because comparisons with it are false, so an ordinary clamp would let it through.
  const Row rows[] = {
      {three, kGradientNaN, kRed, "not a number: the first colour"},
      {{}, 0.5, Color::clear(), "no colours: clear"},
      {{}, kGradientNaN, Color::clear(), "no colours and NaN: clear"},
      {three, 0, kRed, "0: the first"},
      {three, 1, kBlue, "1: the last"},
      {three, 0.5, kGreen, "0.5 of three: the middle one"},
      {three, 0.25, Color{0.5, 0.5, 0, 1}, "half way between the first two"},
      {{kBlue}, 0.7, kBlue, "one colour for every fraction"},
      {three, 1.8, kBlue, "above the maximum: clamped to the last"},
      {three, -3, kRed, "below the minimum: clamped to the first"},
      {three, kInfinity, kBlue, "infinity: clamped"},
      {three, -kInfinity, kRed, "minus infinity: clamped"},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(colorNear(gradientColor(row.colors, row.fraction), row.expected, 1e-12)) << row.why;
  }
  // The values arrive high first, yet the first stop must be the colour at 0.1. A segment's
  // colours therefore depend on its two values and not on the direction of travel.
  const auto stops = makeSegmentGradient(kRedGreen, 0.9, 0.1);
  // An assertion that stops the test, because the next line dereferences the result.
  ASSERT_TRUE(stops);
  EXPECT_TRUE(colorNear(stops->colors[0], gradientColor(kRedGreen, 0.1), 1e-12)) << "low first";
  // A palette colour with a NaN channel yields no gradient at all, so a caller has to test the
  // result before using it.
  EXPECT_FALSE(makeSegmentGradient(std::vector<Color>{Color{kGradientNaN, 0, 0, 1}}, 0, 1));
}

// Two points on one parallel, 200 map units apart, inside one tile.
struct Fixture {
  std::vector<LocationPointPtr> points;
  std::shared_ptr<GradientPolyline> line;
};

// Latitude is the same for every point, so lines built from these are horizontal and a single
// pixel row runs along their middle. Only longitude, speed and kind vary.
LocationPointPtr gradientPointAt(double longitude, double speed,
                                 PointType type = PointType::moving()) {
  return std::make_shared<LocationPoint>(type, 0, 3, 3, speed, 400,
                                         platform::Coordinate2D{47.37, longitude}, 0);
}

std::shared_ptr<GradientPolyline> lineOf(std::vector<LocationPointPtr> points, double min,
                                         double max, std::vector<Color> colors = kRedGreen) {
  auto line =
      std::make_shared<GradientPolyline>(points, std::move(colors), RouteDisplayType::speed);
  // The range is set by the caller and not taken from the points, so a test can place a segment
  // anywhere on the palette: speeds 10 and 20 on a range of 0 to 20 become fractions 0.5 and 1.
  line->minValue = min;
  line->maxValue = max;
  line->lineWidthType = RouteLineWidthType::fixed(10);
  return line;
}

// The tile around the line's points, drawn at zoom scale 1 (one map unit one point).
std::shared_ptr<const platform::Image> drawTile(const std::shared_ptr<GradientPolyline>& line,
                                                double size = 512) {
  GradidentPolylineRenderer renderer(line);
  const MapRect box = line->boundingMapRect();
  // Centring the tile on the line's box puts the line's middle at size / 2. A point d map units to
  // the right of it is then at pixel size / 2 + d, which is how the tests below get their
  // coordinates.
  const MapRect tile = MapRect::make(box.midX() - size / 2, box.midY() - size / 2, size, size);
  return platform::renderOverlayTile(renderer, tile, 1, 1);
}

// Longitude step of about `mapUnits` map points at this latitude.
double stepFor(double mapUnits) {
  // On the map's projection x grows evenly with longitude, 360 degrees over the world's width, so
  // the step holds wherever the line starts.
  return mapUnits / platform::kMapWorldSize * 360;
}

TEST(GradientLineTest, ASegmentShadesFromTheLowerValueToTheHigherAndReversedLooksTheSame) {
  const double a = 8.54;
  const double b = a + stepFor(200);
  // 10 and 20 on a route from 0 to 20: from the half-way blend to pure green.
  const auto forward = drawTile(lineOf({gradientPointAt(a, 10), gradientPointAt(b, 20)}, 0, 20));
  const auto backward = drawTile(lineOf({gradientPointAt(b, 20), gradientPointAt(a, 10)}, 0, 20));
  // Ends at x = 156 and 356 of the 512-point tile, on its middle row.
  const Color nearA = forward->pixel(158, 256);
  // Both samples lie two pixels inside the segment's ends, clear of the antialiased rim; the
  // tolerances leave room for the little shading in between.
  const Color nearB = forward->pixel(354, 256);
  EXPECT_TRUE(colorNear(nearA, gradientColor(kRedGreen, 0.5), 0.05)) << "the blend at 10";
  EXPECT_TRUE(colorNear(nearB, kGreen, 0.02)) << "pure green at 20";
  EXPECT_GT(forward->pixel(300, 256).green, forward->pixel(200, 256).green) << "it shades";
  // One step of an 8-bit channel is allowed for rounding between the two directions.
  for (const int x : {158, 200, 256, 300, 354}) {
    EXPECT_TRUE(colorNear(backward->pixel(x, 256), forward->pixel(x, 256), 1.0 / 255)) << x;
  }
  // Ten points wide, in the tile's space at scale 1.
  EXPECT_GT(forward->pixel(256, 252).alpha, 0.9);
  // Half the width is 5, so the stroke covers about rows 251 to 261: row 252 is inside and row 240
  // well outside.
  EXPECT_EQ(forward->pixel(256, 240).alpha, 0);
}

TEST(GradientLineTest, NoLineAcrossAPauseAndEqualValuesDrawTheFirstColour) {
  const double a = 8.54;
  const double step = stepFor(100);
  // The four points span 300 units, so the first is at 256 - 150 = 106. Round ends reach only 5
  // units into the gap between 206 and 306, which leaves its middle at 256 clear.
  const auto paused = drawTile(lineOf(
      {gradientPointAt(a, 5), gradientPointAt(a + step, 6, PointType::startPause()),
       gradientPointAt(a + 2 * step, 7, PointType::endPause()), gradientPointAt(a + 3 * step, 8)},
      5, 8));
  // Points at x = 106, 206, 306, 406: drawn, gap, drawn.
  EXPECT_GT(paused->pixel(150, 256).alpha, 0.9);
  EXPECT_EQ(paused->pixel(256, 256).alpha, 0) << "the pause leaves a gap";
  EXPECT_GT(paused->pixel(360, 256).alpha, 0.9);

  // With max equal to min a plain division would be 0 / 0, which is NaN, the case the colour table
  // answers with the first colour.
  const auto flat = drawTile(lineOf({gradientPointAt(a, 7), gradientPointAt(a + step, 7)}, 7, 7));
  EXPECT_TRUE(colorNear(flat->pixel(256, 256), kRed, 0.02)) << "max = min: the first colour";

  // The lone point sits at the tile's centre, so the sampled pixel would show a dot if one were
  // drawn.
  const auto single = drawTile(lineOf({gradientPointAt(a, 7)}, 7, 7));
  EXPECT_EQ(single->pixel(256, 256).alpha, 0) << "one point draws nothing";
}

TEST(GradientLineTest, VisibleRunsTakeEverySegmentThatMeetsTheTile) {
  const MapRect tile = MapRect::make(0, 0, 100, 100);
  const auto at = [](double x, double y = 50) { return MapPoint{x, y}; };
  struct Row {
    std::vector<MapPoint> points;
    std::vector<std::vector<std::size_t>> runs;
    const char* why;
  };
  // Runs hold indices of consecutive points, and a segment counts even if both its ends are
  // outside. The segment from (-50, 60) to (60, 170) shows why comparing boxes is not enough: its
  // box overlaps the tile, but at x = 0 it is already at y = 110, below the corner at 100.
  const Row rows[] = {
      {{at(10), at(20), at(30)}, {{0, 1, 2}}, "all inside: one run"},
      {{at(-50), at(10), at(150)}, {{0, 1, 2}}, "an inside point brings both neighbours"},
      {{at(-50), at(150), at(10)}, {{0, 1, 2}}, "a segment crossing the tile is drawn"},
      {{at(10), at(150), at(250), at(20)}, {{0, 1}, {2, 3}}, "out and back: two runs"},
      {{at(-500), at(500)}, {{0, 1}}, "a long segment across the tile"},
      {{at(-50, -50), at(150, 150)}, {{0, 1}}, "across a corner, diagonally"},
      {{at(-50, 60), at(60, 170)}, {}, "past a corner without touching it"},
      {{at(-50, -10), at(150, -10)}, {}, "along the tile, outside it"},
      {{at(10)}, {}, "one point: no segment"},
      {{}, {}, "no points"},
  };
  for (const Row& row : rows) EXPECT_EQ(visibleRuns(row.points, tile), row.runs) << row.why;
}

TEST(GradientLineTest, ALongSegmentIsDrawnAcrossATileThatHoldsNeitherEnd) {
  // 2000 map units long, drawn into a 256-unit tile around its middle.
  const double a = 8.54;
  const auto crossing =
      drawTile(lineOf({gradientPointAt(a, 1), gradientPointAt(a + stepFor(2000), 2)}, 1, 2), 256);
  // The ends are 1000 units from the middle and the tile reaches only 128, so a test on points
  // alone would drop the line. Columns 0 and 255 check that it runs to both edges.
  for (const int x : {0, 64, 128, 255}) EXPECT_GT(crossing->pixel(x, 128).alpha, 0.9) << x;
  EXPECT_EQ(crossing->pixel(128, 100).alpha, 0) << "still ten points wide";
}

TEST(GradientLineTest, ASegmentJustOutsideATileStillPaintsItsWidthIntoIt) {
  // Both ends 3 units above the tile's top edge: half the 10-unit stroke reaches 2 units in.
  const double a = 8.54;
  const auto line = lineOf({gradientPointAt(a, 1), gradientPointAt(a + stepFor(200), 2)}, 1, 2);
  GradidentPolylineRenderer renderer(line);
  const MapRect box = line->boundingMapRect();
  // The line lies at y = -3 in this tile and its stroke covers -8 to 2. The search for visible
  // segments must therefore allow for the stroke's width, or the neighbouring tile would show a
  // line cut in half.
  const MapRect tile = MapRect::make(box.minX(), box.midY() + 3, 200, 200);
  const auto picture = platform::renderOverlayTile(renderer, tile, 1, 1);
  EXPECT_GT(picture->pixel(100, 0).alpha, 0.9) << "no notch at the tile's edge";
  EXPECT_EQ(picture->pixel(100, 4).alpha, 0);
}

TEST(GradientLineTest, FixesTooCloseForTheLineAreDrawnAsOneSegmentButPausesStay) {
  struct Row {
    double length;
    double width;
    PointType to;
    bool last;
    bool skips;
    const char* why;
  };
  // The rows fit a limit of one pixel or an eighth of the width, whichever is larger: width 4
  // gives 0.5, so 1 applies, and width 12 gives 1.5. A length equal to the limit is drawn. The
  // last point and both ends of a pause are never skipped.
  const Row rows[] = {
      {0.9, 4, PointType::moving(), false, true, "less than a pixel apart: reach on"},
      {1, 4, PointType::moving(), false, false, "a pixel apart: drawn"},
      {0.1, 4, PointType::moving(), true, false, "the last point ends the line"},
      {0.1, 4, PointType::startPause(), false, false, "a pause starts here"},
      {0.1, 4, PointType::endPause(), false, false, "a pause ends here"},
      {1.4, 12, PointType::moving(), false, true, "under an eighth of a wide line: reach on"},
      {1.5, 12, PointType::moving(), false, false, "an eighth of the line's width: drawn"},
      {1.4, 12, PointType::endPause(), false, false, "a pause ends here, however wide"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(segmentSkips(row.length, row.width, row.to, row.last), row.skips) << row.why;

  // Thousands of fixes a hundredth of a point apart still leave the pause's gap.
  std::vector<LocationPoint> points;
  for (int i = 0; i <= 20'000; ++i) {
    const PointType type = i == 10'000   ? PointType::startPause()
                           : i == 10'001 ? PointType::endPause()
                                         : PointType::moving();
    // The pause jumps 100 points to the right.
    const double x = 20 + i * 0.01 + (i > 10'000 ? 100 : 0);
    points.push_back(*gradientPointAt(8.54 + x * 1e-4, 10, type));
  }
  platform::ImageContext canvas(platform::Size{500, 60}, 1);
  PointsPolylineDrawer::draw(
      points, kRedGreen, canvas.context(),
      [](platform::Coordinate2D c) {
        return platform::Point{(c.longitude - 8.54) / 1e-4, 30};
      },
      [](const LocationPoint& p) { return p.speed(); }, 0, 20, 4);
  const auto picture = canvas.makeImage();
  EXPECT_GT(picture->pixel(60, 30).alpha, 0.9) << "before the pause";
  EXPECT_EQ(picture->pixel(170, 30).alpha, 0) << "the pause leaves a gap";
  EXPECT_GT(picture->pixel(280, 30).alpha, 0.9) << "after the pause";
}

TEST(GradientLineTest, PixelsPerUnitFollowTheContextWhateverItsTurn) {
  platform::ImageContext canvas(platform::Size{10, 10}, 3);
  EXPECT_DOUBLE_EQ(pixelsPerUnit(canvas.context()), 3) << "the screen's scale";
  canvas.context().scale(0.5, 0.5);
  EXPECT_DOUBLE_EQ(pixelsPerUnit(canvas.context()), 1.5) << "a map's zoom on top";
  // Turning keeps lengths, so the answer must not change; a single matrix entry would give 1.5 *
  // cos(0.7), about 1.15. The sine and cosine bring rounding, hence the tolerance.
  canvas.context().rotate(0.7);
  EXPECT_NEAR(pixelsPerUnit(canvas.context()), 1.5, 1e-12) << "a turned map";
}

TEST(GradientLineTest, ASegmentShorterThanHalfTheWidthLooksAsItsShadedStroke) {
  // The plain stroke of a short segment against the radial gradient it stands for, at lengths
  // up to 0.4 widths, both directions, on a canvas at scale 3 (a phone's pixels).
  const double width = 7.5;
  const platform::Size size{40, 40};
  for (const double length : {0.05, 0.5, 1.5, 3.0}) {
    for (const bool rising : {true, false}) {
      const platform::Point a{15, 20};
      // 0.6 and 0.8 form a unit vector, so the segment is exactly `length` long and slanted to the
      // pixel grid.
      const platform::Point b{15 + length * 0.6, 20 + length * 0.8};
      const double valueA = rising ? 4 : 16;
      const double valueB = rising ? 16 : 4;
      platform::ImageContext plain(size, 3);
      drawGradientSegment(plain.context(), a, b, valueA, valueB, /*bEndsPause=*/false,
                          SegmentPaint{kRedGreen, 0, 20, width});

      platform::ImageContext shaded(size, 3);
      platform::Path segment;
      segment.moveTo(a);
      segment.lineTo(b);
      platform::StrokeStyle style;
      style.lineWidth = width;
      style.lineCap = platform::LineCap::round;
      style.lineJoin = platform::LineJoin::round;
      platform::RadialGradient gradient;
      gradient.stops = *makeSegmentGradient(kRedGreen, 0.2, 0.8);
      // The stops run from fraction 0.2 (value 4) to 0.8 (value 16), so the gradient must start at
      // whichever end holds the lower value.
      gradient.startCenter = rising ? a : b;
      gradient.endCenter = rising ? b : a;
      // Equal circles of radius 7.5 slide from the low end to the high one, and the later circle
      // through a pixel sets its colour. Even at the stroke's back, 3.75 behind the start, that
      // circle is centred 3.75 ahead, past the end of a 3-point segment. The extended gradient
      // gives its last colour there, so one plain colour can match it.
      gradient.startRadius = gradient.endRadius = width;
      gradient.extent = {true, true};
      shaded.context().stroke(segment, gradient, style);

      // Compared premultiplied: the rim's faint pixels carry little of their colour.
      const auto premultiplied = [](const Color& c) {
        return Color{c.red * c.alpha, c.green * c.alpha, c.blue * c.alpha, c.alpha};
      };
      const auto drawn = plain.makeImage();
      const auto expected = shaded.makeImage();
      for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
          ASSERT_TRUE(colorNear(premultiplied(drawn->pixel(x, y)),
                                premultiplied(expected->pixel(x, y)), 2.0 / 255))
              << "length " << length << (rising ? " rising" : " falling") << " at " << x << ","
              << y;
        }
      }
    }
  }
}

TEST(GradientLineTest, WidthsFollowTheRuleAtEachZoomScale) {
  // A fixed width is in screen points, so it is divided by the zoom scale to get map units: 10 /
  // 0.5 = 20.
  EXPECT_DOUBLE_EQ(RouteLineWidthType::fixed(10).mapWidth(0.5), 20) << "10 points at 0.5";
  const double city = std::exp2(15 - 20);
  EXPECT_DOUBLE_EQ(RouteLineWidthType::basedOnMapRoads().mapWidth(city),
                   platform::roadWidthAtZoomScale(city) * 0.5);
}

TEST(GradientLineTest, TheDrawerDrawsEverySegmentLikeTheRenderer) {
  const std::vector<LocationPoint> points{*gradientPointAt(8.54, 10), *gradientPointAt(8.55, 20)};
  platform::ImageContext canvas(platform::Size{300, 60}, 1);
  PointsPolylineDrawer::draw(
      points, kRedGreen, canvas.context(),
      [](platform::Coordinate2D c) {
        // Longitude 8.54 lands at x = 50 and 8.55 at 250, so the samples at 52 and 248 are again
        // two pixels inside the ends, with the same blends expected as from the renderer.
        return platform::Point{(c.longitude - 8.54) / 0.01 * 200 + 50, 30};
      },
      [](const LocationPoint& p) { return p.speed(); }, 0, 20, 7.5);
  const auto picture = canvas.makeImage();
  EXPECT_TRUE(colorNear(picture->pixel(52, 30), gradientColor(kRedGreen, 0.5), 0.06));
  EXPECT_TRUE(colorNear(picture->pixel(248, 30), kGreen, 0.02));
  // Half the width is 3.75, so row 20, ten above the line, stays clear.
  EXPECT_EQ(picture->pixel(150, 20).alpha, 0) << "7.5 points wide";
}

}  // namespace
}  // namespace trellium
