/*
 * Checks the lock-screen widgets for ride totals and the app icon: their texts, fonts, tints, dial
 * geometry and reload policy. Most tests store totals and render through the fixture's host. Where
 * the host would fix a choice, such as the accent colour or the list of widgets, a test lays out
 * the view directly or builds its own host. Dial parts are compared with frames given as shares of
 * the area, so the expected numbers follow from its size.
 */
#include <gtest/gtest.h>

#include "extensions/quillet/app_icon_view.hpp"
#include "extensions/quillet/app_icon_widget.hpp"
#include "extensions/quillet/statistics_view.hpp"
#include "extensions/quillet/statistics_widget.hpp"
#include "extensions/quillet/widget_link.hpp"
#include "platform/widgets/widget_host.hpp"
#include "tests/extensions/quillet/quillet_test_support.hpp"

namespace quillet {
namespace {

using platform::widgets::DisplayList;
using platform::widgets::RedactionReasons;
using platform::widgets::ReloadPolicy;
using platform::widgets::RenderOptions;
using platform::widgets::WidgetFamily;
using platform::widgets::WidgetRenderingMode;

const platform::Color kWhite = platform::Color::white();

// The distance is already formatted, with its grouping comma, and should appear unchanged. The
// rides and the seconds are numbers that the widget has to format.
korvane::WidgetStatisticsData statistics(std::int64_t rides, double seconds) {
  return korvane::WidgetStatisticsData{rides, seconds, {"1,234.5", "km"}};
}

/// A bundle of the given widgets, for the configurations the bundle never makes.
class ListedWidgets final : public platform::widgets::WidgetBundle {
 public:
  explicit ListedWidgets(std::vector<platform::widgets::WidgetConfiguration> widgets)
      : widgets_(std::move(widgets)) {}
  // Returns the stored list as it is, so a test decides exactly which configurations the host can
  // find.
  std::vector<platform::widgets::WidgetConfiguration> body() const override { return widgets_; }

 private:
  std::vector<platform::widgets::WidgetConfiguration> widgets_;
};

TEST_F(QuilletTest, StatisticsShowTheStoredTotalsOrTheDefaults) {
  // Rendered before anything is stored, so these texts are the defaults. Moving a `store` above
  // this line would take away what is being checked.
  DisplayList list = render("statistics", WidgetFamily::accessoryRectangular).displayList;
  for (const char* text : {"Rides: 0", "00:00:00", "0.0 mile"}) {
    EXPECT_NE(list.text(text), nullptr) << text << "\n" << list.describe();
  }
  list = render("statistics", WidgetFamily::accessoryCircular).displayList;
  EXPECT_NE(list.text("0"), nullptr);
  EXPECT_NE(list.text("rides"), nullptr);

  const struct {
    double seconds;
    const char* time;
  } times[] = {{59, "00:00:59"}, {3600 * 100, "100:00:00"}, {3725.9, "01:02:05"}};
  // Fractions are dropped and hours do not wrap into days: 3725.9 seconds are one hour, two
  // minutes and 5.9 seconds, shown as 01:02:05, and 360,000 seconds are 100:00:00.
  for (const auto& row : times) {
    storage_.store(statistics(12, row.seconds));
    list = render("statistics", WidgetFamily::accessoryRectangular).displayList;
    EXPECT_NE(list.text(row.time), nullptr) << row.time << "\n" << list.describe();
    EXPECT_NE(list.text("Rides: 12"), nullptr);
    EXPECT_NE(list.text("1,234.5 km"), nullptr);
  }
}

TEST_F(QuilletTest, StatisticsTimelineIsNeverReloadedUnlessItHasATimeOut) {
  EXPECT_EQ(render("statistics", WidgetFamily::accessoryCircular).policy, ReloadPolicy::never());
  const auto provider = widgets().provider();
  for (const std::optional<std::int64_t> timeout :
       {std::optional<std::int64_t>(), std::optional<std::int64_t>(900)}) {
    // Built by hand because the widget in the bundle has no time-out, as the policy checked above
    // shows. This is the way to reach the other branch.
    const StatisticsTimeline timeline(provider, timeout, clock_);
    int completions = 0;
    timeline.getTimeline({}, [&](platform::widgets::Timeline<StatisticsEntry> made) {
      // The expectations sit inside the callback and would be skipped without a word if it never
      // ran. The count shows that it ran exactly once, and before `getTimeline` returned.
      ++completions;
      ASSERT_EQ(made.entries.size(), 1u);
      EXPECT_EQ(made.entries[0].date.sinceReferenceDate, kNow);
      EXPECT_EQ(made.entries[0].statistics, korvane::WidgetStatisticsData::defaultValue());
      // With a time-out of 900 the next reload is due 900 seconds after the clock's current time.
      // Without one the policy is never.
      EXPECT_EQ(made.policy,
                timeout ? ReloadPolicy::after(platform::Date{kNow + 900}) : ReloadPolicy::never());
    });
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(QuilletTest, PrivacyRedactionSwitchesToSystemStylesAndKeepsTheDialIcon) {
  storage_.store(statistics(7, 120));
  RenderOptions options;
  options.family = WidgetFamily::accessoryRectangular;
  // The three lists differ only in their redaction reasons, so a difference between them comes
  // from redaction and not from the data.
  const DisplayList plain = render("statistics", options).displayList;
  options.redactionReasons = RedactionReasons::privacy();
  const DisplayList privacy = render("statistics", options).displayList;
  options.redactionReasons = RedactionReasons::placeholder();
  const DisplayList placeholder = render("statistics", options).displayList;
  const struct {
    const char* text;
    double customSize, systemSize;
  } rows[] = {{"Rides: 7", 18, 28}, {"00:02:00", 15, 11}, {"1,234.5 km", 15, 11}};
  for (const auto& row : rows) {
    ASSERT_NE(plain.text(row.text), nullptr) << row.text;
    EXPECT_DOUBLE_EQ(plain.text(row.text)->font.pointSize(), row.customSize) << row.text;
    // Under privacy the texts change from the custom font sizes to the system ones: 18 becomes 28,
    // and 15 becomes 11. A placeholder redacts too but keeps the custom sizes, so the switch must
    // test for privacy and not for redaction in general.
    EXPECT_DOUBLE_EQ(privacy.text(row.text)->font.pointSize(), row.systemSize) << row.text;
    EXPECT_TRUE(privacy.text(row.text)->redacted);
    EXPECT_DOUBLE_EQ(placeholder.text(row.text)->font.pointSize(), row.customSize) << row.text;
  }
  EXPECT_EQ(privacy.text("Rides: 7")->color, plain.text("Rides: 7")->color);
  ASSERT_EQ(privacy.images().size(), 1u) << "the dial icon is not privacy-sensitive";
  EXPECT_EQ(privacy.images()[0]->name, "ic_speedometer_needle");
  // Equal counts show that redaction changes how texts are drawn and does not add or remove any
  // shapes.
  EXPECT_EQ(privacy.shapes().size(), plain.shapes().size());

  options.family = WidgetFamily::accessoryCircular;
  options.redactionReasons = RedactionReasons::privacy();
  const DisplayList circular = render("statistics", options).displayList;
  EXPECT_DOUBLE_EQ(circular.text("7")->font.pointSize(), 28);
  EXPECT_TRUE(circular.text("rides")->redacted);
}

TEST_F(QuilletTest, RenderingModesColourTheAccentedGroupOnly) {
  storage_.store(statistics(3, 60));
  const platform::Color accent{1, 0.8, 0, 1};
  const struct {
    // In accented mode the rides and the caption take the accent colour, while time and distance
    // become half-transparent white. In vibrant mode everything is white and only the opacity sets
    // the ranks.
    WidgetRenderingMode mode;
    platform::Color rides, time, distance, caption;
  } rows[] = {
      {WidgetRenderingMode::fullColor, quilletColor("kv_red"), kWhite, quilletColor("kv_darkGray"),
       quilletColor("kv_gray")},
      {WidgetRenderingMode::accented, accent, kWhite.withAlpha(0.5), kWhite.withAlpha(0.5), accent},
      {WidgetRenderingMode::vibrant, kWhite, kWhite.withAlpha(0.9), kWhite.withAlpha(0.6), kWhite},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    // The host tints with white; the view is drawn directly to name another accent colour.
    auto environment = quilletEnvironment(WidgetFamily::accessoryRectangular);
    // The mode and the accent are set on the environment, which is then used for both families in
    // this pass.
    environment.widgetRenderingMode = row.mode;
    environment.accentColor = accent;
    const DisplayList list = layOutQuillet(StatisticsView(statistics(3, 60)),
                                           WidgetFamily::accessoryRectangular, environment);
    EXPECT_TRUE(platform::colorNear(list.text("Rides: 3")->color, row.rides));
    EXPECT_TRUE(platform::colorNear(list.text("00:01:00")->color, row.time));
    EXPECT_TRUE(platform::colorNear(list.text("1,234.5 km")->color, row.distance));
    EXPECT_TRUE(platform::colorNear(*list.images()[0]->tint, row.rides)) << "the needle";
    // `layOutQuillet` uses its family argument only to find the size, so the environment has to
    // name the new family as well.
    environment.widgetFamily = WidgetFamily::accessoryCircular;
    const DisplayList circular = layOutQuillet(StatisticsView(statistics(3, 60)),
                                               WidgetFamily::accessoryCircular, environment);
    EXPECT_TRUE(platform::colorNear(circular.text("rides")->color, row.caption));
  }
}

TEST_F(QuilletTest, TheAppIconDrawsItsPartsAndALabelOnlyWithAModel) {
  const DisplayList list = render("appIcon", WidgetFamily::accessoryCircular).displayList;
  std::vector<std::string> images;
  for (const auto* image : list.images()) images.push_back(image->name);
  // The order matters: the back part is drawn first and the front part lies over it.
  EXPECT_EQ(images,
            (std::vector<std::string>{"ic_speedometer_back_part", "ic_speedometer_front_part"}));
  EXPECT_EQ(list.shapes().size(), 1u) << "the accessory backdrop";
  EXPECT_TRUE(list.label.empty());
  EXPECT_EQ(list.images()[0]->frame, platform::Rect::make(0, 0, 76, 76));
  EXPECT_EQ(*list.images()[1]->tint, quilletColor("kv_red"));

  // A side of 100 lets the frame be read as percentages: insets of 18 on the left, 16.48 on the
  // right, 19.62 at the top and 14 at the bottom.
  const platform::Rect front = bigFrontPartFrame(platform::Size{100, 100});
  EXPECT_NEAR(front.minX(), 18, 1e-9);
  EXPECT_NEAR(front.maxX(), 83.52, 1e-9);
  EXPECT_NEAR(front.minY(), 19.62, 1e-9);
  EXPECT_NEAR(front.maxY(), 86, 1e-9);

  // With a provider (never so in the bundle) the label reads the rides and the distance.
  storage_.store(statistics(4, 10));
  const quillet::Widgets bundle = widgets();
  const ListedWidgets listed(
      {AppIconWidget(appIconKind(), bundle.provider(), clock_, platform::SystemVersion{17, 0})
           .body()});
  const platform::widgets::WidgetHost host(listed, quilletBundle(), "phone", 2, *clock_,
                                           [](std::string_view) {});
  RenderOptions options;
  options.family = WidgetFamily::accessoryCircular;
  options.renderingMode = WidgetRenderingMode::vibrant;
  const auto rendering = host.render(*host.configuration("appIcon"), options).value();
  // The label is a list of its own beside the drawn items. It was empty in the render above, so
  // the provider passed here is what fills it.
  ASSERT_EQ(rendering.displayList.label.size(), 1u);
  const auto& label = std::get<platform::widgets::TextItem>(rendering.displayList.label[0].value);
  EXPECT_EQ(label.text, "Rides: 4, 1,234.5 km");
  EXPECT_EQ(rendering.policy, ReloadPolicy::never());
}

TEST_F(QuilletTest, TheCornerUsesTheSmallDialAndItsInsets) {
  auto environment = quilletEnvironment(WidgetFamily::accessoryCorner);
  const DisplayList list =
      layOutQuillet(AppIconView(std::nullopt), WidgetFamily::accessoryCorner, environment);
  ASSERT_EQ(list.images().size(), 2u);
  EXPECT_EQ(list.images()[0]->name, "ic_speedometer_back_part_s");
  EXPECT_TRUE(list.shapes().empty()) << "no backdrop in the corner";
  // The corner widget is 64 points wide and high. A padding of 16 on each side leaves a dial of 32
  // by 32.
  const platform::Rect area = list.images()[0]->frame;
  EXPECT_EQ(area, platform::Rect::make(16, 16, 64 - 32, 64 - 32)) << "the default padding";
  const platform::Rect expected = smallFrontPartFrame(area.size);
  const platform::Rect front = list.images()[1]->frame;
  // `smallFrontPartFrame` knows only the size and measures from the dial's own corner, so the
  // dial's origin is added before comparing.
  EXPECT_NEAR(front.minX(), area.minX() + expected.minX(), 1e-9);
  EXPECT_NEAR(front.minY(), area.minY() + expected.minY(), 1e-9);
  // The insets are given in thirtieths of the side. Across, 3 and 5.41 leave 21.59 of 30, about
  // 23.03 points of 32; down, 5.42 and 2.57 leave 22.01 of 30, about 23.48 points.
  EXPECT_NEAR(front.width(), area.width() * (1 - 3.0 / 30 - 5.41 / 30), 1e-9);
  EXPECT_NEAR(front.height(), area.height() * (1 - 5.42 / 30 - 2.57 / 30), 1e-9);
}

}  // namespace
}  // namespace quillet
