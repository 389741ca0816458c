/*
 * Draws the analog and digital speedometers into images and checks the pixels, keeping each
 * picture as a PNG in the render folder. A view is placed on a page-coloured backdrop, configured
 * and given a speed, and the backdrop is then rendered at two pixels per point. Analog checks look
 * for needle red along a computed ray and for labels that fit their frames. Digital checks compare
 * the ink of the same number with and without its glow. Geometry is kept in points, and the pixel
 * helpers scale it by the image.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/speedometer_types.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/test_support.hpp"
#include "tests/app/modules/speedometer/speedometer_test_support.hpp"
#include "tracking/units.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::Image;
using platform::Point;
using platform::Rect;
using trellium::Units;

constexpr double kRenderScale = 2;
// Nearly black but not black, so that a black area drawn by a view still counts as ink: it differs
// by 0.16 over the three channels, well above the 0.02 that inkedPixels() allows.
constexpr Color kPageColor{0.05, 0.05, 0.06, 1};

// Wants strong red with little green and blue, which leaves out white labels, whose three channels
// are all high.
bool isNeedle(const Color& c) {
  return c.red > 0.6 && c.green < 0.35 && c.blue < 0.35;
}

/// True when a needle-red pixel lies within 2 points of `p`.
bool needleNear(const Image& image, Point p) {
  // Two points in pixels, so 4 at scale 2. The search covers a 9 by 9 pixel square, which leaves
  // room for rounding and for the needle's soft edges.
  const int r = static_cast<int>(2 * image.scale());
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      const int x = static_cast<int>(p.x * image.scale()) + dx;
      const int y = static_cast<int>(p.y * image.scale()) + dy;
      // Near the border part of the square lies outside the image, and those positions are
      // skipped.
      if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) continue;
      if (isNeedle(image.pixel(x, y))) return true;
    }
  }
  return false;
}

/// Pixels of `rect` (points) that differ from the page colour.
int inkedPixels(const Image& image, const Rect& rect) {
  // The loops do not clip to the image, so the rectangle has to lie inside it.
  int count = 0;
  for (int y = static_cast<int>(rect.minY() * image.scale());
       y < static_cast<int>(rect.maxY() * image.scale()); ++y) {
    for (int x = static_cast<int>(rect.minX() * image.scale());
         x < static_cast<int>(rect.maxX() * image.scale()); ++x) {
      const Color c = image.pixel(x, y);
      if (std::abs(c.red - kPageColor.red) + std::abs(c.green - kPageColor.green) +
              std::abs(c.blue - kPageColor.blue) >
          0.02) {
        ++count;
      }
    }
  }
  return count;
}

/// A page-coloured backdrop holding `view` at its origin.
std::shared_ptr<platform::View> page(const std::shared_ptr<platform::View>& view) {
  // Takes the size from the view's bounds, so the view must already have its final size. The
  // backdrop also has to be rendered in place of the view, or the areas the view leaves clear
  // would not have the page colour.
  auto backdrop = platform::View::create(Rect{Point{}, view->bounds().size});
  backdrop->setBackgroundColor(kPageColor);
  backdrop->addSubview(view);
  return backdrop;
}

class SpeedometerRenderTest : public ::testing::Test, public testing::SpeedometerEnvironment {
 protected:
  // The profile is a parameter so that the tablet fixture can reuse the checks below with its own
  // device.
  explicit SpeedometerRenderTest(platform::DeviceProfile profile = platform::DeviceProfile::phone())
      : SpeedometerEnvironment(std::move(profile)) {}

  /// Renders the analog speedometer for `scale` in `unitSystem` at 60 % of its top value, writes
  /// the PNG as `name` and checks the needle and the labels in it.
  void checkAnalog(SpeedometerScaleEnum preset, Units unitSystem, Rect frame,
                   const std::string& name) {
    SCOPED_TRACE(name);
    units->units = unitSystem;
    // The top value depends on the unit as well as the preset, so it is worked out after the unit
    // is chosen. For the sound speed preset it is 1200 in km/h and 840 in mph.
    const int top = maxValue(preset, unitSystem);
    auto view = AnalogSpeedometerView::create(frame, idiom());
    view->setUnitsProvider(unitsProvider);
    auto backdrop = page(view);
    view->configure({.maxScaleValue = top,
                     .unitText = trellium::speedTitle(unitSystem),
                     .showsSpeed = true,
                     .showsOdometer = true});
    auto dial = view->scaleView.lock();
    // For a top value of 240 this is 144. The share of the scale is the same for every preset, so
    // one needle angle serves them all.
    const double reading = top * 0.6;
    dial->setSpeed(speedReading(reading));
    view->setSpeedText(top, speedReading(reading));
    const auto image = platform::Renderer::render(*backdrop, kRenderScale);
    ASSERT_TRUE(image->writePNG(folder.path() / (name + ".png")));

    const Rect dialRect = dial->convert(dial->bounds(), backdrop.get());
    const Point centre{dialRect.midX(), dialRect.midY()};
    // The scale sweeps 216 degrees, from 108 left of straight up to 108 right of it, so 60 % is
    // 129.6 degrees from its start.
    const double angle = 216 * 0.6 - 108;  // 21.6 degrees right of straight up
    // Two distances from the centre, 60 and 90 points on a dial 300 wide, so that a red spot at a
    // single place cannot pass for a needle.
    for (double along : {0.2, 0.3}) {
      EXPECT_TRUE(needleNear(*image, testing::alongRay(centre, angle, dialRect.width() * along)))
          << "needle along its ray at " << along;
      // Guards against a dial with so much red on it that the check above would pass at any angle.
      EXPECT_FALSE(
          needleNear(*image, testing::alongRay(centre, angle + 90, dialRect.width() * along)))
          << "no needle a quarter turn away at " << along;
    }
    // Every label drew its whole text (four digits too, none cut short, shrunk where our face
    // is too wide for its frame), white on the dark face, clear of its neighbours.
    std::optional<Rect> previous;
    for (const auto& label : dial->scalesValuesLabels()) {
      const Rect r = label->convert(label->bounds(), backdrop.get());
      EXPECT_TRUE(testing::colorNear(*image, r.midX(), r.midY(), Color::white(), 8))
          << label->text();
      // Lays the fitted text out again in the label's own width, with unlimited height and a
      // single line, so that only a lack of width can cut it short.
      platform::TextLayout drawn(label->fittedText(r.width()));
      drawn.setContainerSize(platform::Size{r.width(), platform::kGreatestFiniteMagnitude});
      drawn.setMaximumNumberOfLines(1);
      drawn.setLineBreakMode(label->lineBreakMode());
      EXPECT_FALSE(drawn.isTruncated()) << label->text();
      const Rect text = drawn.usedRect().offsetBy(r.x(), r.y());
      EXPECT_LE(text.width(), r.width() + 0.5) << label->text();
      // Compares each label with the one before it, which covers neighbours along the scale; the
      // first has none.
      if (previous) {
        EXPECT_FALSE(text.intersects(*previous)) << label->text() << " touches";
      }
      previous = text;
    }
    EXPECT_EQ(dial->scalesValuesLabels().back()->text(), std::to_string(top));
  }

  /// Renders the digital speedometer at 88.8 km/h with and without the decimal point; the glow
  /// inks more pixels than the same number drawn without shadows.
  void checkDigital(Rect frame, const std::string& name) {
    auto view = DigitalSpeedometerView::create(frame, idiom());
    view->setUnitsProvider(unitsProvider);
    auto backdrop = page(view);
    for (bool decimal : {false, true}) {
      SCOPED_TRACE(decimal);
      // Set before configure(), which writes the number using this value. 88.84 must read 88
      // without the decimal point, not 89, so the fraction is cut and not rounded.
      view->lastSpeedValue = speedReading(88.84);
      view->configure({.unitText = "km/h", .showsDecimalPoint = decimal, .showsOdometer = true});
      const auto label = view->speedValueLabel.lock();
      // The label's layer shadow is left out here: it is the glow of the text that is measured.
      label->layer()->setShadowOpacity(0);
      const auto glowing = platform::Renderer::render(*backdrop, kRenderScale);
      ASSERT_TRUE(glowing->writePNG(folder.path() / (name + (decimal ? "_decimal" : "") + ".png")));
      // The number is drawn a second time with just the shadow attribute taken off, so the
      // difference in ink comes from the glow alone. The next pass calls configure() again and
      // needs the glow back.
      auto plain = label->attributedText();
      plain.removeAttribute(platform::TextAttribute::shadow, {0, plain.length()});
      label->setAttributedText(plain);
      const auto unlit = platform::Renderer::render(*backdrop, kRenderScale);
      const Rect r = label->convert(label->bounds(), backdrop.get());
      // The margin of 100 pixels keeps a few stray edge pixels from passing as a glow.
      EXPECT_GT(inkedPixels(*glowing, r), inkedPixels(*unlit, r) + 100);
      EXPECT_EQ(plain.string(), decimal ? "88.8" : "88");
    }
  }

  // Held by the fixture, so one folder serves all the pictures of a test.
  testing_support::RenderFolder folder;
};

TEST_F(SpeedometerRenderTest, EveryPresetDrawsItsScaleAndNeedleOnThePhone) {
  for (const auto preset : allCases<SpeedometerScaleEnum>()) {
    checkAnalog(preset, Units::km, Rect::make(0, 0, 390, 480),
                "analog_phone_" + std::string(caseName(preset)));
  }
  // The other two units are drawn for this preset alone, as its long labels are the hardest to
  // fit.
  checkAnalog(SpeedometerScaleEnum::soundSpeed, Units::miles, Rect::make(0, 0, 390, 480),
              "analog_phone_soundSpeed_miles");
  checkAnalog(SpeedometerScaleEnum::soundSpeed, Units::knots, Rect::make(0, 0, 390, 480),
              "analog_phone_soundSpeed_knots");
}

TEST_F(SpeedometerRenderTest, TheDigitalReadoutGlowsOnThePhone) {
  checkDigital(Rect::make(0, 0, 390, 420), "digital_phone");
}

class TabletSpeedometerRenderTest : public SpeedometerRenderTest {
 protected:
  TabletSpeedometerRenderTest() : SpeedometerRenderTest(platform::DeviceProfile::tablet()) {}
};

// Repeats one analog and one digital check with the tablet idiom and larger frames; the presets
// themselves are covered on the phone.
TEST_F(TabletSpeedometerRenderTest, BothSpeedometersDrawOnTheTablet) {
  checkAnalog(SpeedometerScaleEnum::defaultCar, Units::km, Rect::make(0, 0, 560, 640),
              "analog_pad_defaultCar");
  checkDigital(Rect::make(0, 0, 560, 560), "digital_pad");
}

}  // namespace
}  // namespace korvane
