#include "platform/ui/label.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/stack_view.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

class LabelTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
};

// Counts pixels whose red channel is well above green and blue: drawn red text.
int redPixels(const Image& image, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Color c = image.pixel(x, y);
      if (c.alpha > 0.5 && c.red > 0.5 && c.green < 0.4 && c.blue < 0.4) ++count;
    }
  }
  return count;
}

TEST_F(LabelTest, TextIsDrawnInItsColourCentredVertically) {
  auto label = std::make_shared<Label>(Rect::make(0, 0, 200, 60));
  label->setBackgroundColor(Color::white());
  label->setText("Speed 88");
  label->setTextColor(Color{1, 0, 0, 1});
  label->setFont(Font::fallback(20));
  auto image = Renderer::render(*label, 2);
  ASSERT_TRUE(image);
  EXPECT_GT(redPixels(*image, 0, 0, 400, 120), 100);  // the glyphs are there
  EXPECT_EQ(redPixels(*image, 0, 0, 400, 20), 0);     // nothing in the top strip: centred
  EXPECT_EQ(redPixels(*image, 0, 100, 400, 120), 0);  // nor the bottom strip
  const Rect r = label->textRect(label->bounds(), 1);
  EXPECT_NEAR(r.midY(), 30, 1);

  // No text: nothing drawn.
  label->setText("");
  auto empty = Renderer::render(*label, 2);
  EXPECT_EQ(redPixels(*empty, 0, 0, 400, 120), 0);
}

// A value text of large digits and small unit letters ("2Std41Min00Sek") too wide for its label
// shrinks until all of it shows: at no width does the last letter give way to an ellipsis, and the
// text still fills the width nearly whole.
TEST_F(LabelTest, ATextTooWideShrinksWholeAtEveryWidth) {
  AttributedString text;
  for (const auto& [piece, size] :
       {std::pair{"2", 20.37}, std::pair{"Std", 9.65}, std::pair{"41", 20.37},
        std::pair{"Min", 9.65}, std::pair{"00", 20.37}, std::pair{"Sek", 9.65}}) {
    TextAttributes attributes;
    attributes.font = Font::fallback(size);
    text.append(AttributedString(piece, attributes));
  }
  Label label;
  label.setAdjustsFontSizeToFitWidth(true);
  label.setAttributedText(text);
  const double natural = measureText(label.displayText()).width;
  for (double width = 60; width < natural; width += 1.13) {
    TextLayout layout(label.fittedText(width));
    layout.setContainerSize(Size{width, 28.5});
    layout.setMaximumNumberOfLines(1);
    layout.setLineBreakMode(LineBreakMode::byTruncatingTail);
    EXPECT_FALSE(layout.isTruncated()) << "cut at a width of " << width;
    EXPECT_GT(layout.size().width, 0.97 * width) << "shrunk too far at a width of " << width;
  }
}

TEST_F(LabelTest, APatternColourPaintsTheGlyphs) {
  ImageContext tile(Size{4, 4}, 1);
  tile.context().fillRect(Rect::make(0, 0, 4, 4), Color{1, 0, 0, 1});
  auto label = std::make_shared<Label>(Rect::make(0, 0, 200, 60));
  label->setFont(Font::fallback(30));
  label->setText("88");
  label->setTextColor(PatternColor{tile.makeImage()});
  auto image = Renderer::render(*label, 1);
  ASSERT_TRUE(image);
  EXPECT_GT(redPixels(*image, 0, 0, 200, 60), 50);
}

TEST_F(LabelTest, AlignmentMovesTheText) {
  auto label = std::make_shared<Label>(Rect::make(0, 0, 300, 40));
  label->setText("i");
  label->setTextColor(Color{1, 0, 0, 1});
  label->setTextAlignment(TextAlignment::right);
  auto image = Renderer::render(*label, 1);
  EXPECT_EQ(redPixels(*image, 0, 0, 150, 40), 0);
  EXPECT_GT(redPixels(*image, 150, 0, 300, 40), 0);
}

TEST_F(LabelTest, AColourPerAppearanceFollowsTheLabelsAppearance) {
  auto window = Window::create(Rect::make(0, 0, 200, 100));
  auto label = std::make_shared<Label>();
  window->addSubview(label);
  label->setTextColor(DynamicColor{Color::black(), Color::white()});
  EXPECT_EQ(label->textColor(), Paint{Color::black()});
  TraitCollection dark = window->windowTraits();
  dark.userInterfaceStyle = UserInterfaceStyle::dark;
  window->setWindowTraits(dark);
  EXPECT_EQ(label->textColor(), Paint{Color::white()});
  label->setTextColor(Paint{Color::gray(0.5)});  // a plain colour ends the following
  TraitCollection light = dark;
  light.userInterfaceStyle = UserInterfaceStyle::light;
  window->setWindowTraits(light);
  EXPECT_EQ(label->textColor(), Paint{Color::gray(0.5)});
}

TEST_F(LabelTest, TextAndAttributedTextStayInStep) {
  Label label;
  label.setText("plain");
  EXPECT_EQ(label.attributedText().string(), "plain");
  TextAttributes bold;
  bold.font = Font::fallback(30);
  label.setAttributedText(AttributedString("rich", bold));
  EXPECT_EQ(label.text(), "rich");
  // The run keeps its own font; the colour is filled in from the label.
  const AttributedString shown = label.displayText();
  EXPECT_EQ(shown.attributes(0).font->pointSize(), 30);
  EXPECT_TRUE(shown.attributes(0).foregroundColor.has_value());
  EXPECT_FALSE(label.isUserInteractionEnabled());
}

TEST_F(LabelTest, LinesLimitTheSize) {
  Label label;
  label.setFont(Font::fallback(17));
  label.setText("one two three four five six seven eight nine ten eleven twelve");
  label.setNumberOfLines(1);
  const Size oneLine = label.sizeThatFits(Size{100, 1000});
  label.setNumberOfLines(0);
  const Size wrapped = label.sizeThatFits(Size{100, 1000});
  EXPECT_GT(oneLine.width, 100);  // one line does not wrap
  EXPECT_LE(wrapped.width, 100);  // wrapping keeps to the width
  EXPECT_GT(wrapped.height, 3 * oneLine.height);
  label.setNumberOfLines(2);
  EXPECT_NEAR(label.sizeThatFits(Size{100, 1000}).height, 2 * oneLine.height, 2);
}

TEST_F(LabelTest, TextIsMeasuredOncePerTextFontAndWidth) {
  struct Step {
    const char* what;
    std::function<void(Label&)> change;
    std::size_t newMeasurements;
  };
  const Step steps[] = {
      {"the same text again", [](Label& l) { l.setText("12.4 km"); }, 0},
      {"the same text, attributed",
       [](Label& l) { l.setAttributedText(AttributedString("12.4 km")); }, 0},
      {"the same string in another font",
       [](Label& l) {
         TextAttributes big;
         big.font = Font::fallback(40);
         l.setAttributedText(AttributedString("12.4 km", big));
       },
       1},
      {"that attributed text once more",
       [](Label& l) {
         TextAttributes big;
         big.font = Font::fallback(40);
         l.setAttributedText(AttributedString("12.4 km", big));
       },
       0},
      {"a new value", [](Label& l) { l.setText("12.5 km"); }, 1},
      {"a value shown a moment ago", [](Label& l) { l.setText("12.4 km"); }, 0},
      {"the same font", [](Label& l) { l.setFont(Font::fallback(17)); }, 0},
      {"another font", [](Label& l) { l.setFont(Font::fallback(30)); }, 1},
      // Wrapped text depends on the width: the intrinsic size and the fitting one differ.
      {"another line limit", [](Label& l) { l.setNumberOfLines(2); }, 2},
  };
  auto label = std::make_shared<Label>(Rect::make(0, 0, 200, 40));
  label->setFont(Font::fallback(17));
  label->setText("12.4 km");
  label->intrinsicContentSize();
  for (const auto& step : steps) {
    const std::size_t before = label->textMeasurements();
    step.change(*label);
    // A layout pass and a stack view ask again and again.
    const Size size = label->intrinsicContentSize();
    EXPECT_EQ(label->intrinsicContentSize(), size) << step.what;
    label->sizeThatFits(Size{200, 40});
    EXPECT_EQ(label->textMeasurements() - before, step.newMeasurements) << step.what;
  }
}

// The layout drawn is kept while only the label's place changes, and made again for anything
// that changes what is drawn or where the text wraps.
TEST_F(LabelTest, ALabelThatOnlyMovesKeepsItsLayout) {
  struct Step {
    const char* what;
    std::function<void(Label&)> change;
    std::size_t newLayouts;
  };
  const Step steps[] = {
      {"drawn again as it was", [](Label&) {}, 0},
      {"moved", [](Label& l) { l.setFrame(Rect::make(30, 70, 200, 40)); }, 0},
      {"the same frame set again", [](Label& l) { l.setFrame(Rect::make(30, 70, 200, 40)); }, 0},
      {"the same text again", [](Label& l) { l.setText("Alpine pass"); }, 0},
      {"narrower", [](Label& l) { l.setFrame(Rect::make(30, 70, 120, 40)); }, 1},
      {"a new text", [](Label& l) { l.setText("Lake road"); }, 1},
      {"another colour",
       [](Label& l) {
         l.setTextColor(Color{0, 0, 1, 1});
       },
       1},
      {"another font", [](Label& l) { l.setFont(Font::fallback(30)); }, 1},
      {"another alignment", [](Label& l) { l.setTextAlignment(TextAlignment::right); }, 1},
      {"disabled", [](Label& l) { l.setEnabled(false); }, 1},
      {"two lines", [](Label& l) { l.setNumberOfLines(2); }, 1},
  };
  auto label = std::make_shared<Label>(Rect::make(0, 0, 200, 40));
  label->setFont(Font::fallback(17));
  label->setText("Alpine pass");
  Renderer::render(*label, 2);
  for (const auto& step : steps) {
    const std::size_t before = label->textLayouts();
    step.change(*label);
    // A render asks for the text's place and then draws it: one layout serves both.
    auto image = Renderer::render(*label, 2);
    ASSERT_TRUE(image) << step.what;
    EXPECT_EQ(label->textLayouts() - before, step.newLayouts) << step.what;
  }
}

TEST_F(LabelTest, ANewTextOfTheSameSizeLeavesTheLayoutAlone) {
  auto window = Window::create(Rect::make(0, 0, 320, 480));
  auto stack = std::make_shared<StackView>(Rect::make(0, 0, 320, 40));
  stack->setAxis(LayoutAxis::horizontal);
  auto value = std::make_shared<Label>();
  value->setFont(Font::fallback(17));
  value->setText("1");
  stack->addArrangedSubview(value);
  stack->addArrangedSubview(View::create());
  window->addSubview(stack);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  const double width = value->frame().width();

  value->setText("2");  // one digit for another: the same width
  EXPECT_FALSE(stack->needsLayout());
  EXPECT_TRUE(value->needsDisplay());

  value->setText("1 111 111");
  EXPECT_TRUE(stack->needsLayout());
  env.runUntilIdle();
  EXPECT_GT(value->frame().width(), width);  // a longer text still widens the label

  // A label in a frame of its own, whose size nobody asks: a longer text only draws again.
  auto clock = std::make_shared<Label>(Rect::make(0, 100, 120, 30));
  auto panel = View::create(Rect::make(0, 0, 320, 200));
  panel->addSubview(clock);
  window->addSubview(panel);
  clock->setText("0:00:01");
  env.runUntilIdle();
  clock->setText("10:00:01");
  EXPECT_FALSE(clock->needsLayout());
  EXPECT_TRUE(clock->needsDisplay());
}

}  // namespace
}  // namespace platform
