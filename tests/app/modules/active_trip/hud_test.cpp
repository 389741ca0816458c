/*
 * Checks the head-up speed display, which is drawn mirrored and, depending on device and
 * orientation, turned a quarter. The first tests cover the transform table, the text with its two
 * font sizes, the invert button and listening while on screen. The last one renders the display
 * over a portrait phone and compares it point by point with the plain label, so it ties the
 * transform to what is really drawn.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/test_support.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"

namespace korvane {
namespace {

using platform::AffineTransform;
using platform::DeviceOrientation;
using platform::Rect;
using platform::UserInterfaceIdiom;

constexpr double kQuarter = std::numbers::pi / 2;
// Maps (x, y) to (-x, y), a flip from left to right.
constexpr AffineTransform kMirror = AffineTransform::scale(-1, 1);

class HUDTest : public ::testing::Test, public testing::TripPagesEnvironment {
 protected:
  void show() {
    display = HUDViewController::make({location, unitsProvider, screenEnvironment.value()},
                                      [this] { ++closes; });
    window->setRootViewController(display);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  std::shared_ptr<platform::Label> label() const { return display->speedLabel.lock(); }
  std::shared_ptr<HUDViewController> display;
  int closes = 0;
};

TEST_F(HUDTest, TheTransformMirrorsAndTurnsByDeviceAndOrientation) {
  struct Case {
    UserInterfaceIdiom idiom;
    DeviceOrientation orientation;
    AffineTransform expected;
  };
  const auto turned = [](double radians) {
    // The mirror comes first, then the turn. The order matters: with a positive quarter (x, y)
    // ends at (-y, -x), while turning first would end at (y, x), upside down by comparison.
    return kMirror.concatenating(AffineTransform::rotation(radians));
  };
  // A phone is turned in all three orientations, with opposite signs for the two landscapes. A pad
  // is turned in portrait and just mirrored in landscape.
  const Case cases[] = {
      {UserInterfaceIdiom::phone, DeviceOrientation::landscapeRight, turned(-kQuarter)},
      {UserInterfaceIdiom::phone, DeviceOrientation::landscapeLeft, turned(kQuarter)},
      {UserInterfaceIdiom::phone, DeviceOrientation::portrait, turned(kQuarter)},
      {UserInterfaceIdiom::pad, DeviceOrientation::portrait, turned(kQuarter)},
      {UserInterfaceIdiom::pad, DeviceOrientation::landscapeLeft, kMirror},
      {UserInterfaceIdiom::pad, DeviceOrientation::landscapeRight, kMirror},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HUDViewController::transform(c.idiom, c.orientation), c.expected)
        << static_cast<int>(c.orientation);
  }
}

TEST_F(HUDTest, TheSpeedShowsWholeUnitsInTwoSizes) {
  show();
  EXPECT_EQ(label()->attributedText().string(), "0 km/h") << "loading shows 0";
  // Fixes carry metres per second, so this is 12.9 km/h. The display cuts the fraction: 12, where
  // rounding would give 13.
  publishFix(12.9 / 3.6);
  const auto text = label()->attributedText();
  ASSERT_EQ(text.string(), "12 km/h");
  // In "12 km/h" indexes 0 and 1 are the digits, 2 is the blank and 3 onwards the unit.
  EXPECT_DOUBLE_EQ(text.attributes(0).font->pointSize(), 216);
  EXPECT_DOUBLE_EQ(text.attributes(1).font->pointSize(), 216);
  EXPECT_DOUBLE_EQ(text.attributes(2).font->pointSize(), 48) << "the blank";
  EXPECT_DOUBLE_EQ(text.attributes(4).font->pointSize(), 48) << "the unit";
  location->locationObserver()->notify(
      trellium::LocationPointObservingValue::disabledLocationUpdates());
  EXPECT_EQ(label()->attributedText().string(), "12 km/h") << "not a point: the text stays";
  EXPECT_FALSE(display->shouldAutorotate());
  EXPECT_TRUE(display->prefersStatusBarHidden());
}

TEST_F(HUDTest, TheInvertButtonFlipsTheSpeedTextAndBack) {
  show();
  const auto invert = display->invertButton.lock();
  display->invertSpeedLabel();
  EXPECT_EQ(label()->transform(), kMirror);
  display->invertSpeedLabel();
  EXPECT_TRUE(label()->transform().isIdentity());
  // Mirrors once more so that the reset has something to undo.
  display->invertSpeedLabel();
  display->resetSpeedLabelMirror();
  EXPECT_TRUE(label()->transform().isIdentity());
  display->closeButtonAction();
  EXPECT_EQ(closes, 1);
  display->onClose = nullptr;
  display->closeButtonAction();
  EXPECT_EQ(closes, 1) << "without a hook nothing happens";
}

TEST_F(HUDTest, ItListensOnlyWhileOnScreen) {
  show();
  publishFix(50 / 3.6);
  // Taking the display out of the window ends its listening, so the fix of 80 must not reach the
  // label.
  window->setRootViewController(nullptr);
  publishFix(80 / 3.6);
  EXPECT_EQ(label()->attributedText().string(), "50 km/h");
}

TEST_F(HUDTest, TheRenderedDisplayIsTheLabelMirroredAndTurned) {
  // The display framed over a portrait phone: mirrored and turned a quarter, its bounds are the
  // window's turned, its centre the window's.
  display = HUDViewController::make({location, unitsProvider, screenEnvironment.value()}, {});
  auto host = std::make_shared<platform::ViewController>();
  window->setRootViewController(host);
  window->makeKeyAndVisible();
  host->view()->addSubview(display->view());
  // The transform has to be set before the frame. The 390 by 844 frame is then turned back into
  // bounds of 844 by 390; set the other way round, the bounds would stay upright and the turned
  // display would not fill the window.
  display->view()->setTransform(
      HUDViewController::transform(UserInterfaceIdiom::phone, DeviceOrientation::portrait));
  display->view()->setFrame(host->view()->bounds());
  EXPECT_EQ(display->view()->bounds(), Rect::make(0, 0, 844, 390));
  EXPECT_EQ(display->view()->center(), (platform::Point{195, 422}));
  display->setSpeed(88 / 3.6);
  window->layoutIfNeeded();

  const auto screen = platform::Renderer::render(*window);
  // Rendered at the screen's scale, so one factor converts points to pixels in both images.
  const auto plain = platform::Renderer::render(*label(), screen->scale());
  testing_support::RenderFolder folder;
  ASSERT_TRUE(screen->writePNG(folder.path() / "hud_phone_portrait.png"));
  // A label point (dx, dy) from its centre lands, mirrored then turned, at (-dy, -dx) from the
  // window's centre.
  const double scale = screen->scale();
  const Rect bounds = label()->bounds();
  int text = 0;
  int matching = 0;
  // Samples a grid of 3 point steps measured from the label's centre, the fixed point of both
  // mirror and turn.
  for (double dy = -bounds.height() / 2; dy < bounds.height() / 2; dy += 3) {
    for (double dx = -bounds.width() / 2; dx < bounds.width() / 2; dx += 3) {
      const auto source = plain->pixel(static_cast<int>((dx + bounds.width() / 2) * scale),
                                       static_cast<int>((dy + bounds.height() / 2) * scale));
      // Alpha rules out the label's transparent background, red picks the bright text.
      const bool inked = source.alpha > 0.9 && source.red > 0.9;
      // For example, the label point (30, 10) from the centre is looked up at (185, 392) on the
      // screen.
      const auto target =
          screen->pixel(static_cast<int>((195 - dy) * scale), static_cast<int>((422 - dx) * scale));
      text += inked ? 1 : 0;
      matching += inked == (target.red > 0.5) ? 1 : 0;
    }
  }
  // The number of grid points the two loops visit, as each runs from minus half to plus half a
  // side in steps of 3.
  const int samples =
      static_cast<int>(std::ceil(bounds.height() / 3) * std::ceil(bounds.width() / 3));
  // Without this, a label that drew nothing on a dark screen would match everywhere and pass.
  EXPECT_GT(text, 200) << "the label drew its text";
  // A few samples may differ, since glyph edges are blended and pixel positions are cut to whole
  // numbers.
  EXPECT_GT(matching, samples * 97 / 100);
}

}  // namespace
}  // namespace korvane
