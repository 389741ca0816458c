#include <gtest/gtest.h>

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
  EXPECT_EQ(changes, 2);

  // Editing another field ends this one's edit.
  ASSERT_TRUE(other->becomeFirstResponder());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(limit->ended, 1);

  field->setSecureTextEntry(true);
  EXPECT_EQ(field->displayedText(), "\u2022\u2022");
  field->setText("");
  field->setPlaceholder("Name");
  EXPECT_EQ(field->displayedText(), "Name");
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
  text.addAttributes(link, TextRange{9, 5});
  view->setAttributedText(text);
  TextAttributes look;
  look.foregroundColor = Paint{Color{1, 0, 0, 1}};
  look.underlineStyle = UnderlineStyle::single;
  view->setLinkTextAttributes(look);
  auto recorder = std::make_shared<Recorder>();
  view->setDelegate(recorder);

  ASSERT_EQ(view->links().size(), 1u);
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
  EXPECT_EQ(recorder->asked.size(), 2u);

  // The link is drawn in the link colour: red pixels where the link is, none elsewhere.
  view->setBackgroundColor(Color::white());
  auto image = Renderer::render(*view, 1);
  int red = 0;
  for (int x = static_cast<int>(where.minX()); x < static_cast<int>(where.maxX()); ++x) {
    const Color c = image->pixel(x, static_cast<int>(onLink.y));
    if (c.red > 0.7 && c.green < 0.3) ++red;
  }
  EXPECT_GT(red, 0);
  EXPECT_EQ(view->displayText().attributes(0).foregroundColor, Paint{Color::black()});
}

}  // namespace
}  // namespace platform
