/*
 * Drives the text field and the text view through typing, layout, drawing and link taps. The field
 * tests follow an edit from first responder through the delegate's length check to the stored
 * text, then look at what is shown for it: the line scrolled or shortened, the caret, the colours.
 * takeUserEdit collects what the user did, hands it on once, and has nothing to give if code sets
 * the text again afterwards. The link test builds its own layout to find the link, then taps and
 * samples pixels there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/text_field.hpp"
#include "platform/ui/text_view.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// Allows at most `limit` UTF-16 units and records the events.
class Limit : public TextFieldDelegate {
 public:
  bool shouldChangeCharacters(TextField& field, TextRange range,
                              const std::string& replacement) override {
    // The new length is the old one minus what is replaced plus what is inserted, all in UTF-16
    // units: for "cd" typed after "ab😀" that is 4 - 0 + 2 = 6, over the limit of 5. `range` must
    // lie within the text, or the unsigned subtraction wraps.
    const std::size_t now = utf16FromUtf8(field.text()).size();
    return now - range.length + utf16FromUtf8(replacement).size() <= limit;
  }
  bool shouldReturn(TextField& field) override {
    field.resignFirstResponder();
    return true;
  }
  void didEndEditing(TextField&) override { ++ended; }
  std::size_t limit = 5;
  int ended = 0;
};

TEST(TextFieldTest, TypingGoesThroughTheDelegate) {
  testing::TaskEnvironment env;
  auto window = Window::create(Rect::make(0, 0, 300, 300));
  auto field = std::make_shared<TextField>(Rect::make(10, 10, 200, 30));
  auto other = std::make_shared<TextField>(Rect::make(10, 60, 200, 30));
  window->addSubview(field);
  window->addSubview(other);
  auto limit = std::make_shared<Limit>();
  field->setDelegate(limit);
  int changes = 0;
  field->addAction([&](Control&) { ++changes; }, ControlEvent::editingChanged);

  EXPECT_FALSE(field->insertText("x"));  // not editing yet
  window->tap(Point{50, 25});            // a tap starts editing
  ASSERT_TRUE(field->isEditing());
  EXPECT_TRUE(field->insertText("ab😀"));  // 4 UTF-16 units
  EXPECT_FALSE(field->insertText("cd"));  // would make 6
  EXPECT_TRUE(field->deleteBackward());   // the whole emoji goes
  EXPECT_EQ(field->text(), "ab");
  // One for the accepted insertion and one for the deletion; the refused insertions send no
  // editingChanged.
  EXPECT_EQ(changes, 2);

  // Editing another field ends this one's edit.
  ASSERT_TRUE(other->becomeFirstResponder());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(limit->ended, 1);

  field->setSecureTextEntry(true);
  EXPECT_EQ(field->displayedText(), "\u2022\u2022");
  // Secure entry is still on, yet the placeholder is expected in plain letters: only entered text
  // is masked.
  field->setText("");
  field->setPlaceholder("Name");
  EXPECT_EQ(field->displayedText(), "Name");
}

// A name as long as a trip's may be, in one word and in words.
constexpr const char* kFiftyWs = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
// The spaces offer places to wrap, which the unbroken word above does not; the test below asserts
// that both are 50 characters long.
constexpr const char* kSentence = "Sunday drive over the pass to grandma, part two ok";

TEST(TextFieldTest, ATextStaysOnOneLineScrolledToTheCaretWhileEditingAndCutWithAnEllipsisAfter) {
  testing::TaskEnvironment env;
  struct Row {
    const char* text;
    TextAlignment alignment;
    bool editing;
    bool fits;
  };
  // The long texts overflow the field and "Alps" fits. Each kind comes with editing on and off,
  // since that decides between scrolling and an ellipsis.
  const Row rows[] = {
      {kFiftyWs, TextAlignment::natural, false, false},
      {kFiftyWs, TextAlignment::natural, true, false},
      {kSentence, TextAlignment::center, false, false},
      {kSentence, TextAlignment::center, true, false},
      {"Alps", TextAlignment::center, false, true},
      {"Alps", TextAlignment::natural, true, true},
  };
  ASSERT_EQ(std::string(kFiftyWs).size(), 50u);
  ASSERT_EQ(std::string(kSentence).size(), 50u);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + (row.editing ? ", editing" : ""));
    auto window = Window::create(Rect::make(0, 0, 300, 100));
    auto field = std::make_shared<TextField>(Rect::make(20, 20, 200, 30));
    window->addSubview(field);
    field->setTextAlignment(row.alignment);
    field->setText(row.text);
    if (row.editing) {
      ASSERT_TRUE(field->becomeFirstResponder());
    }
    // The part of the field that text may occupy: 7 points off each side, so x 7..193 of 200.
    const Rect area = field->bounds().insetBy(7, 0);

    // Boxes from the layout are in its own coordinates; adding line.origin.x turns them into field
    // coordinates, which can be compared with `area`.
    const TextField::ShownLine line = field->shownLine();
    EXPECT_EQ(line.layout.lineCount(), 1) << "one line, never wrapped";
    const std::size_t length = line.layout.text().length();
    const Rect first = line.layout.boundingRect(TextRange{0, 1}).offsetBy(line.origin.x, 0);
    const Rect last = line.layout.boundingRect(TextRange{length - 1, 1}).offsetBy(line.origin.x, 0);
    if (row.fits) {
      EXPECT_FALSE(line.layout.isTruncated());
      EXPECT_GE(first.minX(), area.minX() - 0.5);
      EXPECT_LE(last.maxX(), area.maxX() + 0.5);
    } else if (row.editing) {
      // Scrolled: what was typed last is in view, beside the caret; the beginning is not.
      EXPECT_LT(first.minX(), area.minX());
      EXPECT_GE(last.minX(), area.minX());
      EXPECT_LE(last.maxX(), area.maxX());
    } else {
      EXPECT_TRUE(line.layout.isTruncated()) << "ends with an ellipsis";
      EXPECT_GE(line.origin.x + line.layout.usedRect().minX(), area.minX() - 0.5);
      EXPECT_LE(line.origin.x + line.layout.usedRect().maxX(), area.maxX() + 0.5);
    }
    const auto caret = field->caretRect();
    // The caret must be there exactly when the field is editing, so a caret left in an idle field
    // fails as well.
    ASSERT_EQ(caret.has_value(), row.editing);
    if (caret) {
      EXPECT_GE(caret->minX(), area.minX());
      EXPECT_LE(caret->maxX(), area.maxX());
      EXPECT_NEAR(caret->minX(), last.maxX(), 1) << "right after the last character";
    }
  }
}

TEST(TextFieldTest, TheTextAndTheCaretAreDrawnInTheTextColorOfTheAppearance) {
  testing::TaskEnvironment env;
  auto window = Window::create(Rect::make(0, 0, 300, 100));
  auto field = std::make_shared<TextField>(Rect::make(0, 0, 200, 40));
  window->addSubview(field);
  field->setBackgroundColor(DynamicColor{Color::white(), Color::black()});
  // Both colours differ between light and dark, so a field that kept the earlier style would show
  // the wrong ink in the second round.
  field->setTextColor(DynamicColor{Color{1, 0, 0, 1}, Color{0, 0, 1, 1}});
  field->setText(kFiftyWs);
  // caretRect has a value only while editing, so dereferencing it below depends on this step.
  ASSERT_TRUE(field->becomeFirstResponder());
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    window->setOverrideUserInterfaceStyle(dark ? UserInterfaceStyle::dark
                                               : UserInterfaceStyle::light);
    const Color ink = dark ? Color{0, 0, 1, 1} : Color{1, 0, 0, 1};
    EXPECT_EQ(field->textColor(), ink);
    // Rendered at 2 pixels per point: the 200 by 40 field gives 400 by 80 pixels, and the caret's
    // coordinates are doubled to find its pixel.
    auto image = Renderer::render(*field, 2);
    const Rect caret = *field->caretRect();
    const Color atCaret =
        image->pixel(static_cast<int>(caret.midX() * 2), static_cast<int>(caret.midY() * 2));
    EXPECT_EQ(atCaret, ink) << "the caret";
    // Only the one line is drawn: nothing in the text colour above or below it.
    for (int y : {2, 77}) {
      // Pixel rows 2 and 77 of 80 lie close to the top and bottom edges, where a wrapped second
      // line would leave ink.
      for (int x = 0; x < 400; ++x) EXPECT_NE(image->pixel(x, y), ink) << x << "," << y;
    }
  }
}

TEST(TextFieldTest, AUserEditIsHandedOnOnceAndOnlyOnceEditingBegan) {
  testing::TaskEnvironment env;
  struct Row {
    const char* way;
    std::function<void(TextField&)> act;
    std::optional<std::string> handed;
  };
  // nullopt means there is nothing to hand on, which is not the same as a text the user emptied.
  // Beginning to edit is enough to count, even with the text unchanged. A later setText cancels
  // what was typed, while resigning keeps it.
  const Row rows[] = {
      {"filled from code only", [](TextField&) {}, std::nullopt},
      {"begun and left as it was", [](TextField& f) { f.becomeFirstResponder(); }, "Alps"},
      {"typed in",
       [](TextField& f) {
         f.becomeFirstResponder();
         f.insertText(" trip");
       },
       "Alps trip"},
      {"emptied with the clear button", [](TextField& f) { f.clear(); }, ""},
      {"typed in, then filled again from code",
       [](TextField& f) {
         f.becomeFirstResponder();
         f.insertText(" trip");
         f.setText("Lake loop");
       },
       std::nullopt},
      {"typed in and ended",
       [](TextField& f) {
         f.becomeFirstResponder();
         f.deleteBackward();
         f.resignFirstResponder();
       },
       "Alp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    // A fresh field for each row, since an edit or its collection would carry over into the next
    // case.
    auto field = std::make_shared<TextField>(Rect::make(0, 0, 200, 30));
    field->setText("Alps");
    row.act(*field);
    EXPECT_EQ(field->takeUserEdit(), row.handed);
    EXPECT_EQ(field->takeUserEdit(), std::nullopt) << "handed on once";
  }
}

class Recorder : public TextViewDelegate {
 public:
  bool shouldInteractWithURL(TextView&, const std::string& url, TextRange) override {
    asked.push_back(url);
    return allow;
  }
  bool allow = true;
  std::vector<std::string> asked;
};

TEST(TextViewTest, ATapOnALinkOpensItsURL) {
  testing::TaskEnvironment env;
  NotificationCenter center;
  auto app = Application::create(DeviceProfile::phone(), center);
  auto view = std::make_shared<TextView>(Rect::make(0, 0, 300, 100));
  TextAttributes plain;
  plain.font = Font::fallback(20);
  AttributedString text("Read the terms now", plain);
  TextAttributes link;
  link.link = "https://example.org/terms";
  // "Read the " takes 9 characters, so the range of 5 from there covers "terms".
  text.addAttributes(link, TextRange{9, 5});
  view->setAttributedText(text);
  TextAttributes look;
  look.foregroundColor = Paint{Color{1, 0, 0, 1}};
  look.underlineStyle = UnderlineStyle::single;
  view->setLinkTextAttributes(look);
  auto recorder = std::make_shared<Recorder>();
  view->setDelegate(recorder);

  ASSERT_EQ(view->links().size(), 1u);
  // Lays the same text out again at the view's width of 300 with no practical limit on height,
  // which gives the link's box. The box is measured from the text, so the view's top inset is
  // added below to get a point to tap.
  const Rect where = [&] {
    TextLayout layout(view->displayText());
    layout.setContainerSize(Size{300, kGreatestFiniteMagnitude});
    return layout.boundingRect(TextRange{9, 5});
  }();
  const Point onLink{where.midX(), where.midY() + view->textContainerInset().top};
  EXPECT_FALSE(view->tap(Point{2, 2 + view->textContainerInset().top}));  // on "Read"
  recorder->allow = false;
  EXPECT_FALSE(view->tap(onLink));
  recorder->allow = true;
  EXPECT_TRUE(view->tap(onLink));
  EXPECT_EQ(app->openedURLs(), (std::vector<std::string>{"https://example.org/terms"}));
  // Both taps on the link were asked about, the refused one too; the tap on "Read" did not reach
  // the delegate.
  EXPECT_EQ(recorder->asked.size(), 2u);

  // The link is drawn in the link colour: red pixels where the link is, none elsewhere.
  view->setBackgroundColor(Color::white());
  auto image = Renderer::render(*view, 1);
  int red = 0;
  // Scans one pixel row through the middle of the link. Letters cover only part of it and their
  // edges blend with the white behind, hence the loose colour bounds and a count above 0.
  for (int x = static_cast<int>(where.minX()); x < static_cast<int>(where.maxX()); ++x) {
    const Color c = image->pixel(x, static_cast<int>(onLink.y));
    if (c.red > 0.7 && c.green < 0.3) ++red;
  }
  EXPECT_GT(red, 0);
  // The link's look must not spread: the first character, outside the link, stays black.
  EXPECT_EQ(view->displayText().attributes(0).foregroundColor, Paint{Color::black()});
}

}  // namespace
}  // namespace platform
