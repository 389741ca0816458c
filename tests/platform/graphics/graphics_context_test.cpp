/*
 * Draws small scenes through a graphics context and probes the resulting pixels. The tests create
 * an ImageContext with a size in points and a scale, draw through its context, then take an image
 * and look at chosen pixels. Drawing coordinates are points, whereas Image::pixel counts pixels;
 * pixelAtPoint converts between them, and at scale 1 the two agree. An image from makeImage holds
 * what was drawn up to that call, so drawing has to come first. Probes sit away from antialiased
 * edges, or use a wider tolerance where colours blend.
 */
#include "platform/graphics/graphics_context.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <utility>

#include "platform/graphics/image_context.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
namespace {

const Color kRed = Color::rgb(255, 0, 0);
const Color kBlue = Color::rgb(0, 0, 255);

TEST(GraphicsContextTest, FilledRectHasItsColourAtTheScreensScale) {
  // At scale 3 the 20 x 10 points become 60 x 30 pixels.
  ImageContext canvas(Size{20, 10}, 3);
  canvas.context().fillRect(Rect::make(0, 0, 20, 10), Color::white());
  canvas.context().fillRect(Rect::make(5, 2, 10, 5), Color::rgb(10, 200, 30));
  auto image = canvas.makeImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 60);
  EXPECT_EQ(image->pixelHeight(), 30);
  EXPECT_EQ(image->size(), (Size{20, 10}));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 10, 4), Color::rgb(10, 200, 30)));
  // Both probes hit the first pixel past an edge: 4.9 * 3 = 14.7 falls in column 14, while the
  // rect starts at column 15, and 7.1 * 3 = 21.3 falls in row 21, where the rect has just ended.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 4.9, 4), Color::white()));   // left of it
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 10, 7.1), Color::white()));  // below it
}

TEST(GraphicsContextTest, ATakenImageHasTheSamePixelsAsACopy) {
  using Opacity = ImageContext::Opacity;
  for (const Opacity opacity : {Opacity::translucent, Opacity::opaque}) {
    ImageContext canvas(Size{7, 5}, 2, opacity);
    canvas.context().fillRect(Rect::make(1, 1, 3, 2), Color{0.2, 0.6, 0.4, 0.5});
    canvas.context().saveGState();  // left open: the canvas's end unwinds it
    canvas.context().fillRect(Rect::make(0, 3, 7, 2), kBlue);
    // The copy has to be made before the canvas is given up, because takeImage is called on the
    // moved canvas.
    const auto copy = canvas.makeImage();
    const auto taken = std::move(canvas).takeImage();
    ASSERT_TRUE(copy && taken);
    ASSERT_EQ(taken->pixelWidth(), 14);
    ASSERT_EQ(taken->pixelHeight(), 10);
    EXPECT_EQ(taken->scale(), 2);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 14; ++x) {
        // Compared exactly, without a tolerance, since both images come from the same drawing and
        // no rounding may set them apart.
        EXPECT_EQ(taken->pixel(x, y), copy->pixel(x, y))
            << x << "," << y << (opacity == Opacity::opaque ? " opaque" : " translucent");
      }
    }
  }
  EXPECT_FALSE(ImageContext(Size{0, 4}, 1).takeImage()) << "no pixels, no image";
}

TEST(GraphicsContextTest, RotatedRectLandsWhereItsTransformSays) {
  // A 40 x 10 bar rotated a quarter turn about its centre (50, 50) stands upright.
  ImageContext canvas(Size{100, 100}, 2);
  GraphicsContext& g = canvas.context();
  // Moves the centre to the origin, turns, and moves back, with the leftmost step acting first.
  // The corner (30, 45) goes to (-20, -5), then (5, -20), then (55, 30), so the bar ends up
  // covering x from 45 to 55 and y from 30 to 70.
  AffineTransform transform = AffineTransform::translation(-50, -50)
                                  .concatenating(AffineTransform::rotation(std::numbers::pi / 2))
                                  .concatenating(AffineTransform::translation(50, 50));
  // Saving first lets restoreGState drop the rotation again. What remains is the canvas's own
  // points-to-pixels scale of 2, checked at the end.
  g.saveGState();
  g.concatenate(transform);
  g.fillRect(Rect::make(30, 45, 40, 10), kRed);
  g.restoreGState();
  auto image = canvas.makeImage();

  // The same transform applied to the rect alone swaps its width and height, which ties the
  // geometry to the pixels probed next.
  Rect landed = transform.apply(Rect::make(30, 45, 40, 10));
  EXPECT_NEAR(landed.width(), 10, 1e-9);
  EXPECT_NEAR(landed.height(), 40, 1e-9);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 50, 33), kRed));  // top end of the upright bar
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 50, 67), kRed));  // bottom end
  EXPECT_EQ(pixelAtPoint(*image, 35, 50).alpha, 0);            // where the unrotated bar was
  EXPECT_EQ(pixelAtPoint(*image, 65, 50).alpha, 0);
  // The transform was restored: later drawing is unrotated.
  EXPECT_TRUE(g.currentTransform() == AffineTransform::scale(2, 2));
}

TEST(GraphicsContextTest, LinearGradientRunsFromItsFirstColourToItsLast) {
  ImageContext canvas(Size{100, 20}, 2);
  // No locations are given for the two colours, so they have to fall on the two ends for the
  // middle to come out half red and half blue.
  LinearGradient gradient{GradientStops{{kRed, kBlue}, {}}, Point{0, 0}, Point{100, 0}, {}};
  canvas.context().drawLinearGradient(gradient);
  auto image = canvas.makeImage();
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 0, 10), kRed, 0.02));
  // 99.9 * 2 = 199.8 falls in column 199, the last one. A probe at 100 would be outside the image.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 99.9, 10), kBlue, 0.02));
  Color middle = pixelAtPoint(*image, 50, 10);
  EXPECT_NEAR(middle.red, 0.5, 0.03);
  EXPECT_NEAR(middle.blue, 0.5, 0.03);
  // Monotonic from left to right.
  double previousRed = 2;
  // This loop counts pixels, not points. The starting value of 2 lies above any red component
  // here, so the first comparison passes, and the tiny allowance absorbs floating-point noise.
  for (int x = 0; x < image->pixelWidth(); x += 10) {
    double red = image->pixel(x, 5).red;
    EXPECT_LE(red, previousRed + 1e-9);
    previousRed = red;
  }
}

TEST(GraphicsContextTest, GradientExtentDecidesWhatLiesBeyondItsEnds) {
  struct Row {
    GradientExtent extent;
    bool before, after;
  } rows[] = {
      {{false, false}, false, false},  // the plain gradient of a label: only between its ends
      {{true, false}, true, false},
      {{false, true}, false, true},
      {{true, true}, true, true},
  };
  for (const Row& row : rows) {
    ImageContext canvas(Size{30, 10}, 1);
    // The gradient runs from x = 10 to x = 20 on a canvas 30 wide, which leaves 10 columns on
    // either side to show whether it extends.
    LinearGradient g{GradientStops{{kRed, kBlue}, {0, 1}}, Point{10, 0}, Point{20, 0}, row.extent};
    canvas.context().drawLinearGradient(g);
    auto image = canvas.makeImage();
    EXPECT_EQ(image->pixel(3, 5).alpha > 0, row.before);
    EXPECT_EQ(image->pixel(26, 5).alpha > 0, row.after);
    // The middle of pixel 10 is at 10.5, already a twentieth of the way to blue, so it needs a
    // looser tolerance than the flat colour beyond the ends.
    EXPECT_TRUE(colorNear(image->pixel(10, 5), kRed, 0.1));
    if (row.before) {
      EXPECT_TRUE(colorNear(image->pixel(3, 5), kRed, 0.01));
    }
    if (row.after) {
      EXPECT_TRUE(colorNear(image->pixel(26, 5), kBlue, 0.01));
    }
  }
}

TEST(GraphicsContextTest, RadialGradientGoesFromCentreToRim) {
  ImageContext canvas(Size{40, 40}, 1);
  // Both circles share the centre (20, 20), with radii 0 and 20, so the colour depends on the
  // distance from the centre alone.
  RadialGradient g{
      GradientStops{{Color::white(), Color::black()}, {}}, Point{20, 20}, 0, Point{20, 20}, 20, {}};
  canvas.context().drawRadialGradient(g);
  auto image = canvas.makeImage();
  EXPECT_GT(image->pixel(20, 20).red, 0.9);
  // The middle of this pixel is about 18.5 from the centre, so the white has faded to roughly 1 -
  // 18.5 / 20 = 0.075.
  EXPECT_LT(image->pixel(20, 38).red, 0.15);
  EXPECT_EQ(image->pixel(1, 1).alpha, 0);  // outside the end circle, not extended
}

TEST(GraphicsContextTest, ClipAndAlphaAreSavedAndRestored) {
  ImageContext canvas(Size{20, 20}, 1);
  GraphicsContext& g = canvas.context();
  g.saveGState();
  g.clip(Rect::make(0, 0, 10, 20));
  g.setAlpha(0.5);
  // The fill is 20 wide but the clip ends at x = 10, so column 15 must stay empty while column 5
  // gets half-transparent black.
  g.fillRect(Rect::make(0, 0, 20, 10), Color::black());
  g.restoreGState();
  EXPECT_EQ(g.alpha(), 1);
  // Uses the lower rows, which the first fill did not touch, so column 15 here shows the state
  // after restoring and nothing else.
  g.fillRect(Rect::make(0, 10, 20, 10), Color::black());
  auto image = canvas.makeImage();
  EXPECT_TRUE(colorNear(image->pixel(5, 5), Color::black().withAlpha(0.5)));
  EXPECT_EQ(image->pixel(15, 5).alpha, 0);                       // clipped away
  EXPECT_TRUE(colorNear(image->pixel(15, 15), Color::black()));  // after restore: no clip, opaque
}

TEST(GraphicsContextTest, ClipToARoundedPathCutsTheCorners) {
  ImageContext canvas(Size{40, 40}, 1);
  GraphicsContext& g = canvas.context();
  // With a radius of 15 the corner pixel lies outside the arc, while the top edge is straight from
  // x = 15 to 25, so pixel (20, 0) is filled.
  g.clip(Path::roundedRect(Rect::make(0, 0, 40, 40), 15));
  g.fillRect(Rect::make(0, 0, 40, 40), kBlue);
  auto image = canvas.makeImage();
  EXPECT_EQ(image->pixel(0, 0).alpha, 0);
  EXPECT_TRUE(colorNear(image->pixel(20, 20), kBlue));
  EXPECT_TRUE(colorNear(image->pixel(20, 0), kBlue));
}

TEST(GraphicsContextTest, TransparencyLayerCompositesOnceWithItsAlpha) {
  // Two overlapping opaque squares in a half-transparent layer: the overlap is no darker.
  ImageContext canvas(Size{30, 10}, 1);
  GraphicsContext& g = canvas.context();
  // The alpha is set before the layer begins, so it applies to the finished layer as a whole.
  // Blending the squares one by one at 0.5 would give the overlap an alpha of 1 - 0.5 * 0.5 =
  // 0.75.
  g.setAlpha(0.5);
  g.beginTransparencyLayer();
  g.fillRect(Rect::make(0, 0, 20, 10), Color::black());
  g.fillRect(Rect::make(10, 0, 20, 10), Color::black());
  g.endTransparencyLayer();
  auto image = canvas.makeImage();
  EXPECT_TRUE(colorNear(image->pixel(5, 5), Color::black().withAlpha(0.5)));
  // Column 15 lies in the overlap, which runs from x = 10 to 20.
  EXPECT_TRUE(colorNear(image->pixel(15, 5), Color::black().withAlpha(0.5)));
}

TEST(GraphicsContextTest, PatternColourTilesAnImageFromTheOrigin) {
  // A 2 x 1 point tile, red then blue, at scale 2.
  ImageContext tileCanvas(Size{2, 1}, 2);
  tileCanvas.context().fillRect(Rect::make(0, 0, 1, 1), kRed);
  tileCanvas.context().fillRect(Rect::make(1, 0, 1, 1), kBlue);
  PatternColor pattern{tileCanvas.makeImage()};

  ImageContext canvas(Size{8, 4}, 2);
  canvas.context().fillRect(Rect::make(0, 0, 8, 4), pattern);
  auto image = canvas.makeImage();
  // The tile repeats every 2 points across and every point down. So x = 4.5 shows the same as 0.5,
  // which is red, and x = 7.5 the same as 1.5, which is blue.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 0.5, 0.5), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 1.5, 0.5), kBlue));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 4.5, 3.5), kRed));  // tiled
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 7.5, 2.5), kBlue));
}

/// A 3 x 3 point image at scale 1: a black frame one point wide around a white middle.
std::shared_ptr<const Image> framedSquare() {
  ImageContext canvas(Size{3, 3}, 1);
  // The order matters: the black fill covers the whole square, and the white one then replaces its
  // middle.
  canvas.context().fillRect(Rect::make(0, 0, 3, 3), Color::black());
  canvas.context().fillRect(Rect::make(1, 1, 1, 1), Color::white());
  return canvas.makeImage();
}

TEST(GraphicsContextTest, ImageIsScaledIntoItsRect) {
  ImageContext canvas(Size{30, 30}, 1);
  // Without caps the whole image is stretched evenly, so each of its 3 pixels grows to 10.
  canvas.context().drawImage(*framedSquare(), Rect::make(0, 0, 30, 30));
  auto image = canvas.makeImage();
  // Scaling up interpolates between pixels, so probe the middles of the grown pixels.
  EXPECT_GT(image->pixel(15, 15).red, 0.85);
  EXPECT_LT(image->pixel(2, 15).red, 0.1);  // the frame grew to 10 points
  EXPECT_LT(image->pixel(15, 27).red, 0.1);
}

TEST(GraphicsContextTest, StretchableImageKeepsItsCaps) {
  // Caps of 1 on each side leave a single middle pixel to stretch. It fills 30 - 2 = 28 columns
  // and 20 - 2 = 18 rows, so white runs from (1, 1) to (28, 18).
  auto stretchable = framedSquare()->resizable(EdgeInsets{1, 1, 1, 1}, ResizingMode::stretch);
  ImageContext canvas(Size{30, 20}, 1);
  canvas.context().drawImage(*stretchable, Rect::make(0, 0, 30, 20));
  auto image = canvas.makeImage();
  EXPECT_TRUE(colorNear(image->pixel(0, 10), Color::black()));  // the cap stays one point
  EXPECT_TRUE(colorNear(image->pixel(1, 10), Color::white()));
  EXPECT_TRUE(colorNear(image->pixel(28, 18), Color::white()));
  EXPECT_TRUE(colorNear(image->pixel(29, 19), Color::black()));
  EXPECT_TRUE(colorNear(image->pixel(15, 0), Color::black()));
}

TEST(GraphicsContextTest, ShapeShadowFallsAtItsOffsetAndSoftensWithBlur) {
  // Moved by (5, 5), the square from 10 to 30 casts a shadow from 15 to 35. The point (33, 33) is
  // just inside its corner, and x = 38 is 3 points past its right edge.
  Path square = Path::rect(Rect::make(10, 10, 20, 20));
  struct Row {
    double blur;
    double atOffsetCorner;  // alpha inside the shadow, near its bottom right corner
    bool beyondEdge;        // some shadow 3 points past the sharp edge
  } rows[] = {
      {0, 0.99, false},  // sharp: a solid copy, 5 points right and down
      {6, 0.2, true},    // blurred: fades at the corner, spreads past the edge
  };
  for (const Row& row : rows) {
    ImageContext canvas(Size{60, 60}, 2);
    canvas.context().drawShadow(square, Shadow{Color::black(), Size{5, 5}, row.blur});
    auto image = canvas.makeImage();
    EXPECT_GT(pixelAtPoint(*image, 33, 33).alpha, row.atOffsetCorner) << row.blur;
    EXPECT_EQ(pixelAtPoint(*image, 38, 25).alpha > 0.01, row.beyondEdge) << row.blur;
    // The blurred shadow must be clearly lighter than solid here. For the sharp one, 1.01 is a
    // bound that no alpha exceeds, so only the lower limit above counts.
    EXPECT_LT(pixelAtPoint(*image, 33, 33).alpha, row.blur > 0 ? 0.9 : 1.01) << row.blur;
    EXPECT_EQ(pixelAtPoint(*image, 5, 5).alpha, 0) << row.blur;  // up and left: nothing
  }
}

TEST(GraphicsContextTest, ClearRectMakesPixelsTransparent) {
  ImageContext canvas(Size{10, 10}, 1);
  canvas.context().fillRect(Rect::make(0, 0, 10, 10), kRed);
  // Clearing has to replace the red with transparency. Painting a transparent colour over it in
  // the usual way would leave the red as it was.
  canvas.context().clearRect(Rect::make(0, 0, 5, 10));
  auto image = canvas.makeImage();
  EXPECT_EQ(image->pixel(2, 5).alpha, 0);
  EXPECT_TRUE(colorNear(image->pixel(7, 5), kRed));
}

}  // namespace
}  // namespace platform
