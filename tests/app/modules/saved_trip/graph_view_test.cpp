/*
 * Tests the trip graph by what it draws: the axis ticks, the texts with their positions, and the
 * coloured pixels of the line. A test configures the graph with made-up entries, runs a drawing
 * pass into a scratch canvas and reads the texts back from a draw log the graph shares with the
 * fixture. The line is counted in a separate rendering, since the log is used for texts alone. The
 * number and time formatters are tested on their own, without a graph.
 */
#include "app/modules/saved_trip/graph_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/kit/named_colors.hpp"
#include "app/modules/saved_trip/graph_axis_formatters.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace korvane {
namespace {

using platform::Color;
using platform::Point;
using platform::charts::ChartDataEntry;
using platform::charts::ChartTextDraw;

/// Writes the value itself, so a test sees which value each label was asked for.
class EchoFormatter final : public platform::charts::AxisValueFormatter {
 public:
  std::string stringForValue(double value, const platform::charts::AxisBase&) const override {
    // The cast drops the fraction, so a label asked for at 121.0 reads "121".
    return std::to_string(static_cast<long long>(value));
  }
};

std::vector<ChartDataEntry> rising(double duration) {
  std::vector<ChartDataEntry> entries;
  // Ten steps give eleven entries: for 600 they stand 60 apart and rise from 10 to 40. The
  // duration must be above zero, as a step of 0 would never end the loop.
  for (double x = 0; x <= duration; x += duration / 10) entries.emplace_back(x, 10 + x / 20);
  return entries;
}

TripGraphConfiguration configuration(double duration, std::vector<ChartDataEntry> entries) {
  return {std::move(entries), "km/h", std::make_shared<SpeedFormatter>(), 0, duration, 5};
}

class GraphViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::Window::create(platform::Rect::make(0, 0, 390, 350));
    graph = std::make_shared<GraphView>(platform::Rect::make(0, 0, 358, 240));
    window->addSubview(graph);
    window->makeKeyAndVisible();
    // The graph and the fixture hold the same log, so what a pass writes is there for drawnTexts
    // to read.
    graph->setDrawLog(log);
  }

  std::vector<ChartTextDraw> drawnTexts() {
    // Without the clear, texts of an earlier pass would stay in the result and a label that is now
    // left out could still be found.
    log->clear();
    platform::ImageContext canvas(graph->bounds().size, 1);
    graph->draw(canvas.context(), graph->bounds());
    return log->texts();
  }

  static bool drew(const std::vector<ChartTextDraw>& texts, const std::string& text) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const ChartTextDraw& draw) { return draw.text == text; });
  }

  /// Pixels of the line colour in the content.
  int linePixels() {
    const auto image = platform::Renderer::render(*graph, 1);
    const Color blue = color(NamedColor::kvLightBlue).resolved(false);
    int count = 0;
    // The scanned area stays inside the 358 by 240 graph, clear of its edges where the captions
    // and labels stand.
    for (int x = 40; x < 320; ++x) {
      for (int y = 5; y < 200; ++y) {
        const Color c = image->pixel(x, y);
        // Nearly opaque pixels within 0.1 of the line's colour, summed over the three channels,
        // count; paler blends with the background do not.
        count += std::abs(c.red - blue.red) + std::abs(c.green - blue.green) +
                                 std::abs(c.blue - blue.blue) <
                             0.1 &&
                         c.alpha > 0.9
                     ? 1
                     : 0;
      }
    }
    return count;
  }

  // Declared first, so it is set up before the window and the graph and outlives them.
  platform::testing::TaskEnvironment env;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<GraphView> graph;
  std::shared_ptr<platform::charts::ChartDrawLog> log =
      std::make_shared<platform::charts::ChartDrawLog>();
};

TEST(GraphFormattersTest, ValuesAreCutTowardZeroAndTimesAreHoursAndMinutes) {
  const platform::charts::XAxis axis;
  const SpeedFormatter speed;
  const AltitudeFormatter altitude;
  // Both formatters must agree on each row. -0.4 gives "0" without a sign, and values with no
  // 64-bit integer give "-": the last row is 2 to the power 63, one more than the largest signed
  // value.
  const struct {
    double value;
    const char* text;
  } values[] = {{12.9, "12"},
                {-3.7, "-3"},
                {-0.4, "0"},
                {123456789.9, "123456789"},
                {std::numeric_limits<double>::quiet_NaN(), "-"},
                {std::numeric_limits<double>::infinity(), "-"},
                {1e300, "-"},
                {-1e300, "-"},
                {9223372036854775808.0, "-"}};
  for (const auto& [value, text] : values) {
    EXPECT_EQ(speed.stringForValue(value, axis), text) << value;
    EXPECT_EQ(altitude.stringForValue(value, axis), text) << value;
  }
  const TimestampFormatter time;
  EXPECT_EQ(time.stringForValue(601, axis), "0:10");  // below a minute is cut off
  // 3719 s is 1 h, 1 min and 59 s; the seconds are dropped, not rounded up to 1:02.
  EXPECT_EQ(time.stringForValue(3719, axis), "1:01");
  EXPECT_EQ(time.stringForValue(std::nan(""), axis), "-");
}

TEST_F(GraphViewTest, TimeAxisStepsByAFifthOfTheTripAndLabelsEachTickPlusOne) {
  graph->configure(configuration(240, rising(240)));
  // The texts are not needed: the pass is run so that the axis is read after a drawing. A fifth of
  // 240 s is 48 s, which is raised to 60.
  drawnTexts();
  EXPECT_EQ(graph->xAxis()->granularity, 60);  // never below a minute
  EXPECT_EQ(graph->xAxis()->entries, (std::vector<double>{0, 60, 120, 180, 240}));

  graph->configure(configuration(600, rising(600)));
  // Set after configure and before the pass, so the labels show the raw values asked for instead
  // of times.
  graph->xAxis()->setValueFormatter(std::make_shared<EchoFormatter>());
  const auto texts = drawnTexts();
  EXPECT_EQ(graph->xAxis()->granularity, 120);
  EXPECT_EQ(graph->xAxis()->entries, (std::vector<double>{0, 120, 240, 360, 480, 600}));
  // A fifth of 600 s is 120 s, and each label is asked for one second past its tick: the tick at
  // 120 gives "121".
  for (const char* label : {"1", "121", "241", "361", "481"}) EXPECT_TRUE(drew(texts, label));
  // The last tick's label would reach the caption at the right end: the caption stands there.
  EXPECT_FALSE(drew(texts, "601"));
  EXPECT_TRUE(drew(texts, "hh:mm"));
  // A label starts 4 points right of its tick.
  const auto first = std::find_if(texts.begin(), texts.end(),
                                  [](const ChartTextDraw& d) { return d.text == "1"; });
  // Stops the test here if the label is missing, as first is dereferenced below.
  ASSERT_NE(first, texts.end());
  const double tick =
      graph->transformer(platform::charts::AxisDependency::left)->pixelForValues(0, 0).x;
  const double width = platform::charts::chartTextSize("1", first->attributes).width;
  // The logged point is the middle of the text, so half the width is taken off to get its left
  // edge.
  EXPECT_NEAR(first->point.x - width / 2, tick + 4, 1e-9);
}

TEST_F(GraphViewTest, ValueLabelsKeepClearOfTheUnitCaptionAtTheTop) {
  graph->configure(configuration(600, rising(600)));
  const auto texts = drawnTexts();
  const auto& axis = *graph->rightAxis();
  // With at least three ticks the top and bottom labels are different ones, with another between
  // them.
  ASSERT_GE(axis.entries.size(), 3u);
  std::vector<ChartTextDraw> captions;
  std::copy_if(texts.begin(), texts.end(), std::back_inserter(captions),
               [](const ChartTextDraw& d) { return d.text == "km/h"; });
  ASSERT_EQ(captions.size(), 2u);  // one per value axis
  const double captionHeight =
      platform::charts::chartTextSize("km/h", captions[0].attributes).height;
  for (const auto& caption : captions) EXPECT_EQ(caption.point.y, 4);
  // The top label would overlap the caption and is left out; the bottom one is drawn.
  const std::string top = axis.formattedLabel(axis.entries.size() - 1);
  const std::string bottom = axis.formattedLabel(0);
  // The search covers all texts of the pass, so the top label must be missing on both value axes.
  EXPECT_FALSE(drew(texts, top));
  EXPECT_TRUE(drew(texts, bottom));
  for (const auto& draw : texts) {
    if (draw.text == bottom) {
      EXPECT_GT(draw.point.y, captionHeight);
    }
  }
}

// However tall the graph, no value label touches the caption (which stands 4 points down, so a
// label must start below 4 points plus its height) or the label below it: on a cramped graph
// labels are left out rather than drawn over each other.
TEST_F(GraphViewTest, ValueLabelsNeverOverlapTheCaptionOrEachOther) {
  for (const double height : {240.0, 120.0, 70.0, 40.0, 25.0}) {
    SCOPED_TRACE(height);
    graph->setFrame(platform::Rect::make(0, 0, 358, height));
    graph->layoutIfNeeded();
    // Configured again after each resize, so the labels are chosen for the new height.
    graph->configure(configuration(600, rising(600)));
    const auto texts = drawnTexts();
    std::vector<ChartTextDraw> captions;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(captions),
                 [](const ChartTextDraw& d) { return d.text == "km/h"; });
    ASSERT_EQ(captions.size(), 2u);
    const double textHeight =
        platform::charts::chartTextSize("km/h", captions[0].attributes).height;
    for (const auto& caption : captions) {
      std::vector<double> tops;  // of this axis's value labels
      for (const auto& draw : texts) {
        // Labels of one value axis share their caption's x, which sorts out the other axis and the
        // time labels.
        if (draw.text == "km/h" || draw.point.x != caption.point.x) continue;
        EXPECT_GE(draw.point.y, caption.point.y + textHeight) << draw.text;
        tops.push_back(draw.point.y);
      }
      // Sorted by height so that neighbours can be compared whatever order they were drawn in.
      std::sort(tops.begin(), tops.end());
      // Starts at 1, so a graph cramped down to one label or none passes without a comparison.
      for (std::size_t i = 1; i < tops.size(); ++i) {
        EXPECT_GE(tops[i] - tops[i - 1], textHeight) << "labels at " << tops[i - 1];
      }
    }
  }
}

TEST_F(GraphViewTest, ShowsTheNoDataTextUntilConfiguredAndNoLineWithoutEntries) {
  const auto before = drawnTexts();
  // Before configure the message is the only text: no captions and no axis labels.
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].text, platform::localizedString("Graphs__NoData"));
  EXPECT_EQ(before[0].attributes.foregroundColor,
            platform::Paint(color(NamedColor::kvLightGray).resolved(false)));

  graph->configure(configuration(600, {}));
  // An empty list still counts as configured, so the message goes away although there is no line
  // to draw.
  EXPECT_FALSE(drew(drawnTexts(), platform::localizedString("Graphs__NoData")));
  EXPECT_EQ(linePixels(), 0);
  graph->configure(configuration(600, rising(600)));
  // The scan is 280 columns wide, so a line across the content clears 100 with room to spare.
  EXPECT_GT(linePixels(), 100);
}

}  // namespace
}  // namespace korvane
