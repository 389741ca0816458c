/*
 * Exercises a label that finds mentions, hashtags, web addresses and custom patterns in its text,
 * colours them and reports taps on them. The parser tests call ActivePatternParser directly and
 * compare texts and ranges. The label tests put the label in a window: setting the text parses and
 * colours it, a touch selects an element and changes its colour, and a tap goes to the handler for
 * that type or else to the delegate. Deselection after a tap is delayed, so those tests move the
 * clock of TaskEnvironment forward by hand.
 */
#include "app/kit/active_label.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::TextRange;

// A flat, comparable form of a parsed entry. The range covers the marker and a space matched in
// front of it, while the text holds the bare name: "hi @bob!" gives {2, 5, "bob"}.
struct Found {
  std::size_t location;
  std::size_t length;
  std::string text;
  bool operator==(const Found&) const = default;
};

std::vector<Found> found(const std::vector<ActiveElementEntry>& entries) {
  std::vector<Found> out;
  for (const auto& e : entries) out.push_back({e.range.location, e.range.length, e.element.text});
  return out;
}

// Custom types and marker types go through different parser functions. Web addresses have a third
// one, urlElements, which also rewrites the text and is tested separately.
std::vector<ActiveElementEntry> parse(const ActiveType& type, const std::string& text) {
  // Ranges count UTF-16 units and not bytes: "@Zoë" is five bytes in UTF-8 but has length 4 in the
  // table below.
  const std::u16string u = platform::utf16FromUtf8(text);
  const TextRange all{0, u.size()};
  if (type.kind() == ActiveType::Kind::custom) {
    return ActivePatternParser::patternElements(type, u, all, 1, nullptr);
  }
  return ActivePatternParser::markerElements(type, u, all, nullptr);
}

// The parser's cache asserts the main thread, so each test owns one.
class ActivePatternParserTest : public ::testing::Test {
 protected:
  platform::testing::TaskEnvironment env;
};

TEST_F(ActivePatternParserTest, BuiltInPatternsAreStoredExactly) {
  EXPECT_EQ(ActiveType::mention().pattern().size(), 27u);
  EXPECT_EQ(ActiveType::hashtag().pattern().size(), 23u);
  EXPECT_EQ(ActiveType::url().pattern().size(), 126u);  // bytes: U+263A takes three
  EXPECT_EQ(ActiveType::custom("a"), ActiveType::custom("a"));
  EXPECT_FALSE(ActiveType::custom("a") == ActiveType::custom("b"));
  // A custom type hashes by its pattern, in keeping with the equality above, so equal types find
  // the same entry in a hashed container.
  EXPECT_EQ(ActiveTypeHash{}(ActiveType::custom("abc")), std::hash<std::string>{}("abc"));
}

TEST_F(ActivePatternParserTest, MentionsAndHashtags) {
  struct Row {
    const char* what;
    ActiveType type;
    std::string text;
    std::vector<Found> expected;
  };
  const std::vector<Row> rows = {
      {"three characters at the start give a two-letter mention",
       ActiveType::mention(),
       "@ab",
       {{0, 3, "ab"}}},
      {"an at sign and one letter give nothing", ActiveType::mention(), "@a", {}},
      {"a space in front joins the range, not the name",
       ActiveType::mention(),
       "hi @bob!",
       {{2, 5, "bob"}}},
      {"a full stop may stand before a mention", ActiveType::mention(), "x.@ann", {{1, 5, "ann"}}},
      {"a letter before the at sign is an address, not a mention",
       ActiveType::mention(),
       "me@home",
       {}},
      {"names take letters of any script",
       ActiveType::mention(),
       "@Zoë and @Łukasz",
       {{0, 4, "Zoë"}, {8, 8, "Łukasz"}}},
      {"a hashtag at the start", ActiveType::hashtag(), "#tag", {{0, 4, "tag"}}},
      {"a hashtag after a space", ActiveType::hashtag(), "go #fast now", {{2, 6, "fast"}}},
      {"a full stop may not stand before a hashtag", ActiveType::hashtag(), "x.#tag", {}},
      {"a lone number sign is nothing", ActiveType::hashtag(), "a # b", {}},
      {"a custom pattern, trimmed of the space it took",
       ActiveType::custom(R"(\sopen me\b)"),
       "Please open me.",
       {{6, 8, "open me"}}},
      {"custom patterns match without regard to case",
       ActiveType::custom(R"(\sopen me\b)"),
       "Then OPEN ME",
       {{4, 8, "OPEN ME"}}},
      {"a pattern that does not compile finds nothing",
       ActiveType::custom("(unclosed"),
       "(unclosed",
       {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(found(parse(row.type, row.text)), row.expected) << row.what;
  }
}

TEST_F(ActivePatternParserTest, MentionFilterKeepsOnlyAcceptedNames) {
  const std::u16string text = u"@ann @bob";
  // The filter receives the name without its marker, hence "bob" and not "@bob". The range {4, 5}
  // still takes in the space at 4.
  const auto entries =
      ActivePatternParser::markerElements(ActiveType::mention(), text, {0, text.size()},
                                          [](const std::string& name) { return name == "bob"; });
  EXPECT_EQ(found(entries), (std::vector<Found>{{4, 5, "bob"}}));
}

TEST_F(ActivePatternParserTest, WebAddressesAreShortenedEverywhereButKeepTheirFullText) {
  const std::string address = "https://www.example.com/a";  // 25 characters
  ASSERT_EQ(address.size(), 25u);
  const std::u16string text = platform::utf16FromUtf8("see " + address + " and " + address);
  // A limit of 10 keeps ten characters and adds three dots, so each address shrinks from 25 to 13
  // units. Ranges refer to the returned text and not to the one passed in.
  auto [entries, shown] = ActivePatternParser::urlElements(text, {0, text.size()}, 10);
  EXPECT_EQ(platform::utf8FromUtf16(shown), "see https://ww... and https://ww...");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].element.text, address);
  EXPECT_EQ(entries[0].element.trimmed, "https://ww...");
  // The range begins at the address itself, after "see ", and leaves out the space in front,
  // unlike the range of a mention.
  EXPECT_EQ(entries[0].range, (TextRange{4, 13}));

  // Exactly the maximum length: unchanged, found where it stands.
  const std::u16string exact = u"go www.ab.com now";
  auto [same, unchanged] = ActivePatternParser::urlElements(exact, {0, exact.size()}, 10);
  EXPECT_EQ(unchanged, exact);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].range, (TextRange{3, 10}));
  EXPECT_EQ(same[0].element.trimmed, "www.ab.com");

  // No maximum: the match range, delimiter in front included when not white space.
  const std::u16string framed = u"(https://a.io/x)";
  auto [plain, text2] = ActivePatternParser::urlElements(framed, {0, framed.size()}, std::nullopt);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].element.text, "(https://a.io/x");
}

// Where a character range of the label's text is drawn, in window coordinates.
Point centreOf(ActiveLabel& label, TextRange range) {
  // Lays the label's text out a second time at the label's size, so a test can aim at characters
  // by index instead of by fixed coordinates.
  platform::TextLayout layout(label.textStorage());
  layout.setContainerSize(label.bounds().size);
  const Rect box = layout.boundingRect(range);
  // The label centres text that is lower than its bounds, so half of the spare height is added:
  // text 24 high in 60 moves down by 18. The maximum with 0 keeps taller text from being moved up.
  const double correction =
      std::max(0.0, (label.bounds().height() - layout.usedRect().height()) / 2);
  // The frame is relative to the superview. It serves as window coordinates because the host view
  // sits at the window's origin.
  return Point{label.frame().x() + box.midX(), label.frame().y() + box.midY() + correction};
}

// Records what reaches the label's superview (the base label passes touches up to it).
class Recorder : public platform::View {
 public:
  using View::View;
  void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override { ++began; }
  int began = 0;
};

class ActiveLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::Window::create(Rect::make(0, 0, 400, 200));
    window->makeKeyAndVisible();
    host = std::make_shared<Recorder>(Rect::make(0, 0, 400, 200));
    window->addSubview(host);
    // The label is placed off the origin, so mixing up label and window coordinates would move a
    // touch away from its target.
    label = std::make_shared<ActiveLabel>(Rect::make(10, 20, 380, 60));
    host->addSubview(label);
    label->setFont(platform::Font::fallback(20));
    label->setTextColor(Color::black());
    // Mentions are blue at rest and red while selected, so the tests can read the selection state
    // from the colour.
    label->setMentionColor(Color{0, 0, 1, 1});
    label->setMentionSelectedColor(Color{1, 0, 0, 1});
  }

  // Reads the colour from the text storage at one UTF-16 index, with no need to render the label.
  std::optional<platform::Paint> colourAt(std::size_t index) {
    return label->textStorage().attributes(index).foregroundColor;
  }

  platform::testing::TaskEnvironment env;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<Recorder> host;
  std::shared_ptr<ActiveLabel> label;
};

TEST_F(ActiveLabelTest, ElementsAreFoundAndColouredWhenTheTextIsSet) {
  label->setText("hi @bob #go");
  ASSERT_EQ(label->activeElements().size(), 3u);  // url, mention, hashtag: the parse order
  EXPECT_EQ(label->activeElements()[1].first, ActiveType::mention());
  EXPECT_EQ(found(label->activeElements()[1].second), (std::vector<Found>{{2, 5, "bob"}}));
  // Index 4 is the "b" after the marker in "hi @bob", and index 0 lies outside every element.
  EXPECT_EQ(colourAt(4), platform::Paint(Color{0, 0, 1, 1}));
  EXPECT_EQ(colourAt(0), platform::Paint(Color::black()));
  label->setMentionColor(Color{0, 1, 0, 1});  // recolours without parsing again
  EXPECT_EQ(colourAt(4), platform::Paint(Color{0, 1, 0, 1}));
}

TEST_F(ActiveLabelTest, EnabledTypesAndMaximumLengthWaitForTheNextParse) {
  label->setText("see https://www.example.com/a");
  // The limit and the enabled types are plain fields, so assigning them does not touch the text
  // already parsed.
  label->urlMaximumLength = 10;
  label->enabledTypes = {ActiveType::mention()};
  EXPECT_EQ(label->textStorage().string(), "see https://www.example.com/a");
  // An empty batch is enough to force a new parse. Web addresses are no longer enabled by then, so
  // the limit of 10 shortens nothing.
  label->batchUpdate([](ActiveLabel&) {});
  EXPECT_EQ(label->textStorage().string(), "see https://www.example.com/a");  // url now off
  label->enabledTypes = {ActiveType::url()};
  // Setting the same text again still parses it. This time web addresses are enabled, and text()
  // returns the shortened form as well.
  label->setText("see https://www.example.com/a");
  EXPECT_EQ(label->textStorage().string(), "see https://ww...");
  EXPECT_EQ(label->text(), "see https://ww...");
}

TEST_F(ActiveLabelTest, AnEmptyTextLeavesNoElementsAndAnEmptyStorage) {
  label->setText("@someone");
  label->setText("");
  EXPECT_TRUE(label->textStorage().empty());
  // The list may keep an entry for each type after the text is cleared, so each entry's elements
  // are checked rather than the list itself.
  for (const auto& [type, entries] : label->activeElements()) EXPECT_TRUE(entries.empty());
}

TEST_F(ActiveLabelTest, ATapOnAShortenedAddressReportsTheFullText) {
  label->urlMaximumLength = 10;
  label->setText("see https://www.example.com/a");
  std::vector<std::string> opened;
  label->onURLTap([&](const std::string& url) { opened.push_back(url); });
  // Aims inside the shortened address, which covers units 4 to 16 of the shown text. The handler
  // must still receive the full address, not the form with dots.
  window->tap(centreOf(*label, {6, 4}));
  EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/a"});
}

TEST_F(ActiveLabelTest, TheGlyphJustPastAnElementStillSelectsIt) {
  label->setText("@ab cd");
  // "@ab" ends at unit 2 and the space is unit 3, so the hit test must accept the position
  // directly after an element. The touch is held down so that the selection can be examined before
  // it ends.
  auto touch = window->beginTouch(centreOf(*label, {3, 1}));  // the space after "@ab"
  ASSERT_TRUE(label->selectedElement().has_value());
  EXPECT_EQ(label->selectedElement()->element.text, "ab");
  EXPECT_EQ(colourAt(1), platform::Paint(Color{1, 0, 0, 1}));  // the selected colour
  window->moveTouch(touch, centreOf(*label, {5, 1}));          // onto "d": off every element
  EXPECT_FALSE(label->selectedElement().has_value());
  EXPECT_EQ(colourAt(1), platform::Paint(Color{0, 0, 1, 1}));
  window->endTouch(touch);
}

TEST_F(ActiveLabelTest, MovingFromOneElementToAnotherMovesTheSelectedColour) {
  label->setText("@ann and @bob");
  auto touch = window->beginTouch(centreOf(*label, {1, 2}));
  EXPECT_EQ(colourAt(1), platform::Paint(Color{1, 0, 0, 1}));
  // Unit 10 is the first letter of "bob". The move must restore the colour of the old element as
  // well as paint the new one, so both are checked.
  window->moveTouch(touch, centreOf(*label, {10, 2}));
  EXPECT_EQ(colourAt(1), platform::Paint(Color{0, 0, 1, 1}));
  EXPECT_EQ(colourAt(10), platform::Paint(Color{1, 0, 0, 1}));
  EXPECT_EQ(label->selectedElement()->element.text, "bob");
  window->endTouch(touch);
}

TEST_F(ActiveLabelTest, ATouchOutsideEveryElementReachesTheBaseLabel) {
  label->setText("@ab cd");
  // Unit 5 is the "d", which is beyond the position after "@ab" that still counts as a hit.
  window->tap(centreOf(*label, {5, 1}));
  EXPECT_EQ(host->began, 1);
  window->tap(centreOf(*label, {1, 1}));
  EXPECT_EQ(host->began, 1);  // an element keeps its touch
}

TEST_F(ActiveLabelTest, ATapReportsOnceThenDeselectsAfterAQuarterSecond) {
  label->setText("hello @ab");
  std::vector<std::string> mentions;
  label->onMentionTap([&](const std::string& name) { mentions.push_back(name); });
  window->tap(centreOf(*label, {7, 2}));
  // The handler has already run although no time has passed: only the deselection is delayed, not
  // the report.
  EXPECT_EQ(mentions, std::vector<std::string>{"ab"});
  ASSERT_TRUE(label->selectedElement().has_value());
  // Stops just short of the quarter second. The next step of 0.02 brings the total to 0.26 and
  // passes it.
  env.advance(0.24);
  EXPECT_TRUE(label->selectedElement().has_value());
  EXPECT_EQ(colourAt(7), platform::Paint(Color{1, 0, 0, 1}));
  env.advance(0.02);
  EXPECT_FALSE(label->selectedElement().has_value());
  EXPECT_EQ(colourAt(7), platform::Paint(Color{0, 0, 1, 1}));
  // The delayed deselection must not report the tap a second time.
  EXPECT_EQ(mentions.size(), 1u);
}

class TapRecorder : public ActiveLabelDelegate {
 public:
  void activeLabelDidTap(const std::string& text, const ActiveType& type) override {
    // Keeps the kind and not the whole type, which is enough to tell a custom tap from a hashtag
    // tap.
    taps.emplace_back(text, type.kind());
  }
  std::vector<std::pair<std::string, ActiveType::Kind>> taps;
};

TEST_F(ActiveLabelTest, WithoutAHandlerTheDelegateHearsTheTap) {
  auto recorder = std::make_shared<TapRecorder>();
  label->delegate = recorder;
  // The pattern starts with a white space character, so the match includes the space after "Open".
  // The reported text is trimmed to "Settings".
  const ActiveType link = ActiveType::custom(R"(\sSettings\b)");
  label->enabledTypes.push_back(link);
  label->setText("Open Settings #now");
  window->tap(centreOf(*label, {6, 3}));
  // The second tap comes before the clock moves, while the deselection of the first is still
  // pending. That must not swallow the new tap.
  window->tap(centreOf(*label, {15, 2}));
  env.advance(1);
  ASSERT_EQ(recorder->taps.size(), 2u);
  EXPECT_EQ(recorder->taps[0], std::make_pair(std::string("Settings"), ActiveType::Kind::custom));
  EXPECT_EQ(recorder->taps[1], std::make_pair(std::string("now"), ActiveType::Kind::hashtag));
  int custom = 0;
  // A handler added later takes over for its type: the next tap raises `custom`, and the
  // delegate's count stays at 2.
  label->onCustomTap(link, [&](const std::string&) { ++custom; });
  window->tap(centreOf(*label, {6, 3}));
  EXPECT_EQ(custom, 1);
  EXPECT_EQ(recorder->taps.size(), 2u);
}

TEST_F(ActiveLabelTest, AnAddressThatMakesNoURLGoesToTheDelegate) {
  auto recorder = std::make_shared<TapRecorder>();
  label->delegate = recorder;
  int opened = 0;
  label->onURLTap([&](const std::string&) { ++opened; });
  label->setText("at www.a|b.io now");  // the bar is allowed by the pattern, not in a URL
  ASSERT_FALSE(label->activeElements().empty());
  ASSERT_EQ(label->activeElements()[0].second.size(), 1u);
  // The position is read from the parsed entry instead of being counted by hand, because the match
  // may start with a delimiter. One unit further on is inside the address either way.
  const TextRange range = label->activeElements()[0].second[0].range;
  window->tap(centreOf(*label, {range.location + 1, 2}));
  // The pattern accepted the text but no URL can be built from it, so the tap goes to the delegate
  // even though a URL handler is set.
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(recorder->taps.size(), 1u);
  EXPECT_EQ(recorder->taps[0].second, ActiveType::Kind::url);
  // Without the handler every address goes to the delegate.
  label->removeTapHandler(ActiveType::url());
  label->setText("at www.ab.io now");
  // Lets the deselection left over from the first tap run out before the next one.
  env.advance(1);
  window->tap(centreOf(*label, {4, 2}));
  EXPECT_EQ(recorder->taps.size(), 2u);
}

TEST_F(ActiveLabelTest, HashtagFilterAppliesAtOnce) {
  label->setText("#keep #drop");
  // Setting the filter parses the existing text again, unlike assigning enabledTypes, so no new
  // setText is needed.
  label->setHashtagFilter([](const std::string& tag) { return tag == "keep"; });
  for (const auto& [type, entries] : label->activeElements()) {
    if (type == ActiveType::hashtag()) {
      EXPECT_EQ(found(entries), (std::vector<Found>{{0, 5, "keep"}}));
    }
  }
}

TEST_F(ActiveLabelTest, IntrinsicSizeIsTheUsedRectRoundedUp) {
  label->setText("@ab and some words");
  const platform::Size size = label->intrinsicContentSize();
  // No container size is set here, in contrast to centreOf, so the text is measured without the
  // label's current width.
  platform::TextLayout layout(label->textStorage());
  const platform::Size used = layout.size();
  // Rounding goes up and not to the nearest number: a used width of 120.2 must give 121, or the
  // last fraction would not fit.
  EXPECT_EQ(size.width, std::ceil(used.width));
  EXPECT_EQ(size.height, std::ceil(used.height));
  EXPECT_GT(size.width, 0);
}

TEST_F(ActiveLabelTest, RendersTheLinkInItsColour) {
  const ActiveType link = ActiveType::custom(R"(\sAllow access\b)");
  label->enabledTypes.push_back(link);
  label->setBackgroundColor(Color::white());
  // Line count, colour and text are set in one batch. The colour map is keyed by type, so it needs
  // a type equal to the one added to enabledTypes.
  label->batchUpdate([&](ActiveLabel& l) {
    l.setNumberOfLines(0);
    l.setCustomColor({{link, Color{0, 0.6, 0, 1}}});
    l.setText("Please Allow access.");
  });
  // Rendered at scale 2, so each point is two pixels wide. This is why the pixel columns are
  // divided by 2.0 below.
  const auto image = platform::Renderer::render(*label, 2);
  ASSERT_TRUE(image);
  const auto dir = std::filesystem::temp_directory_path() / "korvane-kit-images";
  std::filesystem::create_directories(dir);
  // The picture is also written to the temporary directory, but the checks below read the image in
  // memory and not the file.
  ASSERT_TRUE(image->writePNG(dir / "active_label_link.png"));
  // Green pixels lie within the link's box; none before it.
  platform::TextLayout layout(label->textStorage());
  layout.setContainerSize(label->bounds().size);
  // "Allow access" starts at unit 7 of "Please Allow access." and has 12 units, so the box leaves
  // out the space in front and the full stop.
  const Rect linkBox = layout.boundingRect({7, 12});
  int inside = 0;
  int before = 0;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      const Color c = image->pixel(x, y);
      // The link colour has green 0.6 and no red or blue. Black text fails the test on green, and
      // the white background fails the tests on red and blue.
      const bool green = c.green > 0.4 && c.red < 0.3 && c.blue < 0.3;
      if (!green) continue;
      // Just the horizontal position is compared, so the vertical centring that centreOf corrects
      // for does not matter. One point of slack allows for soft glyph edges at the left of the
      // box.
      if (x / 2.0 >= linkBox.minX() - 1) ++inside;
      if (x / 2.0 < linkBox.minX() - 1) ++before;
    }
  }
  // A low bar that proves the link is drawn in its colour without depending on exact glyph shapes.
  // The check after it proves that the colour does not spill onto "Please".
  EXPECT_GT(inside, 50);
  EXPECT_EQ(before, 0);
}

}  // namespace
}  // namespace korvane
