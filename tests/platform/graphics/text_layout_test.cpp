/*
 * Lays out attributed text and checks the result in two ways: by geometry (sizes, line counts,
 * character boxes, hits) and by pixels, drawing the layout into an image and then counting dark
 * pixels or sampling colours. The tests start from shared attributes, put the container and limits
 * on a TextLayout, and then read its measurements. Boxes come in points relative to the text's own
 * origin, so the pixel tests shift them by the drawing origin first. Pixel counts also need the
 * canvas scale applied, while pixelAtPoint is given points.
 */
#include "platform/graphics/text_layout.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/font_catalog.hpp"
#include "platform/graphics/image_context.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  // Black ink matters beyond looks: the tests that count dark pixels on a white canvas take their
  // text from here. Tests that need another colour, shadow or paragraph style change the returned
  // copy.
  TextAttributes regular(double size = 16) const {
    TextAttributes a;
    a.font = catalog.font("SFProDisplay-Regular", size);
    a.foregroundColor = Color::black();
    return a;
  }

  // GoogleTest makes a new fixture object for each test, so the catalog is loaded again every time
  // and no test sees another's fonts.
  FontCatalog catalog =
      FontCatalog::load(std::filesystem::path(KORVANE_SOURCE_DIR) / "resources/fonts.json");
};

constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog again and again";

TEST_F(TextLayoutTest, LongerTextIsWiderAndBiggerFontIsTaller) {
  Size short_ = measureText(AttributedString("Speed", regular()));
  Size long_ = measureText(AttributedString("Speed and distance", regular()));
  Size big = measureText(AttributedString("Speed", regular(32)));
  EXPECT_GT(short_.width, 10);
  EXPECT_GT(long_.width, short_.width * 2);
  // Both dimensions scale with the font size, 32 being twice 16; the tolerance of one point leaves
  // room for rounding.
  EXPECT_NEAR(big.width, 2 * short_.width, 1);
  EXPECT_NEAR(big.height, 2 * short_.height, 1);
  Font font = catalog.font("SFProDisplay-Regular", 16);
  EXPECT_NEAR(short_.height, font.lineHeight(), 1);
  EXPECT_EQ(measureText("Speed", font), short_);
  // Empty text measures zero in height as well as width; it does not keep the height of one blank
  // line.
  EXPECT_EQ(measureText(AttributedString()), (Size{0, 0}));
}

TEST_F(TextLayoutTest, WrapsAtTheContainerWidth) {
  TextLayout layout(AttributedString(kSentence, regular()));
  EXPECT_EQ(layout.lineCount(), 1);
  double oneLine = layout.size().height;
  // With the height unbounded, only the width of 120 can break lines, so the line count shows
  // wrapping alone.
  layout.setContainerSize(Size{120, kGreatestFiniteMagnitude});
  EXPECT_GT(layout.lineCount(), 2);
  EXPECT_LE(layout.usedRect().width(), 120);
  EXPECT_NEAR(layout.size().height, oneLine * layout.lineCount(), 1);
  EXPECT_FALSE(layout.isTruncated());
  // Compared without a tolerance: the one-call function must give the same rectangle as a layout
  // set up by hand.
  EXPECT_EQ(boundingRectOfText(AttributedString(kSentence, regular()),
                               Size{120, kGreatestFiniteMagnitude}),
            layout.usedRect());
}

TEST_F(TextLayoutTest, LineLimitAndHeightDecideTheVisibleLines) {
  // A maximum of 0 lines means no line limit, and an expected count of -1 stands for every line of
  // the unlimited layout, a number known only once the text has been measured below.
  struct Row {
    const char* what;
    int maximumLines;
    double height;  // container height, points
    std::optional<LineBreakMode> mode;
    int lines;
  } rows[] = {
      {"no limits", 0, kGreatestFiniteMagnitude, std::nullopt, -1},
      {"two lines, word wrap", 2, kGreatestFiniteMagnitude, std::nullopt, 2},
      {"two lines, tail truncation", 2, kGreatestFiniteMagnitude, LineBreakMode::byTruncatingTail,
       2},
      {"one line, tail truncation", 1, kGreatestFiniteMagnitude, LineBreakMode::byTruncatingTail,
       1},
      {"height for two lines and a half", 0, 50, std::nullopt, 2},
      {"height below one line still shows it", 0, 5, std::nullopt, 1},
  };
  // The unlimited layout is the yardstick: it gives the full line count and the height of one
  // line, against which each limited layout is compared.
  TextLayout free(AttributedString(kSentence, regular()));
  free.setContainerSize(Size{120, kGreatestFiniteMagnitude});
  int all = free.lineCount();
  double lineHeight = free.size().height / all;
  // These two checks guard the row with height 50: it expects two lines, which holds only if two
  // fit and a third does not, that is for lines between about 16.7 and 25 points high. A font with
  // other metrics fails here rather than confusingly in the loop.
  ASSERT_LT(lineHeight * 2, 50);
  ASSERT_GT(lineHeight * 3, 50);
  for (const Row& row : rows) {
    TextLayout layout(AttributedString(kSentence, regular()));
    layout.setContainerSize(Size{120, row.height});
    layout.setMaximumNumberOfLines(row.maximumLines);
    layout.setLineBreakMode(row.mode);
    int expected = row.lines < 0 ? all : row.lines;
    EXPECT_EQ(layout.lineCount(), expected) << row.what;
    EXPECT_NEAR(layout.size().height, lineHeight * expected, 1) << row.what;
    EXPECT_EQ(layout.isTruncated(), expected < all) << row.what;
    // Dropped lines take their characters away; an ellipsis only hides them on the last line.
    TextRange shown = layout.visibleCharacterRange();
    bool everything = shown.location == 0 && shown.length == AttributedString(kSentence).length();
    // The two rows that set a mode truncate the tail, and their visible range still covers the
    // whole sentence although isTruncated() is true. Under plain wrapping the range shrinks with
    // the dropped lines, so a full range alone does not prove that nothing was cut.
    EXPECT_EQ(everything, expected == all || row.mode.has_value()) << row.what;
  }
}

TEST_F(TextLayoutTest, TailTruncationEndsTheLastLineWithAnEllipsis) {
  TextLayout layout(AttributedString(kSentence, regular()));
  layout.setContainerSize(Size{120, kGreatestFiniteMagnitude});
  layout.setMaximumNumberOfLines(1);
  layout.setLineBreakMode(LineBreakMode::byTruncatingTail);
  EXPECT_TRUE(layout.isTruncated());
  EXPECT_LE(layout.usedRect().width(), 120);
  // The ellipsis fills the line: it is wider than the words that fitted by wrapping alone.
  TextLayout wrapped(AttributedString(kSentence, regular()));
  // Same width and line limit but no truncation mode, so this line ends at a word boundary and
  // gives the width to beat.
  wrapped.setContainerSize(Size{120, kGreatestFiniteMagnitude});
  wrapped.setMaximumNumberOfLines(1);
  EXPECT_GE(layout.usedRect().width(), wrapped.usedRect().width() - 0.5);
}

TEST_F(TextLayoutTest, RangesAndPointsCountUtf16UnitsPastAnEmoji) {
  // "A😀BC": A at 0, the emoji at 1-2, B at 3, C at 4.
  AttributedString text(
      "A\xF0\x9F\x98\x80"
      "BC",
      regular(20));
  TextLayout layout(text);
  Rect a = layout.boundingRect(TextRange{0, 1});
  Rect emoji = layout.boundingRect(TextRange{1, 2});
  Rect b = layout.boundingRect(TextRange{3, 1});
  Rect c = layout.boundingRect(TextRange{4, 1});
  EXPECT_GT(a.width(), 0);
  EXPECT_GT(emoji.width(), 0);
  // Neighbouring boxes must touch. The emoji takes two units, so B is asked for at 3; counting
  // characters instead would put it at 2, inside the pair.
  EXPECT_NEAR(emoji.minX(), a.maxX(), 0.01);
  EXPECT_NEAR(b.minX(), emoji.maxX(), 0.01);
  EXPECT_NEAR(c.minX(), b.maxX(), 0.01);
  // The five units are 1 + 2 + 1 + 1, so this range is the whole text and its box runs from the
  // left of A to the right of C.
  EXPECT_NEAR(layout.boundingRect(TextRange{0, 5}).width(), c.maxX() - a.minX(), 0.01);
  struct Row {
    Rect box;
    std::size_t index;
  } rows[] = {{a, 0}, {emoji, 1}, {b, 3}, {c, 4}};
  for (const Row& row : rows) {
    // Box and hit test are inverses here: the centre of a character's box leads back to the index
    // it starts at. For the emoji that is 1, the first unit of its pair.
    TextLayout::Hit hit = layout.characterIndex(row.box.center());
    EXPECT_EQ(hit.index, row.index);
    EXPECT_TRUE(hit.inside);
  }
  EXPECT_FALSE(layout.characterIndex(Point{c.maxX() + 50, c.midY()}).inside);
  // An empty range gives the caret: zero width at the start of B.
  Rect caret = layout.boundingRect(TextRange{3, 0});
  EXPECT_EQ(caret.width(), 0);
  EXPECT_NEAR(caret.minX(), b.minX(), 0.01);
}

TEST_F(TextLayoutTest, BoundingRectSpansWrappedLinesAndFollowsAlignment) {
  TextAttributes centred = regular();
  ParagraphStyle style;
  style.alignment = TextAlignment::center;
  centred.paragraphStyle = style;
  AttributedString text("one two three four five six", centred);
  TextLayout layout(text);
  layout.setContainerSize(Size{80, kGreatestFiniteMagnitude});
  ASSERT_GT(layout.lineCount(), 1);
  Rect all = layout.boundingRect(TextRange{0, text.length()});
  // A range that crosses line breaks gives one rectangle around all its lines, so its height is
  // that of the whole text, not of a single line.
  EXPECT_NEAR(all.height(), layout.usedRect().height(), 0.5);
  Rect first = layout.boundingRect(TextRange{0, 3});
  // Centred: the first word sits away from the left edge, and its middle near the centre
  // of its line.
  EXPECT_GT(first.minX(), 1);
  TextLayout::Hit hit = layout.characterIndex(first.center());
  // "one" covers units 0 to 2, so a hit in the middle of its box must stay below 3. This fails if
  // drawing boxes and hit testing disagree about the centring shift.
  EXPECT_LT(hit.index, 3u);
}

TEST_F(TextLayoutTest, PointBelowTheLastVisibleLineIsNotInside) {
  TextLayout layout(AttributedString(kSentence, regular()));
  layout.setContainerSize(Size{120, kGreatestFiniteMagnitude});
  layout.setMaximumNumberOfLines(1);
  // Most of the sentence would wrap onto lines below this point, but the limit of one line has
  // dropped them, so nothing is there to hit.
  auto hit = layout.characterIndex(Point{10, layout.size().height + 5});
  EXPECT_FALSE(hit.inside);
  EXPECT_LT(hit.index, 20u);  // clamped to the visible line
}

TEST_F(TextLayoutTest, MinimumLineHeightAndLineSpacingGrowTheText) {
  TextAttributes plain = regular(28);
  TextAttributes tall = plain;
  ParagraphStyle style;
  style.minimumLineHeight = 60;
  tall.paragraphStyle = style;
  EXPECT_NEAR(measureText(AttributedString("Now", tall)).height, 60, 0.5);
  style.minimumLineHeight = 5;  // below the font's own line: no effect
  tall.paragraphStyle = style;
  EXPECT_NEAR(measureText(AttributedString("Now", tall)).height,
              measureText(AttributedString("Now", plain)).height, 0.5);

  TextAttributes spaced = regular();
  ParagraphStyle spacing;
  spacing.lineSpacing = 10;
  spaced.paragraphStyle = spacing;
  // Two lines have one gap between them, so a spacing of 10 adds 10 in all and not 20: no spacing
  // is added after the last line.
  Size tight = measureText(AttributedString("a\nb", regular()));
  Size loose = measureText(AttributedString("a\nb", spaced));
  EXPECT_NEAR(loose.height - tight.height, 10, 0.5);
}

/// A canvas of `background` with the layout drawn at (10, 10), at scale 2.
std::shared_ptr<const Image> render(const TextLayout& layout, Size size,
                                    Color background = Color::white()) {
  // At scale 2 a canvas of 200 by 60 points holds 400 by 120 pixels, which is why callers double
  // their points before counting pixels.
  ImageContext canvas(size, 2);
  // The fill has to come before the text, since it covers the whole canvas and would paint over
  // the glyphs.
  canvas.context().fillRect(Rect::make(0, 0, size.width, size.height), background);
  layout.draw(canvas.context(), Point{10, 10});
  return canvas.makeImage();
}

TEST_F(TextLayoutTest, DrawnTextDarkensItsBoundingRectOnly) {
  TextLayout layout(AttributedString("Korvane 88", regular(24)));
  auto image = render(layout, Size{200, 60});
  Rect box = layout.usedRect().offsetBy(10, 10);
  int inside =
      darkPixels(*image, static_cast<int>(box.minX() * 2), static_cast<int>(box.minY() * 2),
                 static_cast<int>(box.maxX() * 2), static_cast<int>(box.maxY() * 2));
  int all = darkPixels(*image, 0, 0, image->pixelWidth(), image->pixelHeight());
  EXPECT_GT(inside, 200);
  // Equal counts mean that no dark pixel lies outside the used rectangle; the count above makes
  // sure that the equality is not met by an empty image.
  EXPECT_EQ(all, inside);
}

TEST_F(TextLayoutTest, DroppedLinesAreNotDrawn) {
  TextLayout layout(AttributedString(kSentence, regular()));
  layout.setContainerSize(Size{120, kGreatestFiniteMagnitude});
  layout.setMaximumNumberOfLines(1);
  auto image = render(layout, Size{150, 120});
  double bottom = 10 + layout.size().height;
  EXPECT_GT(darkPixels(*image, 0, 0, 300, static_cast<int>(bottom * 2)), 50);
  // The limits 300 and 240 are the canvas of 150 by 120 points in pixels. The extra row skips the
  // one in which the rounded bottom edge of the visible line may fall.
  EXPECT_EQ(darkPixels(*image, 0, static_cast<int>(bottom * 2) + 1, 300, 240), 0);
}

TEST_F(TextLayoutTest, ColoursOfRunsAreKept) {
  TextAttributes red = regular(30);
  red.foregroundColor = Color::rgb(255, 0, 0);
  TextAttributes blue = regular(30);
  blue.foregroundColor = Color::rgb(0, 0, 255);
  AttributedString text("\xE2\x96\x88", red);  // a full block: solid ink
  text.append(AttributedString("\xE2\x96\x88", blue));
  TextLayout layout(text);
  auto image = render(layout, Size{100, 60});
  // The block character takes three bytes in UTF-8 but one unit in UTF-16, so the second run
  // starts at 1, not at 3.
  Rect first = layout.boundingRect(TextRange{0, 1}).offsetBy(10, 10);
  Rect second = layout.boundingRect(TextRange{1, 1}).offsetBy(10, 10);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, first.midX(), first.midY()), Color::rgb(255, 0, 0)));
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, second.midX(), second.midY()), Color::rgb(0, 0, 255)));
}

TEST_F(TextLayoutTest, PatternColourFillsTheGlyphsWithTheImage) {
  // A vertical two-colour gradient image as text colour, the way a gradient label draws.
  Size size{100, 60};
  // The gradient has the size and scale of the canvas the text is later drawn on, and runs
  // straight down from red at 0 to blue at 60.
  ImageContext gradientCanvas(size, 2);
  gradientCanvas.context().drawLinearGradient(
      LinearGradient{GradientStops{{Color::rgb(255, 0, 0), Color::rgb(0, 0, 255)}, {}},
                     Point{50, 0},
                     Point{50, 60},
                     {}});
  TextAttributes patterned = regular(40);
  patterned.foregroundColor = PatternColor{gradientCanvas.makeImage()};
  TextLayout layout(AttributedString("\xE2\x96\x88", patterned));
  auto image = render(layout, size);
  Rect box = layout.boundingRect(TextRange{0, 1}).offsetBy(10, 10);
  // The samples lie 12 points inside the box at either end, away from the glyph's edges but far
  // enough apart for the colour to change between them.
  Color top = pixelAtPoint(*image, box.midX(), box.minY() + 12);
  Color bottom = pixelAtPoint(*image, box.midX(), box.maxY() - 12);
  EXPECT_GT(top.red, top.blue);        // nearer the top: more of the first colour
  EXPECT_GT(bottom.blue, bottom.red);  // nearer the bottom: more of the last
  EXPECT_LT(top.green, 0.1);           // glyphs are painted, not left white or black
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 2, 2), Color::white()));  // outside the glyphs
}

TEST_F(TextLayoutTest, ShadowIsDrawnAtItsOffset) {
  TextAttributes shadowed = regular(30);
  shadowed.foregroundColor = Color::white();
  struct Row {
    double blur;
    double greenNearTheEdge;  // at least this much green just inside the shadow's edge
    bool haloBeyond;          // some green two points past the sharp edge
  } rows[] = {
      {0, 0.9, false},  // sharp: solid up to its edge, nothing past it
      {8, 0.2, true},   // blurred: spreads past the edge, fainter inside it
  };
  for (const Row& row : rows) {
    // The canvas is black and the glyph white, so green without red can only come from the shadow.
    // Each row replaces the previous shadow on the same attributes.
    shadowed.shadow = Shadow{Color::rgb(0, 255, 0), Size{6, 6}, row.blur};
    TextLayout layout(AttributedString("\xE2\x96\x88", shadowed));
    auto image = render(layout, Size{100, 80}, Color::black());
    Rect box = layout.boundingRect(TextRange{0, 1}).offsetBy(10, 10);
    // The glyph itself stays white; the shadow lies 6 points right of and below it.
    EXPECT_TRUE(colorNear(pixelAtPoint(*image, box.midX(), box.midY()), Color::white()));
    // The shadow reaches 6 points past the glyph's right edge, so 2 points past it is still within
    // the shadow, and the sample at 8 points is 2 beyond its sharp edge.
    Color edge = pixelAtPoint(*image, box.maxX() + 2, box.midY() + 3);
    EXPECT_GT(edge.green, row.greenNearTheEdge) << row.blur;
    EXPECT_LT(edge.red, 0.1) << row.blur;
    Color beyond = pixelAtPoint(*image, box.maxX() + 8, box.midY() + 6);
    EXPECT_EQ(beyond.green > 0.02, row.haloBeyond) << row.blur;
  }
}

TEST_F(TextLayoutTest, UnderlineDrawsBelowTheBaseline) {
  TextAttributes underlined = regular(20);
  underlined.underlineStyle = UnderlineStyle::single;
  // The letter n has no descender, so plain text leaves the rows under the baseline empty and any
  // ink found there in the other image belongs to the underline.
  TextLayout plain(AttributedString("nnnn", regular(20)));
  TextLayout lined(AttributedString("nnnn", underlined));
  auto plainImage = render(plain, Size{100, 50});
  auto linedImage = render(lined, Size{100, 50});
  Rect box = plain.usedRect().offsetBy(10, 10);
  Font font = catalog.font("SFProDisplay-Regular", 20);
  // The baseline is one ascender below the top of the line. Counting starts a row further down,
  // because the feet of the letters can touch the baseline row itself.
  int baselineRow = static_cast<int>((box.minY() + font.ascender()) * 2);
  int below = static_cast<int>(box.maxY() * 2);
  int x0 = static_cast<int>(box.minX() * 2), x1 = static_cast<int>(box.maxX() * 2);
  EXPECT_EQ(darkPixels(*plainImage, x0, baselineRow + 1, x1, below), 0);
  EXPECT_GT(darkPixels(*linedImage, x0, baselineRow + 1, x1, below), 20);
}

TEST_F(TextLayoutTest, ContextAlphaFadesText) {
  TextLayout layout(AttributedString("\xE2\x96\x88", regular(30)));
  // Nothing is filled behind the text here, so the alpha read back is that of the ink alone:
  // opaque black at 0.5 stays near 0.5. On an opaque background it would read 1.
  ImageContext canvas(Size{60, 60}, 1);
  canvas.context().setAlpha(0.5);
  layout.draw(canvas.context(), Point{10, 10});
  Rect box = layout.boundingRect(TextRange{0, 1}).offsetBy(10, 10);
  Color ink = pixelAtPoint(*canvas.makeImage(), box.midX(), box.midY());
  EXPECT_NEAR(ink.alpha, 0.5, 0.02);
}

// Left and right are the screen's in every script: a text that begins with an Arabic letter
// keeps its label's alignment (Pango's own automatic direction would mirror it), while a
// natural alignment follows the text's direction.
TEST_F(TextLayoutTest, LeftAndRightAlignmentHoldForRightToLeftAndLatinTexts) {
  constexpr double kWidth = 200;
  struct Row {
    const char* text;
    TextAlignment alignment;
    bool endsAtRight;  // else starts at the left edge
  } rows[] = {
      {"\u0663\u062F\u0662\u0660\u062B", TextAlignment::right, true},  // an Arabic duration
      {"\u0665\u0662 \u0643\u0645/\u0633", TextAlignment::right, true},
      {"\u0627\u0644\u0631\u062D\u0644\u0629 2", TextAlignment::right, true},
      {"3m 20s", TextAlignment::right, true},
      {"52 km/h", TextAlignment::right, true},
      {"\u0663\u062F\u0662\u0660\u062B", TextAlignment::left, false},
      {"3m 20s", TextAlignment::left, false},
      {"\u0663\u062F\u0662\u0660\u062B", TextAlignment::natural, true},
      {"3m 20s", TextAlignment::natural, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " alignment " +
                 std::to_string(static_cast<int>(row.alignment)));
    TextAttributes attributes = regular();
    ParagraphStyle style;
    style.alignment = row.alignment;
    attributes.paragraphStyle = style;
    TextLayout layout(AttributedString(row.text, attributes));
    layout.setContainerSize(Size{kWidth, 40});
    const Rect used = layout.usedRect();
    ASSERT_GT(used.width(), 10);
    // Text narrower than half the container fits wholly on one side of the middle. The pixel check
    // below relies on this, as it expects one half to have no ink at all.
    ASSERT_LT(used.width(), kWidth / 2);
    if (row.endsAtRight) {
      EXPECT_NEAR(used.maxX(), kWidth, 0.5);
    } else {
      EXPECT_NEAR(used.minX(), 0, 0.5);
    }
    // The glyphs are drawn where the layout says they are.
    auto image = render(layout, Size{kWidth + 20, 60});
    // The middle of the container in canvas pixels: (10 + 100) * 2 = 220, counting the drawing
    // origin.
    const int split = static_cast<int>((10 + kWidth / 2) * 2);
    const int left = darkPixels(*image, 0, 0, split, image->pixelHeight());
    const int right = darkPixels(*image, split, 0, image->pixelWidth(), image->pixelHeight());
    EXPECT_EQ(left == 0, row.endsAtRight) << left << " dark pixels on the left";
    EXPECT_EQ(right == 0, !row.endsAtRight) << right << " dark pixels on the right";
  }
}

// A text far longer than anything a container shows (a name of a hundred thousand characters
// from outside) is laid out only as far as it can show: it looks exactly as a text cut well
// past the container does, and counts as truncated.
TEST_F(TextLayoutTest, ATextFarLongerThanItsContainerLooksAsItsShowablePartDoes) {
  std::string huge;
  // The running number makes the text differ from place to place, so layouts that show different
  // parts would also differ in pixels. It is all ASCII, so bytes and UTF-16 units count the same,
  // and huge.size() can be compared with character indexes below.
  for (int i = 0; huge.size() < 2'000'000; ++i) huge += "Trip " + std::to_string(i) + " ";
  // The cut must stay longer than what the largest container shows; otherwise it would end early
  // and no longer look like the full text.
  const std::string enough = huge.substr(0, 4000);
  struct Row {
    const char* what;
    Size container;
    int lines;
    LineBreakMode mode;
  } rows[] = {
      {"one truncated line", Size{300, kGreatestFiniteMagnitude}, 1,
       LineBreakMode::byTruncatingTail},
      {"three wrapped lines", Size{300, kGreatestFiniteMagnitude}, 3,
       LineBreakMode::byWordWrapping},
      {"a box of wrapped lines", Size{300, 100}, 0, LineBreakMode::byTruncatingTail},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both texts go through the same settings, so any difference between the two layouts comes
    // from the length of the text alone.
    const auto laidOut = [&](const std::string& text) {
      TextLayout layout(AttributedString(text, regular(12)));
      layout.setContainerSize(row.container);
      layout.setMaximumNumberOfLines(row.lines);
      layout.setLineBreakMode(row.mode);
      return layout;
    };
    const TextLayout whole = laidOut(huge);
    const TextLayout cut = laidOut(enough);
    EXPECT_TRUE(whole.isTruncated());
    EXPECT_EQ(whole.lineCount(), cut.lineCount());
    EXPECT_EQ(whole.usedRect(), cut.usedRect());
    const auto a = render(whole, Size{320, 140});
    const auto b = render(cut, Size{320, 140});
    int differing = 0;
    for (int y = 0; y < a->pixelHeight(); ++y) {
      // Each comparison adds 0 or 1, which makes the sum the number of differing pixels.
      for (int x = 0; x < a->pixelWidth(); ++x) differing += a->pixel(x, y) != b->pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
  }
  // Without limits the layout still stops: it measures finitely and hits land inside the text.
  const TextLayout unlimited{AttributedString(huge, regular(12))};
  // No container or line limit was set, so the truncation reported here comes from the layout's
  // own bound on how much text it takes in.
  EXPECT_TRUE(unlimited.isTruncated());
  EXPECT_LT(unlimited.visibleCharacterRange().length, huge.size());
  EXPECT_LE(unlimited.characterIndex(Point{1e5, 5}).index, huge.size());
}

}  // namespace
}  // namespace platform
