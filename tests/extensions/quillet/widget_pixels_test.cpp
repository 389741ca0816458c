// A few pixels of each family's picture, so what the display lists say is also what is drawn.

#include <gtest/gtest.h>

#include "platform/foundation/url_text.hpp"
#include "platform/graphics/image_context.hpp"
#include "tests/extensions/quillet/quillet_test_support.hpp"

namespace quillet {
namespace {

using platform::Color;
using platform::widgets::ColorScheme;
using platform::widgets::RenderOptions;
using platform::widgets::WidgetFamily;

// Three steps of an 8-bit channel, about 0.012, which leaves room for rounding when translucent
// layers are blended.
constexpr double kProbeTolerance = 3.0 / 255;

/// `top` drawn over the opaque `base`.
Color over(const Color& base, const Color& top) {
  // The base is opaque, so each channel is a plain weighted mean and the result's alpha stays 1.
  // White at alpha 0.085 over a channel of 0.2 gives 0.085 + 0.2 * 0.915 = 0.268.
  auto mix = [&](double b, double t) { return t * top.alpha + b * (1 - top.alpha); };
  return Color{mix(base.red, top.red), mix(base.green, top.green), mix(base.blue, top.blue), 1};
}

// picture() keeps the display list it painted in lastList_, and buttonFrame() and the tests look
// up frames there. A frame therefore belongs to the latest picture and must be read again after
// the next one.
class WidgetPixelsTest : public QuilletTest {
 protected:
  std::shared_ptr<const platform::Image> picture(const std::string& kind, WidgetFamily family,
                                                 ColorScheme scheme = ColorScheme::light) {
    RenderOptions options;
    options.family = family;
    options.colorScheme = scheme;
    lastList_ = render(kind, options).displayList;
    return platform::widgets::paint(lastList_, 2);
  }
  /// The frame of the blue button's fill in the last picture.
  platform::Rect buttonFrame(ColorScheme scheme) const {
    // The first shape whose paint is exactly the scheme's blue wins, and paints that are not a
    // plain Color are skipped. The scheme has to be the one the last picture was made with.
    for (const auto* shape : lastList_.shapes()) {
      const auto* color = std::get_if<Color>(&shape->paint);
      if (color && *color == quilletColor("kv_button_blue", scheme)) return shape->frame;
    }
    // This failure is not fatal: the caller goes on with a zero frame and its probes land near the
    // origin, so the printed list is the message to read first.
    ADD_FAILURE() << "no blue button\n" << lastList_.describe();
    return platform::Rect::zero();
  }

  platform::widgets::DisplayList lastList_;
};

TEST_F(WidgetPixelsTest, QuickStartPaintsItsBackgroundAndButtonsInBothAppearances) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    SCOPED_TRACE(scheme == ColorScheme::light ? "light" : "dark");
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
      const auto image = picture("quickStartWidget", family, scheme);
      // The gradient's alpha grows linearly over this height, for both families: at y = 85 it is
      // 0.17 * 85 / 170 = 0.085, and at y = 1 it is 0.001.
      const double height = 170;
      // The background under its white gradient (0 at the top, 0.17 at the bottom).
      const Color background = quilletColor("kv_background", scheme);
      EXPECT_TRUE(platform::colorNear(
          platform::pixelAtPoint(*image, 4, 85),
          over(background, Color::white().withAlpha(0.17 * 85 / height)), kProbeTolerance));
      EXPECT_TRUE(platform::colorNear(platform::pixelAtPoint(*image, 4, 1),
                                      over(background, Color::white().withAlpha(0.001)),
                                      kProbeTolerance));
      // The start button beside its image: blue, its shade, a faint light.
      const platform::Rect button = buttonFrame(scheme);
      // The layers are blended from the bottom up. The order matters, because the black shade must
      // darken the blue before the light is laid over it.
      const Color expected =
          over(over(quilletColor("kv_button_blue", scheme), Color::black().withAlpha(0.13)),
               Color::white().withAlpha(0.025));
      // Four points in from the left edge at mid-height, the probe is on the fill and clear of the
      // image in the middle.
      EXPECT_TRUE(
          platform::colorNear(platform::pixelAtPoint(*image, button.minX() + 4, button.midY()),
                              expected, kProbeTolerance))
          << lastList_.describe();
      // The image in the middle is white.
      EXPECT_TRUE(platform::colorNear(platform::pixelAtPoint(*image, button.midX(), button.midY()),
                                      Color::white(), 0.1));
    }
  }
}

TEST_F(WidgetPixelsTest, LastTripShowsItsPreviewOrPlaceholderAndTheCurve) {
  // Without an image URL the map's place shows the placeholder colour.
  korvane::Trip trip{
      "Lake", "00:30:00", {"8.1", "km"}, std::nullopt, {"km/h", {{10, 20}, {20, 30}, {30, 12}}}};
  storage_.store(std::optional<korvane::Trip>(trip));
  auto image = picture("lastTripWidget", WidgetFamily::systemMedium);
  const platform::Rect map = lastList_.links.at(0).frame;
  EXPECT_TRUE(platform::colorNear(platform::pixelAtPoint(*image, map.midX(), map.midY()),
                                  quilletColor("kv_imagePlaceholder"), kProbeTolerance));

  // One flat colour makes the probe at the map's centre independent of how the picture is scaled
  // or cropped.
  const Color fixture{0.9, 0.3, 0.1, 1};
  platform::ImageContext canvas(platform::Size{8, 8}, 1);
  canvas.context().fillRect(platform::Rect::make(0, 0, 8, 8), fixture);
  const auto path = previewsFolder() / "lake.png";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(canvas.makeImage()->writePNG(path));
  trip.imageURL = platform::fileURL(path);
  // The earlier store was given a copy of the trip, so the new image URL has to be stored again
  // before the next picture.
  storage_.store(std::optional<korvane::Trip>(trip));
  image = picture("lastTripWidget", WidgetFamily::systemLarge, ColorScheme::dark);
  const platform::Rect largeMap = lastList_.links.at(0).frame;
  EXPECT_TRUE(platform::colorNear(platform::pixelAtPoint(*image, largeMap.midX(), largeMap.midY()),
                                  fixture, kProbeTolerance));
  // The curve passes through its points: the second point is at 2/3 of the plot's width and
  // 30/30 of its height (yMax 30).
  const platform::widgets::ShapeItem* grid = nullptr;
  // The stroke test comes first, so filled shapes never reach std::get, which throws for a paint
  // that is not a Color. Without a break, the last matching stroke is kept.
  for (const auto* shape : lastList_.shapes()) {
    if (shape->stroke &&
        std::get<Color>(shape->paint) == quilletColor("kv_graphLine", ColorScheme::dark)) {
      grid = shape;
    }
  }
  ASSERT_NE(grid, nullptr);
  const platform::Rect plot = grid->frame;
  // The horizontal axis starts at 0, not at the first point: 20 of 30 is 2/3, where an axis from
  // 10 would put it at 1/2. The value 30 touches the top edge, so the probe sits half a point
  // below it, inside the stroke.
  EXPECT_TRUE(platform::colorNear(
      platform::pixelAtPoint(*image, plot.minX() + plot.width() * 2 / 3, plot.minY() + 0.5),
      quilletColor("kv_lightBlue", ColorScheme::dark), 0.05));
}

TEST_F(WidgetPixelsTest, LockScreenWidgetsDrawOnTheirBackdrop) {
  for (const char* kind : {"statistics", "appIcon"}) {
    const auto image = picture(kind, WidgetFamily::accessoryCircular);
    // Nothing opaque lies behind the backdrop, so the expected colour keeps its alpha of 0.15
    // instead of being blended over a base.
    const Color top = platform::pixelAtPoint(*image, 38, 3);
    EXPECT_TRUE(platform::colorNear(top, Color::white().withAlpha(0.15), kProbeTolerance)) << kind;
    EXPECT_EQ(platform::pixelAtPoint(*image, 1, 1).alpha, 0) << kind << ": outside the circle";
  }
  const auto image = picture("statistics", WidgetFamily::accessoryRectangular);
  const auto* rides = lastList_.text("Rides: 0");
  ASSERT_NE(rides, nullptr);
  int red = 0;
  for (double x = rides->frame.minX(); x < rides->frame.maxX(); x += 0.5) {
    const Color pixel = platform::pixelAtPoint(*image, x, rides->frame.midY());
    // White text would pass the red bound too; the bound on green tells red from white. The alpha
    // bound drops the faint edges of the glyphs.
    if (pixel.alpha > 0.5 && pixel.red > 0.7 && pixel.green < 0.4) ++red;
  }
  EXPECT_GT(red, 3) << "the rides line is red in full colour";
}

}  // namespace
}  // namespace quillet
