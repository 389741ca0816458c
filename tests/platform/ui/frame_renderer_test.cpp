/*
 * Holds the frame renderer's partial repaints to a full paint of the same window. The fixture
 * builds a small tree with a shadowed card, a label, a rounded clip with an overflowing child and
 * a plain badge. Tests change that tree, call Renderer::render, compare the result with fullPaint
 * through firstDifference, and read lastDamage for how much was painted. Damage describes the
 * latest render, so tests that bound the cost of a change render once beforehand to get the
 * whole-window first frame out of the way. Table steps share one fixture and build on each other,
 * so their order matters.
 */
#include "platform/ui/frame_renderer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/shape_layer.hpp"
#include "platform/ui/window.hpp"
#include "tests/platform/ui/frame_comparison.hpp"

namespace platform {
namespace {

using korvane::testing::firstDifference;
using korvane::testing::fullPaint;

// Adds up rectangle areas in pixels without merging them, so an overlap would count twice. The
// upper bounds below therefore also fail if the same pixels are listed in several rectangles.
int damagedPixels(const FrameRenderer& frames) {
  int total = 0;
  for (const auto& rect : frames.lastDamage()) total += rect.width * rect.height;
  return total;
}

// The steps below change the fixture's views through a reference to it, so its members are public.
class FrameRendererTest : public ::testing::Test {
 public:
  FrameRendererTest() {
    window->setBackgroundColor(Color::rgb(240, 240, 245));
    card->setBackgroundColor(Color::white());
    card->layer()->setCornerRadius(12);
    card->layer()->setShadowOpacity(0.4);
    card->layer()->setShadowRadius(6);
    card->layer()->setShadowOffset(Size{0, 4});
    window->addSubview(card);
    title->setText("Trip time");
    title->setTextColor(Color::rgb(20, 20, 20));
    card->addSubview(title);
    clip->setBackgroundColor(Color::rgb(30, 120, 220));
    clip->setClipsToBounds(true);
    clip->layer()->setCornerRadius(8);
    window->addSubview(clip);
    // Partly transparent and larger than its clip allows: from (30, 10) its 50 by 50 points reach
    // (80, 60) in a clip of 60 by 40. Changes to it thus exercise blending as well as clipping.
    inner->setBackgroundColor(Color::rgb(250, 200, 0, 0.8));
    inner->layer()->setBorderWidth(2);
    inner->layer()->setBorderColor(Color::rgb(200, 0, 0));
    clip->addSubview(inner);
    badge->setBackgroundColor(Color::rgb(0, 160, 80));
    window->addSubview(badge);
  }

  // Declared first so that it is built before the window and views and destroyed after them.
  testing::TaskEnvironment env;
  std::shared_ptr<Window> window = Window::create(
      Rect::make(0, 0, 160, 120), std::make_shared<Screen>(DeviceProfile::phoneClassic()));
  std::shared_ptr<View> card = View::create(Rect::make(10, 10, 100, 50));
  std::shared_ptr<Label> title = std::make_shared<Label>(Rect::make(8, 8, 84, 20));
  std::shared_ptr<View> clip = View::create(Rect::make(20, 70, 60, 40));
  std::shared_ptr<View> inner = View::create(Rect::make(30, 10, 50, 50));
  std::shared_ptr<View> badge = View::create(Rect::make(120, 20, 30, 30));
};

TEST_F(FrameRendererTest, EveryFrameIsTheFullPaintPixelForPixel) {
  struct Step {
    const char* what;
    std::function<void(FrameRendererTest&)> change;
  };
  // Changes accumulate: each step starts from the tree the previous one left. The first step
  // changes nothing because its render is the window's first frame, which checks the starting
  // picture itself.
  const Step steps[] = {
      {"nothing changes", [](FrameRendererTest&) {}},
      {"a label's text", [](FrameRendererTest& t) { t.title->setText("Trip time 0:42"); }},
      {"a label's colour",
       [](FrameRendererTest& t) { t.title->setTextColor(Color::rgb(200, 0, 0)); }},
      {"a view moves",
       [](FrameRendererTest& t) { t.badge->setFrame(Rect::make(110, 60, 30, 30)); }},
      {"a background",
       [](FrameRendererTest& t) { t.badge->setBackgroundColor(Color::rgb(90, 0, 90)); }},
      {"a moving parent carries its subviews",
       [](FrameRendererTest& t) { t.card->setFrame(Rect::make(14, 6, 100, 50)); }},
      {"a shadow grows", [](FrameRendererTest& t) { t.card->layer()->setShadowRadius(10); }},
      {"a clipped subview moves inside its clip",
       [](FrameRendererTest& t) { t.inner->setFrame(Rect::make(-10, 5, 50, 50)); }},
      {"the clip's corners", [](FrameRendererTest& t) { t.clip->layer()->setCornerRadius(20); }},
      {"a parent's opacity", [](FrameRendererTest& t) { t.clip->setAlpha(0.5); }},
      {"a view hidden", [](FrameRendererTest& t) { t.badge->setHidden(true); }},
      {"a view shown again", [](FrameRendererTest& t) { t.badge->setHidden(false); }},
      {"subviews change order",
       [](FrameRendererTest& t) { t.window->bringSubviewToFront(t.card); }},
      {"a subview removed", [](FrameRendererTest& t) { t.title->removeFromSuperview(); }},
      {"a subview added below the others",
       [](FrameRendererTest& t) {
         // Spans the window's full width from y 40 to 80 and goes in at index 0, so the views
         // already there must be blended over it again where they overlap.
         auto under = View::create(Rect::make(0, 40, 160, 40));
         under->setBackgroundColor(Color::rgb(255, 120, 0));
         t.window->insertSubview(under, 0);
       }},
      {"a rotation",
       [](FrameRendererTest& t) {
         // A turn of 36 degrees puts the badge's edges across pixel boundaries, so partly covered
         // edge pixels have to match too.
         t.badge->setTransform(AffineTransform::rotation(std::numbers::pi / 5));
       }},
      {"a mask",
       [](FrameRendererTest& t) {
         auto mask = ShapeLayer::create();
         mask->setFrame(t.card->bounds());
         mask->setPath(Path::ellipse(Rect::make(0, 0, 100, 50)));
         t.card->layer()->setMask(mask);
       }},
      {"the mask's shape",
       [](FrameRendererTest& t) {
         // Needs the previous step, which installed a ShapeLayer as the mask; the cast is
         // unchecked. The path is changed in place without calling setMask again, so the renderer
         // has to notice a change inside the mask. The new shape hides the card's right 40 points.
         std::static_pointer_cast<ShapeLayer>(t.card->layer()->mask())
             ->setPath(Path::rect(Rect::make(0, 0, 60, 50)));
       }},
      {"a subtree's tint", [](FrameRendererTest& t) { t.clip->setTintColor(Color::rgb(0, 0, 0)); }},
      {"the window's own background",
       [](FrameRendererTest& t) { t.window->setBackgroundColor(Color::rgb(10, 10, 10)); }},
  };
  for (const auto& step : steps) {
    step.change(*this);
    const auto frame = Renderer::render(*window);
    // The scale must equal that of the window's screen. Otherwise the image sizes differ and
    // firstDifference reports pixel (0, 0) without comparing any content.
    const auto expected = fullPaint(*window, 2);
    ASSERT_TRUE(frame && expected) << step.what;
    const auto difference = firstDifference(*frame, *expected);
    // The streamed message is evaluated only on failure, when difference holds a point to read.
    EXPECT_FALSE(difference) << step.what << ": first differs at pixel (" << difference->x << ", "
                             << difference->y << ")";
  }
}

TEST_F(FrameRendererTest, OnlyWhatChangedIsPainted) {
  FrameRenderer& frames = window->frameRenderer();
  Renderer::render(*window);
  // The window's 160 by 120 points at scale 2 are 320 by 240 pixels, 76800 in total.
  EXPECT_EQ(damagedPixels(frames), 320 * 240) << "the first frame paints everything";

  Renderer::render(*window);
  EXPECT_TRUE(frames.lastDamage().empty()) << "an unchanged frame paints nothing";

  title->setText("Trip time 1:05");
  Renderer::render(*window);
  // The label's pixels (84 x 20 points at scale 2) and a pixel of slack around its text.
  EXPECT_GT(damagedPixels(frames), 0);
  // 84 by 20 points are 168 by 40 pixels; four more each way give 172 by 44, or 7568 pixels, about
  // a tenth of the window.
  EXPECT_LE(damagedPixels(frames), 172 * 44);
}

TEST_F(FrameRendererTest, ASecondsUpdatePaintsOnlyWhatItChanged) {
  // A screen's update sets every value each second, most of them to what is already shown.
  struct Second {
    const char* what;
    std::function<void(FrameRendererTest&)> update;
    bool paints;
  };
  const Second seconds[] = {
      {"every value set again unchanged",
       [](FrameRendererTest& t) {
         // These repeat the fixture's own values, so a setter that reports damage without
         // comparing old and new makes this step fail.
         t.title->setText("Trip time");
         t.title->setTextColor(Color::rgb(20, 20, 20));
         t.card->setBackgroundColor(Color::white());
         t.clip->setTintColor(std::nullopt);
         t.badge->setFrame(Rect::make(120, 20, 30, 30));
       },
       false},
      {"the clock ticks", [](FrameRendererTest& t) { t.title->setText("Trip time 0:01"); }, true},
      {"the clock ticks again",
       [](FrameRendererTest& t) {
         t.title->setText("Trip time 0:02");
         // Setting the same white must add nothing. The card is 200 by 100 pixels, so repainting
         // it would cost 20000 and break the limit of 7568.
         t.card->setBackgroundColor(Color::white());
       },
       true},
      {"a colour set twice to one new value",
       [](FrameRendererTest& t) {
         t.badge->setBackgroundColor(Color::rgb(200, 0, 0));
         t.badge->setBackgroundColor(Color::rgb(200, 0, 0));
       },
       true},
      {"a tint set again", [](FrameRendererTest& t) { t.clip->setTintColor(std::nullopt); }, false},
  };
  FrameRenderer& frames = window->frameRenderer();
  // Takes the whole-window damage of the first frame, which would otherwise land on the first step
  // and fail its check for no painting.
  Renderer::render(*window);
  for (const auto& second : seconds) {
    second.update(*this);
    const auto frame = Renderer::render(*window);
    EXPECT_EQ(!frames.lastDamage().empty(), second.paints) << second.what;
    // The label's limit also covers the badge step: 30 by 30 points are 3600 pixels.
    EXPECT_LE(damagedPixels(frames), 172 * 44) << second.what << ": more than the label";
    EXPECT_FALSE(firstDifference(*frame, *fullPaint(*window, 2))) << second.what;
  }
}

TEST_F(FrameRendererTest, ATurningImageDamagesOnlyWhereItShows) {
  // A dial-sized image that shows only a needle, as a speedometer turns it.
  ImageContext canvas(Size{100, 100}, 2);
  canvas.context().fillRect(Rect::make(48, 10, 4, 40), Color::white());
  auto needle = std::make_shared<ImageView>(canvas.makeImage());
  // Placed wholly inside the 160 by 120 window, so a small damage cannot come from the window's
  // edge cutting the image off.
  needle->setFrame(Rect::make(30, 10, 100, 100));
  window->addSubview(needle);
  FrameRenderer& frames = window->frameRenderer();
  Renderer::render(*window);

  needle->setTransform(AffineTransform::rotation(std::numbers::pi / 6));
  const auto frame = Renderer::render(*window);
  EXPECT_GT(damagedPixels(frames), 0);
  // The image covers 200 by 200 pixels, so the limit is 10000. The needle itself fills 8 by 80, or
  // 640, which leaves room for its old and new places.
  EXPECT_LT(damagedPixels(frames), 200 * 200 / 4) << "the whole image was painted again";
  EXPECT_FALSE(firstDifference(*frame, *fullPaint(*window, 2)));
}

TEST_F(FrameRendererTest, AFrameHandedOutNeverChanges) {
  const auto kept = Renderer::render(*window);
  // Painted on a canvas of its own before the badge changes, so it keeps the old picture whatever
  // happens to the renderer's pixels.
  const auto before = fullPaint(*window, 2);
  badge->setBackgroundColor(Color::rgb(255, 0, 255));
  auto next = Renderer::render(*window);
  EXPECT_FALSE(firstDifference(*kept, *before)) << "the held frame was painted over";
  EXPECT_NE(kept->surface(), next->surface());

  // Once nobody holds a frame, the next one is painted on the same pixels.
  const cairo_surface_t* pixels = next->surface();
  // Drops the test's one reference to this frame, while kept still holds the earlier one. The
  // saved surface pointer is compared below but not dereferenced.
  next.reset();
  badge->setBackgroundColor(Color::rgb(0, 255, 255));
  EXPECT_EQ(Renderer::render(*window)->surface(), pixels);
}

}  // namespace
}  // namespace platform
