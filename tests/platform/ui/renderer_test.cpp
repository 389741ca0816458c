/*
 * Renders small view trees to images and compares single pixels with the colours expected there.
 * Most tests build a window on the fixture's screen, render it once and probe points on both sides
 * of an edge, so a shape that is misplaced, missing or too large shows up. They cover backgrounds,
 * transforms, corners, borders, group alpha, clipping, gradients, masks, shadows and a view's own
 * drawing. The last one writes a view without a window to a PNG and reads it back.
 */
#include "platform/ui/renderer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

// Compares colours to a tolerance of about two steps of 255.
::testing::AssertionResult near(const Color& actual, const Color& expected,
                                double tolerance = 0.01) {
  // Each channel is compared on its own, alpha included, so a colour that is right but half
  // transparent still fails.
  const bool ok = std::abs(actual.red - expected.red) <= tolerance &&
                  std::abs(actual.green - expected.green) <= tolerance &&
                  std::abs(actual.blue - expected.blue) <= tolerance &&
                  std::abs(actual.alpha - expected.alpha) <= tolerance;
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << actual.red << ", " << actual.green << ", " << actual.blue << ", "
         << actual.alpha << ") expected (" << expected.red << ", " << expected.green << ", "
         << expected.blue << ", " << expected.alpha << ")";
}

class RendererTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  // At scale 2 a pixel coordinate is twice the point coordinate, which is how to read the probes
  // below: pixel (40, 40) samples the point (20, 20).
  std::shared_ptr<Screen> screen =
      std::make_shared<Screen>(DeviceProfile::phoneClassic());  // scale 2
};

TEST_F(RendererTest, WindowBackgroundsAtTheScreenScale) {
  auto window = Window::create(Rect::make(0, 0, 100, 80), screen);
  window->setBackgroundColor(kBlue);
  // The box covers points 10 to 30, so pixels 20 to 59 in each direction. The probes at 59 and 61
  // stand on either side of that edge.
  auto box = View::create(Rect::make(10, 10, 20, 20));
  box->setBackgroundColor(kRed);
  window->addSubview(box);
  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 200);
  EXPECT_EQ(image->pixelHeight(), 160);
  EXPECT_TRUE(near(image->pixel(2, 2), kBlue));
  EXPECT_TRUE(near(image->pixel(40, 40), kRed));   // (20, 20) points
  EXPECT_TRUE(near(image->pixel(59, 59), kRed));   // the box's last pixel
  EXPECT_TRUE(near(image->pixel(61, 61), kBlue));  // just past it
}

TEST_F(RendererTest, ARotatedViewLandsWhereItsTransformSays) {
  auto window = Window::create(Rect::make(0, 0, 200, 200), screen);
  window->setBackgroundColor(Color::white());
  auto bar = View::create(Rect::make(50, 90, 100, 20));  // a flat bar through (100, 100)
  bar->setBackgroundColor(kRed);
  // The rotation turns the bar about its centre, (50 + 50, 90 + 10) = (100, 100). The 100 by 20
  // bar then covers x 90 to 110 and y 50 to 150, so points 40 above and below the centre are red
  // while the point 40 to its left is not.
  bar->setTransform(AffineTransform::rotation(std::numbers::pi / 2));  // now upright
  window->addSubview(bar);
  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(200, 120), kRed));            // (100, 60): on the upright bar
  EXPECT_TRUE(near(image->pixel(200, 280), kRed));            // (100, 140)
  EXPECT_TRUE(near(image->pixel(120, 200), Color::white()));  // (60, 100): where the flat bar was
}

TEST_F(RendererTest, CornerRadiusClearsCornersAndBordersDrawInside) {
  auto window = Window::create(Rect::make(0, 0, 100, 100), screen);
  window->setBackgroundColor(Color::white());
  auto card = View::create(Rect::make(0, 0, 100, 100));
  card->setBackgroundColor(kRed);
  card->layer()->setCornerRadius(30);
  // Only the two top corners are rounded; the bottom-left probe shows that an unlisted corner
  // stays square in spite of the radius.
  card->layer()->setMaskedCorners(CornerMask::topLeft | CornerMask::topRight);
  // 4 points are 8 pixels, drawn inward from the edge. Row 3 is therefore still border, while the
  // middle keeps the background.
  card->layer()->setBorderWidth(4);
  card->layer()->setBorderColor(kGreen);
  window->addSubview(card);
  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(2, 2), Color::white()));    // top-left corner cut away
  EXPECT_TRUE(near(image->pixel(197, 2), Color::white()));  // top-right too
  EXPECT_TRUE(near(image->pixel(2, 197), kGreen));          // bottom-left stays square: border
  EXPECT_TRUE(near(image->pixel(100, 100), kRed));          // the middle
  EXPECT_TRUE(near(image->pixel(100, 3), kGreen));          // top border, inside the bounds
}

TEST_F(RendererTest, AlphaBlendsWithWhatIsBelow) {
  auto window = Window::create(Rect::make(0, 0, 50, 50), screen);
  window->setBackgroundColor(Color::white());
  auto veil = View::create(Rect::make(0, 0, 50, 50));
  veil->setBackgroundColor(kBlue);
  // The veil and its subview are first drawn together and then faded once. In the left half opaque
  // red hides the blue, and half of it over white gives (1, 0.5, 0.5). Fading each view separately
  // would let the blue through: (0.5, 0.5, 1) first, then (0.75, 0.25, 0.5).
  veil->setAlpha(0.5);
  auto inner = View::create(Rect::make(0, 0, 25, 50));
  inner->setBackgroundColor(kRed);  // also at the parent's alpha, composited as one group
  veil->addSubview(inner);
  window->addSubview(veil);
  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(80, 50), Color{0.5, 0.5, 1, 1}));  // half blue over white
  EXPECT_TRUE(near(image->pixel(20, 50), Color{1, 0.5, 0.5, 1}));  // half red, blue not showing
}

TEST_F(RendererTest, HiddenViewsClippingAndGradientLayers) {
  auto window = Window::create(Rect::make(0, 0, 100, 100), screen);
  window->setBackgroundColor(Color::white());
  // The hidden view fills the whole window, so a white pixel in any later probe also shows that it
  // was not drawn.
  auto hidden = View::create(Rect::make(0, 0, 100, 100));
  hidden->setBackgroundColor(kRed);
  hidden->setHidden(true);
  window->addSubview(hidden);

  auto clipper = View::create(Rect::make(0, 50, 50, 50));
  clipper->setClipsToBounds(true);
  // In window points the spill reaches from (0, 50) to (100, 150), while the clipper ends at x 50.
  // The probe at (75, 75) lies within the spill but outside the clipper, so it is green unless
  // clipping works.
  auto spill = View::create(Rect::make(0, 0, 100, 100));  // reaches beyond the clipper
  spill->setBackgroundColor(kGreen);
  clipper->addSubview(spill);
  window->addSubview(clipper);

  auto gradient = GradientLayer::create();
  gradient->setFrame(Rect::make(0, 0, 100, 40));
  gradient->setColors({kRed, kBlue});
  // Start and end are fractions of the layer's size, not points. With both at y 0.5 the colour
  // changes only from left to right, and pixel 100 of 200 is an even mix of red and blue.
  gradient->setStartPoint(Point{0, 0.5});
  gradient->setEndPoint(Point{1, 0.5});
  window->layer()->addSublayer(gradient);

  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(20, 100), kGreen));           // inside the clipper
  EXPECT_TRUE(near(image->pixel(150, 150), Color::white()));  // spill clipped away
  EXPECT_TRUE(near(image->pixel(0, 20), kRed, 0.03));         // gradient starts red
  EXPECT_TRUE(near(image->pixel(199, 20), kBlue, 0.03));      // and ends blue
  const Color middle = image->pixel(100, 20);
  EXPECT_NEAR(middle.red, 0.5, 0.05);
  EXPECT_NEAR(middle.blue, 0.5, 0.05);
}

TEST_F(RendererTest, SelfDrawingComesBetweenBackgroundAndSubviews) {
  class Painter : public View {
   public:
    using View::View;
    void draw(GraphicsContext& context, const Rect& rect) override {
      // Filling only the upper half leaves the background visible below it. In a 40-point-high
      // view the drawing ends at 20 points, pixel row 40, so row 10 is green and row 70 still red.
      context.fillRect(Rect::make(0, 0, rect.width(), rect.height() / 2), kGreen);
    }
  };
  auto window = Window::create(Rect::make(0, 0, 40, 40), screen);
  auto painter = std::make_shared<Painter>(Rect::make(0, 0, 40, 40));
  painter->setBackgroundColor(kRed);
  auto cover = View::create(Rect::make(0, 0, 10, 10));
  cover->setBackgroundColor(kBlue);
  painter->addSubview(cover);
  window->addSubview(painter);
  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(10, 10), kBlue));   // subview over the drawing
  EXPECT_TRUE(near(image->pixel(60, 10), kGreen));  // the drawing over the background
  EXPECT_TRUE(near(image->pixel(60, 70), kRed));    // background below the drawing
}

TEST_F(RendererTest, MaskLayerCutsAndShadowFallsOutside) {
  auto window = Window::create(Rect::make(0, 0, 100, 100), screen);
  window->setBackgroundColor(Color::white());
  auto masked = View::create(Rect::make(0, 0, 50, 50));
  masked->setBackgroundColor(kRed);
  auto mask = Layer::create();
  // The mask's frame is in the coordinates of the layer it masks. Its black only decides what is
  // kept and never shows: the pixel under it stays red.
  mask->setFrame(Rect::make(0, 0, 25, 50));  // only the left half shows
  mask->setBackgroundColor(Color::black());
  masked->layer()->setMask(mask);
  window->addSubview(masked);

  auto card = View::create(Rect::make(60, 60, 20, 20));
  card->setBackgroundColor(kBlue);
  card->layer()->setShadowOpacity(1);
  // Without blur the shadow has hard edges and can be probed exactly. The card covers points 60 to
  // 80 and the offset moves its shadow to 65 to 85, which leaves a strip from 80 to 85 showing
  // past the card.
  card->layer()->setShadowRadius(0);
  card->layer()->setShadowOffset(Size{5, 5});
  window->addSubview(card);

  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(20, 50), kRed));              // (10, 25): under the mask
  EXPECT_TRUE(near(image->pixel(80, 50), Color::white()));    // (40, 25): cut away
  EXPECT_TRUE(near(image->pixel(150, 150), kBlue));           // (75, 75): the card over its shadow
  EXPECT_TRUE(near(image->pixel(165, 165), Color::black()));  // (82.5, 82.5): the shadow
  EXPECT_TRUE(near(image->pixel(115, 115), Color::white()));  // above-left: no shadow
  EXPECT_TRUE(near(image->pixel(175, 175), Color::white()));  // past the shadow
}

// A clear view that draws a 10-point red square in its top-left corner.
class CornerSquare : public View {
 public:
  using View::View;
  void draw(GraphicsContext& context, const Rect&) override {
    // The view has no background, so this square is all there is to cast a shadow.
    context.fillRect(Rect::make(0, 0, 10, 10), Paint(kRed));
  }
};

TEST_F(RendererTest, AClearLayerCastsTheShadowOfWhatItDraws) {
  auto window = Window::create(Rect::make(0, 0, 100, 100), screen);
  window->setBackgroundColor(Color::white());
  auto drawn = std::make_shared<CornerSquare>(Rect::make(10, 10, 40, 40));
  drawn->layer()->setShadowColor(Color::black());
  drawn->layer()->setShadowOpacity(1);
  drawn->layer()->setShadowRadius(0);
  // The square covers points 10 to 20 and its shadow 30 to 40. A shadow cast by the view's
  // 40-point bounds would reach from 30 to 70 and blacken (45, 45), which must stay white.
  drawn->layer()->setShadowOffset(Size{20, 20});
  window->addSubview(drawn);

  auto image = Renderer::render(*window);
  ASSERT_TRUE(image);
  EXPECT_TRUE(near(image->pixel(30, 30), kRed));            // (15, 15): the square
  EXPECT_TRUE(near(image->pixel(70, 70), Color::black()));  // (35, 35): its shadow
  EXPECT_TRUE(near(image->pixel(30, 70), Color::white()));  // (15, 35): no box of the bounds
  EXPECT_TRUE(near(image->pixel(90, 90), Color::white()));  // (45, 45): past the shadow
  // A blur spreads the same shadow: grey at its edge, lighter than the core.
  drawn->layer()->setShadowRadius(4);
  auto blurred = Renderer::render(*window);
  // The probe sits on the shadow's left edge but halfway down its height, so only that one edge
  // affects it. The wide limits ask for a grey without fixing how the blur is computed.
  const Color edge = blurred->pixel(60, 70);  // (30, 35): the shadow's left edge
  EXPECT_GT(edge.red, 0.1);
  EXPECT_LT(edge.red, 0.9);
}

TEST_F(RendererTest, WritesAPngThatReadsBack) {
  auto view = View::create(Rect::make(0, 0, 10, 10));
  view->setBackgroundColor(kRed);
  const auto dir = std::filesystem::temp_directory_path() / "korvane-ui-renderer-test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "view.png";
  // The view belongs to no window, so the scale comes from the argument: 10 points at 3 give 30
  // pixels.
  ASSERT_TRUE(Renderer::writePNG(*view, 3, file));
  auto back = Image::readPNG(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixelWidth(), 30);
  EXPECT_TRUE(near(back->pixel(15, 15), kRed));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
