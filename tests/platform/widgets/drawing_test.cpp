/*
 * Checks what widget views draw, at two levels. layOut turns a view, a size and optionally an
 * environment into a DisplayList, whose items are compared exactly or within a small tolerance;
 * draw and paint give an image, whose pixels are sampled at points where a wrong result would
 * show. Settings such as the display scale, colour scheme and rendering mode travel in the
 * EnvironmentValues, so a test changes them before it lays out. Counts and optionals are mostly
 * asserted before items are indexed, and pointers and references into a list are used while that
 * list is alive.
 */
#include <gtest/gtest.h>

#include "platform/graphics/image_context.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/image.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/shape.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"
#include "platform/widgets/widget_views.hpp"
#include "tests/platform/widgets/widgets_test_support.hpp"

namespace platform::widgets {
namespace {

const platform::Color kClear = platform::Color::clear();

TEST(ShapeDrawingTest, ContinuousCornersStartCurvingEarlierThanCircularOnes) {
  const Rect box = Rect::make(0, 0, 60, 50);
  // The curve of a corner of radius 6 takes 6 * 1.52866483, about 9.17 points, of each side. Two
  // of them need about 18.3 points, which fits both 60 and 50, so the radius is not reduced here.
  const platform::Path continuous = continuousRoundedRect(box, 6);
  EXPECT_TRUE(rectNear(continuous.boundingBox(), box));
  // The curve starts 1.53 radii from the corner, where a circular corner is still straight...
  EXPECT_EQ(continuous.elements().front().points[0], (Point{6 * 1.52866483, 0}));
  // ... and the inside of the box is kept.
  const auto image =
      draw(Color(kRed).frame(60, 50).clipShape(RoundedRectangle(6, RoundedCornerStyle::continuous)),
           Size{60, 50});
  // With a radius of 6, the point (0.2, 0.2) is about 8.2 points from the corner's centre at (6,
  // 6), so it lies well outside the curve.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 0.2, 0.2), kClear));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 30, 25), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 30, 0.2), kRed));  // the straight edge is kept
  // Along the edge, just inside where a circular corner of radius 20 is already nearly straight,
  // the continuous corner is still curving away.
  EnvironmentValues fine = testEnvironment();
  // Four pixels to a point make the narrow gap between the two curves measurable. At x = 16 a
  // circular corner of radius 20 has its edge at 20 - sqrt(400 - 16), about 0.4, so a sample at y
  // = 0.6 is just inside it.
  fine.displayScale = 4;
  const auto clipped = [&](RoundedCornerStyle style) {
    return draw(Color(kRed).clipShape(RoundedRectangle(20, style)), Size{100, 100}, fine);
  };
  const double circular = pixelAtPoint(*clipped(RoundedCornerStyle::circular), 16, 0.6).alpha;
  EXPECT_GT(circular, 0.9);
  // Compared with the circular result and not with a fixed alpha, since the continuous edge may
  // cover part of the sampled pixel.
  EXPECT_LT(pixelAtPoint(*clipped(RoundedCornerStyle::continuous), 16, 0.6).alpha, circular - 0.3);
  // A radius larger than the box allows is reduced, never drawn outside it.
  EXPECT_TRUE(rectNear(continuousRoundedRect(Rect::make(0, 0, 10, 10), 50).boundingBox(),
                       Rect::make(0, 0, 10, 10)));
}

TEST(ShapeDrawingTest, StrokeBorderStaysInsideTheBoundsWithButtCapsAndMiterJoins) {
  const DisplayList list =
      layOut(Circle().strokeBorder(Color(kRed), 1.5).frame(14, 14), Size{14, 14});
  ASSERT_EQ(list.shapes().size(), 1u);
  // A reference into the list, which is why the count is asserted first and the list is kept in a
  // local variable.
  const ShapeItem& ring = *list.shapes().front();
  ASSERT_TRUE(ring.stroke.has_value());
  EXPECT_EQ(ring.stroke->lineWidth, 1.5);
  EXPECT_EQ(ring.stroke->lineCap, LineCap::butt);
  EXPECT_EQ(ring.stroke->lineJoin, LineJoin::miter);
  EXPECT_EQ(ring.stroke->miterLimit, 10);
  // A stroke lies half on each side of its path, so the circle is inset by 1.5 / 2 = 0.75 and
  // measures 14 - 1.5 = 12.5 across. Its outer edge then meets the bounds exactly.
  EXPECT_TRUE(rectNear(ring.path.boundingBox(), Rect::make(0.75, 0.75, 12.5, 12.5)));
  const auto image = paint(list, 4);
  EXPECT_GT(pixelAtPoint(*image, 7, 0.2).alpha, 0.9);  // the ring touches the top edge
  // The ring reaches only 1.5 points inwards, so the centre stays empty: nothing fills the circle.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 7, 7), kClear));
}

TEST(ShapeDrawingTest, APathKeepsItsCubicSegmentsAndSubpathsAndIsNotClipped) {
  platform::Path curve;
  curve.moveTo(Point{0, 40});
  curve.curveTo(Point{7, 40}, Point{13, -10}, Point{20, -10});  // rises above the box
  platform::Path area = curve;
  // Moves to the point where the curve already ended. This starts a second subpath even so, and
  // the element count below depends on it.
  area.moveTo(Point{20, -10});
  area.lineTo(Point{40, 40});
  area.lineTo(Point{0, 40});
  StrokeStyle style;
  style.lineWidth = 2;
  const DisplayList list =
      layOut(ZStack(Alignment::center(),
                    {Path(curve).stroke(Color(kRed), style), Path(area).fill(Color(kBlue))})
                 .padding(20),
             Size{80, 80});
  ASSERT_EQ(list.shapes().size(), 2u);
  const auto elements = list.shapes()[0]->path.elements();
  // One move and one cubic segment: the curve must not be flattened into lines.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[1].kind, PathElement::Kind::curveTo);
  // The padding of 20 leaves a box of 40 × 40 at (20, 20) in the 80 × 80 area, so (7, 40) becomes
  // (27, 60) and the end point (20, -10) becomes (40, 10).
  EXPECT_EQ(elements[1].points[0], (Point{27, 60}));  // moved to the box's origin (20, 20)
  EXPECT_EQ(elements[1].points[2], (Point{40, 10}));
  // A move, a curve, a second move and two lines make five. A fill needs no closing element, and
  // none is added.
  EXPECT_EQ(list.shapes()[1]->path.elements().size(), 5u);  // two subpaths
  const auto image = paint(list, 2);
  // The box begins at y = 20, so this point is 9.5 points above it. Clipping to the box would
  // leave it clear.
  EXPECT_GT(pixelAtPoint(*image, 40, 10.5).alpha, 0.5);  // above the box: drawn all the same
}

TEST(PaintTest, GradientsRunTopToBottomAndAnEmptyColourListDrawsNothing) {
  const auto image =
      draw(ZStack(Alignment::center(), {Color(platform::Color::black()),
                                        LinearGradient({Color::white(0), Color::white(0.17)},
                                                       UnitPoint::top(), UnitPoint::bottom())}),
           Size{20, 100});
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 10, 0.1), platform::Color::black()));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 10, 99.9), platform::Color::gray(0.17), 3.0 / 255));
  // Halfway down, two evenly spread stops give the mean of 0 and 0.17, which is 0.085. The
  // tolerance of 3 / 255 leaves room for rounding to whole colour steps.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 10, 50), platform::Color::gray(0.085), 3.0 / 255));

  const DisplayList empty =
      layOut(LinearGradient({}, UnitPoint::top(), UnitPoint::bottom()), Size{20, 20});
  // The list itself has no items, so an empty gradient does not even leave an item that paints
  // nothing.
  EXPECT_TRUE(empty.items.empty());
}

TEST(PaintTest, NamedColoursFollowTheColourScheme) {
  EnvironmentValues dark = testEnvironment();
  dark.colorScheme = ColorScheme::dark;
  // The same name gives the full red in the default environment and the darker 0x80 red in the
  // dark one, so the name has to be resolved with the environment of the drawing.
  EXPECT_TRUE(colorNear(pixelAtPoint(*draw(Color::named("test_red"), Size{4, 4}), 2, 2), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*draw(Color::named("test_red"), Size{4, 4}, dark), 2, 2),
                        platform::Color::rgb(0x80, 0, 0)));
}

TEST(ImageDrawingTest, TemplateImagesTakeTheForegroundColourAndResizableOnesStretch) {
  const auto templated = draw(
      Image("square").renderingMode(ImageRenderingMode::template_).foregroundColor(Color(kBlue)),
      Size{10, 10});
  EXPECT_TRUE(colorNear(pixelAtPoint(*templated, 5, 5), kBlue));
  // The tint replaces the colour of the image but keeps its alpha: where the square is
  // transparent, near its corner, no blue appears.
  EXPECT_TRUE(colorNear(pixelAtPoint(*templated, 1, 1), kClear));
  const DisplayList tinted = layOut(
      Image("square").renderingMode(ImageRenderingMode::template_).foregroundColor(Color(kBlue)),
      Size{40, 40});
  ASSERT_EQ(tinted.images().size(), 1u);
  EXPECT_EQ(tinted.images()[0]->tint, kBlue);
  // Without resizable() the image stays 10 × 10 in the larger area and is centred: (40 - 10) / 2 =
  // 15.
  EXPECT_TRUE(rectNear(tinted.images()[0]->frame, Rect::make(15, 15, 10, 10)));  // its own size

  // Two pixels, red then blue, stretched to 40 × 10: the aspect ratio is not kept.
  ImageContext canvas(Size{2, 1}, 1);
  // At scale 1 each of these rectangles fills exactly one pixel.
  canvas.context().fillRect(Rect::make(0, 0, 1, 1), kRed);
  canvas.context().fillRect(Rect::make(1, 0, 1, 1), kBlue);
  const auto stretched = draw(Image(canvas.makeImage(), "pair").resizable(), Size{40, 10});
  // Kept at its ratio of 2 to 1, the image would fit as 20 × 10 and cover x from 10 to 30, leaving
  // both sample points empty. They also stay well away from x = 20, where the two colours may
  // blend.
  EXPECT_TRUE(colorNear(pixelAtPoint(*stretched, 5, 9), kRed));
  EXPECT_TRUE(colorNear(pixelAtPoint(*stretched, 35, 1), kBlue));
}

TEST(RedactionTest, PlaceholderRedactsEveryTextAndPrivacyOnlySensitiveOnes) {
  // The text "shown" turns sensitivity off inside a stack that turns it on, so the rows below also
  // check that the innermost setting wins.
  const auto texts = [] {
    return VStack(HorizontalAlignment::leading,
                  {Text("public"), Text("secret").privacySensitive(),
                   VStack(HorizontalAlignment::leading, {Text("shown").privacySensitive(false)})
                       .privacySensitive()});
  };
  const struct {
    const char* why;
    RedactionReasons reasons;
    bool publicRedacted, secretRedacted, shownRedacted;
  } rows[] = {
      {"none", RedactionReasons{}, false, false, false},
      {"placeholder", RedactionReasons::placeholder(), true, true, true},
      {"privacy", RedactionReasons::privacy(), false, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const DisplayList list = layOut(texts().redacted(row.reasons), Size{120, 90});
    // Texts are looked up by their original string even when redacted, so redaction marks the item
    // and leaves its string in place.
    EXPECT_EQ(list.text("public")->redacted, row.publicRedacted);
    EXPECT_EQ(list.text("secret")->redacted, row.secretRedacted);
    EXPECT_EQ(list.text("shown")->redacted, row.shownRedacted);
  }
  // A redacted text is a bar of its size in its colour at 30 %.
  const View bar =
      Text("WWWW").font(Font::custom("SFProDisplay-Bold", 20)).foregroundColor(Color(kRed));
  const DisplayList list = layOut(bar.redacted(RedactionReasons::placeholder()), Size{100, 40});
  const Rect frame = list.texts().front()->frame;
  const auto image = paint(list, 2);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, frame.midX(), frame.midY()), kRed.withAlpha(0.3)));
  // One point to the left of the frame must be clear, so the bar is no wider than the text it
  // hides.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, frame.minX() - 1, frame.midY()), kClear));
}

// Accented: the accentable group in the accent colour, a plain colour outside it a faint plate.
TEST(RenderingModeTest, AccentedTintsTheAccentableGroupAndVibrantUsesLuminance) {
  // With no spacing, the image keeps its 10 points and the two colours share the other 20 of the
  // 30. The two accentable children stand on either side of the plain one, so the marking must not
  // leak to a neighbour.
  const View content = HStack(VerticalAlignment::center, 0,
                              {Color(kRed).widgetAccentable(), Color(kBlue.withAlpha(0.8)),
                               Image("square")
                                   .renderingMode(ImageRenderingMode::template_)
                                   .foregroundColor(Color(kRed))
                                   .widgetAccentable()});
  // The expected alphas keep the alpha a colour already has. Accented gives the plain blue 0.12 *
  // 0.8 = 0.096; vibrant gives white with the luminance as alpha, 0.2126 for red and 0.0722 * 0.8,
  // about 0.058, for the blue.
  const struct {
    WidgetRenderingMode mode;
    platform::Color accentable, other;
  } rows[] = {
      {WidgetRenderingMode::fullColor, kRed, kBlue.withAlpha(0.8)},
      {WidgetRenderingMode::accented, kYellow, platform::Color::white().withAlpha(0.12 * 0.8)},
      {WidgetRenderingMode::vibrant, platform::Color::white().withAlpha(0.2126),
       platform::Color::white().withAlpha(0.0722 * 0.8)},
  };
  for (const auto& row : rows) {
    EnvironmentValues environment = testEnvironment();
    environment.widgetRenderingMode = row.mode;
    environment.accentColor = kYellow;
    const DisplayList list = layOut(content, Size{30, 10}, environment);
    ASSERT_EQ(list.shapes().size(), 2u);
    EXPECT_TRUE(colorNear(std::get<platform::Color>(list.shapes()[0]->paint), row.accentable));
    EXPECT_TRUE(colorNear(std::get<platform::Color>(list.shapes()[1]->paint), row.other));
    ASSERT_EQ(list.images().size(), 1u);
    // The template image must follow the same rule as the accentable fill, through its tint
    // instead of its paint.
    EXPECT_TRUE(colorNear(*list.images()[0]->tint, row.accentable));
  }
}

TEST(WidgetPiecesTest, LinksRecordTheirFramesAndTheFirstWidgetURLWins) {
  const View content = HStack(VerticalAlignment::center, 8,
                              {Link("widget://a", Color(kRed)), Link("widget://b", Color(kBlue))})
                           .widgetURL("widget://outer")
                           .overlay(Color::clear().widgetURL("widget://inner"));
  // 108 less the spacing of 8 leaves 50 for each link, so the second begins at 50 + 8 = 58.
  const DisplayList list = layOut(content, Size{108, 50});
  ASSERT_EQ(list.links.size(), 2u);
  EXPECT_EQ(list.links[0], (LinkRegion{Rect::make(0, 0, 50, 50), "widget://a"}));
  EXPECT_EQ(list.links[1], (LinkRegion{Rect::make(58, 0, 50, 50), "widget://b"}));
  // The overlay wraps a row that already has its URL. The row's own URL is met first and is kept,
  // and the one in the overlay is ignored.
  EXPECT_EQ(list.widgetURL, "widget://outer");
}

TEST(WidgetPiecesTest, AccessoryBackgroundIsACircleOnlyInTheCircularFamily) {
  for (const WidgetFamily family :
       {WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular}) {
    EnvironmentValues environment = testEnvironment(family);
    // Accented mode would turn a plain colour into a plate of 0.12 alpha. The 0.15 expected below
    // shows that this background is left out of that change.
    environment.widgetRenderingMode = WidgetRenderingMode::accented;  // keeps its look
    const DisplayList list = layOut(AccessoryWidgetBackground(), Size{76, 76}, environment);
    ASSERT_EQ(list.shapes().size(), 1u);
    EXPECT_EQ(list.shapes()[0]->shape,
              family == WidgetFamily::accessoryCircular ? "circle" : "roundedRectangle");
    EXPECT_EQ(std::get<platform::Color>(list.shapes()[0]->paint),
              platform::Color::white().withAlpha(0.15));
  }
}

TEST(WidgetPiecesTest, MaskShowsTheContentOnlyWhereTheMaskCovers) {
  // The same row serves as base and as mask, so both have the same glyphs at the same place and
  // the gradient shows only through the letters.
  const View row = Text("IIII").font(Font::custom("SFProDisplay-Bold", 30));
  const View gradientText = row.overlay(LinearGradient({Color(kRed), Color(kBlue)},
                                                       UnitPoint::top(), UnitPoint::bottom()))
                                .mask(row);
  const DisplayList list = layOut(gradientText, Size{100, 50});
  ASSERT_EQ(list.items.size(), 1u);
  // The masked view is one item that holds its content and mask. The call to texts() below still
  // finds the text inside it.
  ASSERT_TRUE(std::holds_alternative<MaskItem>(list.items[0].value));
  const auto image = paint(list, 2);
  const Rect frame = list.texts().front()->frame;
  int coloured = 0;
  int clear = 0;
  for (int x = 0; x < image->pixelWidth(); ++x) {
    // Walks one row of pixels through the middle of the text. The image is painted at scale 2, so
    // the height in points is doubled.
    const platform::Color c = image->pixel(x, static_cast<int>(frame.midY() * 2));
    if (c.alpha > 0.9) {
      ++coloured;
      EXPECT_LT(c.green, 0.1);  // the gradient, not the text's own black
      // Between red and blue the two channels add up to about 1 at every height, while the black
      // of the text would add up to 0.
      EXPECT_GT(c.red + c.blue, 0.9);
    }
    if (c.alpha == 0) ++clear;
  }
  EXPECT_GT(coloured, 4);
  EXPECT_GT(clear, coloured);  // between and beside the glyphs nothing shows
}

}  // namespace
}  // namespace platform::widgets
