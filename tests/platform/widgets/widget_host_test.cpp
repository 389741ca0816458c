/*
 * Renders widgets through a `WidgetHost` and inspects the display list, the sidecar JSON and the
 * log. The bundle's two configurations share one `ScriptedProvider`, so a test can change its
 * entries, policy or completions after the host is built and the next `render()` sees the change.
 * The count drawn as text tells which entry was chosen, and the link's frame tells where the
 * content was laid out. The last tests cover resources that are missing from the bundle and the
 * sizes of widget families per device.
 */
#include "platform/widgets/widget_host.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/json.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/image.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"
#include "platform/widgets/widget_views.hpp"
#include "tests/platform/widgets/widgets_test_support.hpp"

namespace platform::widgets {
namespace {

// `date` is what the host chooses by; `count` is drawn as text, so giving each entry its own
// number lets a test recognise it.
struct CountEntry {
  Date date;
  int count = 0;
};

/// A provider whose timeline is scripted: its entries, its policy, and how often it completes.
class ScriptedProvider final : public TimelineProvider<CountEntry> {
 public:
  std::vector<CountEntry> entries;
  ReloadPolicy policy = ReloadPolicy::never();
  // How many times each request calls its completion; 0 means it never does. For snapshots it must
  // not exceed the number of entries, because `getSnapshot` reads them with `at()`, which throws
  // past the end.
  int completions = 1;

  // Shows -1, which no scripted entry uses, so a placeholder cannot be mistaken for one.
  CountEntry placeholder(const TimelineContext&) const override { return CountEntry{Date{}, -1}; }
  void getSnapshot(const TimelineContext&,
                   std::function<void(CountEntry)> completion) const override {
    // The i-th call hands over the i-th entry, so a host that took a later completion would draw a
    // different number.
    for (int i = 0; i < completions; ++i) completion(entries.at(static_cast<std::size_t>(i)));
  }
  void getTimeline(const TimelineContext&,
                   std::function<void(Timeline<CountEntry>)> completion) const override {
    for (int i = 0; i < completions; ++i) {
      // Only the first call carries the scripted entries; later ones are empty, so a host that let
      // them replace the first would lose its content.
      completion(Timeline<CountEntry>{i == 0 ? entries : std::vector<CountEntry>{}, policy});
    }
  }
};

class TestBundle final : public WidgetBundle {
 public:
  explicit TestBundle(std::shared_ptr<ScriptedProvider> provider)
      : provider_(std::move(provider)) {}
  std::vector<WidgetConfiguration> body() const override {
    // Counts the calls, which is why the field is `mutable`: `body()` is const.
    ++bodyReads;
    auto content = [](const CountEntry& entry) {
      // The frame may grow to 1e9 in both directions, so the text takes all the room it is offered
      // and the link around it has the frame of the content area. The red background marks the
      // container.
      return Link("widget://count", Text(std::to_string(entry.count))
                                        .frame(FrameBounds{0, 1e9, 0, 1e9, Alignment::center()}))
          .containerBackground(Color(kRed));
    };
    // Both configurations use the same provider and content. The first keeps its margins and lists
    // two families; the second turns its margins off, which the margin test relies on.
    return {StaticConfiguration<CountEntry>("org.example.widgets.counter", provider_, content)
                .configurationDisplayName("Greeting")
                .description("Missing")
                .supportedFamilies({WidgetFamily::systemSmall, WidgetFamily::accessoryCircular}),
            StaticConfiguration<CountEntry>("org.example.widgets.edge", provider_, content)
                .contentMarginsDisabled()};
  }
  mutable int bodyReads = 0;

 private:
  std::shared_ptr<ScriptedProvider> provider_;
};

class WidgetHostTest : public ::testing::Test {
 protected:
  // `provider_` is declared before `bundle_` and has its own initialiser, so it already exists
  // when the bundle takes it. Swapping the declarations would pass on a pointer that is not yet
  // constructed.
  WidgetHostTest() : clock_(Date{1000}), bundle_(provider_) {}

  WidgetHost makeHost() {
    // The log callback captures the fixture, so a host must not outlive the test. Each message is
    // copied into a string, because a `string_view` does not own its text.
    return WidgetHost(bundle_, testBundle(), "phone", 2, clock_,
                      [this](std::string_view message) { logged_.emplace_back(message); });
  }

  std::shared_ptr<ScriptedProvider> provider_ = std::make_shared<ScriptedProvider>();
  VirtualClock clock_;
  TestBundle bundle_;
  std::vector<std::string> logged_;
};

TEST_F(WidgetHostTest, ReadsTheBundleOnceAndFindsKindsByFullNameOrSuffix) {
  const WidgetHost host = makeHost();
  EXPECT_EQ(bundle_.bodyReads, 1);
  ASSERT_EQ(host.configurations().size(), 2u);
  // Compares addresses: the lookup returns a pointer into the host's own list, not a copy.
  EXPECT_EQ(host.configuration("counter"), &host.configurations()[0]);
  EXPECT_EQ(host.configuration("org.example.widgets.edge"), &host.configurations()[1]);
  EXPECT_EQ(host.configuration("ounter"), nullptr);  // a suffix starts after a dot
  EXPECT_EQ(host.configuration("nothing"), nullptr);
  const WidgetConfiguration& counter = host.configurations()[0];
  EXPECT_EQ(testBundle()->localized(counter.displayNameKey()), "Hello");
  EXPECT_EQ(testBundle()->localized(counter.descriptionKey()), "Not__found");
  EXPECT_TRUE(counter.supports(WidgetFamily::accessoryCircular));
  EXPECT_FALSE(counter.supports(WidgetFamily::systemMedium));
}

TEST_F(WidgetHostTest, ShowsTheLastEntryDatedByNowWithTheTimelinesPolicy) {
  // The clock stands at 1000. The entry dated 900 has been overtaken, the one dated exactly 1000
  // already counts, and 1100 is still to come, so "2" is shown.
  provider_->entries = {{Date{900}, 1}, {Date{1000}, 2}, {Date{1100}, 3}};
  provider_->policy = ReloadPolicy::after(Date{1100});
  const WidgetHost host = makeHost();
  auto result = host.render(host.configurations()[0], RenderOptions{});
  ASSERT_TRUE(result.ok());
  const auto& rendering = result.value();
  EXPECT_NE(rendering.displayList.text("2"), nullptr);
  EXPECT_EQ(rendering.entryDate, Date{1000});
  EXPECT_EQ(rendering.policy, ReloadPolicy::after(Date{1100}));

  provider_->entries = {{Date{2000}, 7}, {Date{3000}, 8}};  // all in the future: the first
  auto future = host.render(host.configurations()[0], RenderOptions{});
  EXPECT_NE(future.value().displayList.text("7"), nullptr);

  RenderOptions placeholder;
  // A placeholder request goes past the scripted entries, so the provider's -1 appears although
  // they are set.
  placeholder.request = TimelineRequest::placeholder;
  auto shown = host.render(host.configurations()[0], placeholder);
  EXPECT_NE(shown.value().displayList.text("-1"), nullptr);
}

TEST_F(WidgetHostTest, ACompletionCountsOnceAndAMissingOneIsAnError) {
  // Two entries are needed here, since with two completions the snapshot reads `entries.at(1)`.
  provider_->entries = {{Date{1000}, 1}, {Date{2000}, 2}};
  provider_->completions = 2;
  const WidgetHost host = makeHost();
  for (TimelineRequest request : {TimelineRequest::snapshot, TimelineRequest::timeline}) {
    RenderOptions options;
    options.request = request;
    auto result = host.render(host.configurations()[0], options);
    ASSERT_TRUE(result.ok());
    // "1" belongs to the first completion of either request: the second snapshot would show "2",
    // and the second timeline has no entries.
    EXPECT_NE(result.value().displayList.text("1"), nullptr);
  }
  // One message for each of the two renders, although each completed twice.
  ASSERT_EQ(logged_.size(), 2u);
  EXPECT_NE(logged_[0].find("completed 2 times"), std::string::npos);

  // The callback is never called now, so the render returns an error instead of an empty widget.
  provider_->completions = 0;
  auto none = host.render(host.configurations()[0], RenderOptions{});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no timeline");
}

TEST_F(WidgetHostTest, MarginsInsetTheContentButNotTheContainerBackground) {
  provider_->entries = {{Date{1000}, 5}};
  const WidgetHost host = makeHost();
  // The small widget is 170 points wide, and margins of 16 on each side leave 170 - 2 * 16 = 138.
  // The circular accessory gets its full 76 points although its configuration keeps margins
  // enabled.
  const struct {
    std::size_t configuration;
    WidgetFamily family;
    Rect content;
  } rows[] = {
      {0, WidgetFamily::systemSmall, Rect::make(16, 16, 138, 138)},
      {0, WidgetFamily::accessoryCircular, Rect::make(0, 0, 76, 76)},
      {1, WidgetFamily::systemSmall, Rect::make(0, 0, 170, 170)},  // margins disabled
  };
  for (const auto& row : rows) {
    RenderOptions options;
    options.family = row.family;
    auto result = host.render(host.configurations()[row.configuration], options);
    const DisplayList& list = result.value().displayList;
    // The background has to fill the whole widget in every row, whatever the margins do to the
    // content.
    EXPECT_TRUE(rectNear(frameOf(list, kRed), Rect{Point{}, host.widgetSize(row.family)}));
    ASSERT_EQ(list.links.size(), 1u);
    // The link wraps text that fills its space, so its frame stands for the content area.
    EXPECT_TRUE(rectNear(list.links[0].frame, row.content));
  }
}

TEST_F(WidgetHostTest, TheSidecarCarriesLinksPolicyAndDateAndResolvesTaps) {
  provider_->entries = {{Date{1000}, 5}};
  const WidgetHost host = makeHost();
  auto result = host.render(host.configurations()[1], RenderOptions{});
  const WidgetRendering& rendering = result.value();
  const json::Json sidecar = json::parse(rendering.sidecarJSON());
  EXPECT_TRUE(sidecar.at("widgetURL").is_null());
  EXPECT_EQ(sidecar.at("policy"), "never");
  EXPECT_EQ(sidecar.at("entryDate"), Date{1000}.unixTime());
  EXPECT_EQ(sidecar.at("links").at(0).at("url"), "widget://count");

  // The rects are x, y, width, height. "under" covers x from 0 to 100 and "over" only 50 to 100,
  // both down to y = 50. The point (75, 10) lies in both, and the later link wins.
  const std::string links =
      R"({"widgetURL":"widget://small","links":[{"rect":[0,0,100,50],"url":"widget://under"},)"
      R"({"rect":[50,0,50,50],"url":"widget://over"}],"policy":{"after":5},"entryDate":1})";
  const struct {
    std::string sidecar;
    Point point;
    std::optional<std::string> target;
  } rows[] = {
      {links, Point{75, 10}, "widget://over"},  // the topmost region
      {links, Point{10, 10}, "widget://under"},
      {links, Point{10, 60}, "widget://small"},  // outside every link: the widget's URL
      {R"({"widgetURL":null,"links":[]})", Point{1, 1}, std::nullopt},  // a plain open
  };
  for (const auto& row : rows) {
    // The result has two layers: an error when the sidecar cannot be read, and an empty optional
    // when it can but the tap has no target.
    const auto target = tapTarget(row.sidecar, row.point);
    ASSERT_TRUE(target.ok()) << row.sidecar << ": " << target.error();
    EXPECT_EQ(*target, row.target) << row.sidecar;
  }
  // A sidecar that does not decode is refused with a reason.
  for (const std::string_view refused : {"not json", R"({"links":[{"rect":[1,2],"url":"x"}]})"}) {
    const auto target = tapTarget(refused, Point{1, 1});
    ASSERT_FALSE(target.ok()) << refused;
    EXPECT_FALSE(target.error().empty()) << refused;
  }
}

TEST(WidgetHostDeathTest, AColourMissingFromTheBundleStopsTheProgramNamingIt) {
  // `EXPECT_DEATH` runs the statement in a child process and matches the pattern against its
  // stderr, so the message has to contain the missing name.
  EXPECT_DEATH(layOut(Color::named("kv_nowhere"), Size{10, 10}), "kv_nowhere");
  EXPECT_DEATH(layOut(Image("ic_nowhere"), Size{10, 10}), "ic_nowhere");
  EXPECT_DEATH(layOut(Text("x").font(Font::custom("NoSuchFont-Bold", 10)), Size{10, 10}),
               "NoSuchFont-Bold");
}

TEST(WidgetMetricsTest, SizesFollowTheDeviceProfile) {
  EXPECT_EQ(widgetSize("phone", WidgetFamily::systemMedium), (Size{364, 170}));
  EXPECT_EQ(widgetSize("phone", WidgetFamily::accessoryRectangular), (Size{172, 76}));
  EXPECT_EQ(widgetSize("phone", WidgetFamily::accessoryCorner), (Size{64, 64}));
  EXPECT_TRUE(widgetSize("tablet", WidgetFamily::systemLarge).has_value());
  // An unknown device gives no size rather than a default one.
  EXPECT_FALSE(widgetSize("watch", WidgetFamily::systemSmall).has_value());
  // Names are matched with their exact case, as the next line shows.
  EXPECT_EQ(widgetFamilyNamed("accessoryCorner"), WidgetFamily::accessoryCorner);
  EXPECT_EQ(widgetFamilyNamed("AccessoryCorner"), std::nullopt);
}

}  // namespace
}  // namespace platform::widgets
