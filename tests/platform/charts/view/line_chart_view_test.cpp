/*
 * Drives a whole line chart through its public settings, its data and touches on its window, then
 * judges it by the logged texts, the rendered pixels, the view port and the delegate's events.
 * Expected pixel positions come from the chart's own transformer, which maps data values to
 * points, so they stay right whatever room the labels take. Tests keep references to the view port
 * and transformer across later changes and expect them to show the new state.
 */
#include "platform/charts/view/line_chart_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/renderer.hpp"
#include "tests/platform/charts/view/chart_test_support.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform::charts {
namespace {

const Color kLineBlue = Color::rgb(40, 120, 250);
const Color kBorder = Color::rgb(250, 60, 60);

// The highest value, 40, is at index 2 and not at the end, so a free axis maximum comes from the
// third entry.
std::vector<ChartDataEntry> ramp() {
  return {{0, 0}, {200, 20}, {400, 40}, {600, 30}};
}

TEST_F(ChartFixture, WithoutDataOnlyTheNoDataTextIsDrawnInItsColour) {
  chart->noDataText = "Nothing yet";
  chart->noDataTextColor = kBorder;
  const auto texts = drawnTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Nothing yet");
  // The middle of the 300 by 200 chart.
  EXPECT_EQ(texts[0].point, (Point{150, 100}));
  EXPECT_EQ(texts[0].anchor, (Point{0.5, 0.5}));
  EXPECT_EQ(texts[0].attributes.foregroundColor, Paint(kBorder));

  // At scale 2 the middle is pixel (300, 200), and the box searched lies around it. Glyph edges
  // blend with the background, so one pixel close to the full colour is enough.
  const auto image = Renderer::render(*chart, 2);
  bool ink = false;
  for (int x = 200; x < 400 && !ink; ++x) {
    for (int y = 180; y < 220 && !ink; ++y) ink = colorNear(image->pixel(x, y), kBorder, 0.1);
  }
  EXPECT_TRUE(ink);
}

TEST_F(ChartFixture, ContentSitsInsideTheAxesWidthsAndTheLabelHeight) {
  // Takes the minimum offset out of play, so that only the axis widths and the label height decide
  // the sides.
  chart->minOffset = 0;
  for (const auto& axis : {chart->leftAxis(), chart->rightAxis()}) {
    // Equal bounds pin the width to 37 however wide the labels are.
    axis->minWidth = 37;
    axis->maxWidth = 37;
  }
  chart->xAxis()->yOffset = 2;
  chart->setData(lineData(ramp()));
  const ViewPortHandler& viewPort = *chart->viewPortHandler();
  EXPECT_EQ(viewPort.offsetLeft(), 37);
  EXPECT_EQ(viewPort.offsetRight(), 37);
  EXPECT_EQ(viewPort.offsetTop(), 0);
  EXPECT_DOUBLE_EQ(viewPort.offsetBottom(), chart->xAxis()->labelRotatedHeight + 2);
  EXPECT_GT(chart->xAxis()->labelRotatedHeight, 8);  // a 10-point label

  // Without labels the minimum offset rules every side.
  chart->minOffset = 12;
  chart->xAxis()->drawLabels = false;
  chart->leftAxis()->enabled = false;
  chart->rightAxis()->enabled = false;
  chart->notifyDataSetChanged();
  // 12 off each side leaves 300 - 24 = 276 by 200 - 24 = 176.
  EXPECT_EQ(viewPort.contentRect(), Rect::make(12, 12, 276, 176));

  // The view's size carries through to the content.
  chart->setFrame(Rect::make(0, 0, 200, 100));
  // Again 24 less each way, this time without a call to notifyDataSetChanged().
  EXPECT_EQ(viewPort.contentRect(), Rect::make(12, 12, 176, 76));
}

TEST_F(ChartFixture, LabelsAreDrawnBesideTheContentAndLogged) {
  chart->xAxis()->setAxisMinimum(0);
  chart->xAxis()->setAxisMaximum(600);
  // Only the lower end is fixed; the upper one stays free and gets its ten percent of space.
  chart->leftAxis()->setAxisMinimum(0);
  chart->setData(lineData(ramp()));
  const ViewPortHandler& viewPort = *chart->viewPortHandler();
  const auto texts = drawnTexts();

  std::vector<std::string> xLabels;
  std::vector<std::string> leftLabels;
  for (const auto& t : texts) {
    // The anchor tells the axes apart: top centre for a label below the content, top right for one
    // left of it. Texts with other anchors are passed over.
    if (t.anchor == Point{0.5, 0}) {
      EXPECT_DOUBLE_EQ(t.point.y, viewPort.contentBottom() + chart->xAxis()->yOffset);
      xLabels.push_back(t.text);
    } else if (t.anchor == Point{1, 0}) {  // right-aligned: the left axis, outside
      EXPECT_DOUBLE_EQ(t.point.x, viewPort.offsetLeft() - chart->leftAxis()->xOffset);
      leftLabels.push_back(t.text);
    }
  }
  // 0...600: a raw interval of 120 becomes 200.
  EXPECT_EQ(xLabels, (std::vector<std::string>{"0", "200", "400", "600"}));
  // 0...44 (40 + 10 %): interval 8.8 -> 10.
  EXPECT_EQ(leftLabels, (std::vector<std::string>{"0", "10", "20", "30", "40"}));

  chart->leftAxis()->drawBottomYLabelEntry = false;
  chart->leftAxis()->drawTopYLabelEntry = false;
  leftLabels.clear();
  for (const auto& t : drawnTexts()) {
    if (t.anchor == Point{1, 0}) leftLabels.push_back(t.text);
  }
  // The entries 0 and 40 at the two ends go undrawn and those between them stay.
  EXPECT_EQ(leftLabels, (std::vector<std::string>{"10", "20", "30"}));
}

// Renderers replaced through the override points.
class FixedTicksRenderer : public XAxisRenderer {
 public:
  using XAxisRenderer::XAxisRenderer;
  // Grows with each drawing, so a test that checks its size must draw exactly once before.
  std::vector<double> drawnAt;
  // Ignores the range it is given; the two entries written into the axis are what the inherited
  // code then draws.
  void computeAxisValues(double, double) override { xAxis().entries = {0, 300}; }
  void drawLabels(ChartContext& context, double y, Point anchor) override {
    for (const double x : labelPositions()) drawnAt.push_back(x);
    // The inherited drawing still runs, so the labels reach the text log as usual.
    XAxisRenderer::drawLabels(context, y, anchor);
  }
};

class PrefixedLabelsRenderer : public YAxisRenderer {
 public:
  using YAxisRenderer::YAxisRenderer;
  // Draws a single text at the first position in place of one per label. It needs at least one
  // position, since front() on an empty span is undefined.
  void drawYLabels(ChartContext& context, double fixedX, std::span<const Point> positions,
                   double offset, TextAlignment alignment) override {
    context.drawText("v", Point{fixedX, positions.front().y + offset}, alignment, {});
  }
};

TEST_F(ChartFixture, ReplacedRenderersDrawTheAxes) {
  chart->setData(lineData(ramp()));
  // Built on the chart's own view port, axis and transformer: entries written to another axis
  // would not be the ones the chart shows.
  auto xRenderer = std::make_shared<FixedTicksRenderer>(chart->viewPortHandler(), chart->xAxis(),
                                                        chart->transformer(AxisDependency::left));
  chart->setXAxisRenderer(xRenderer);
  chart->setRightYAxisRenderer(std::make_shared<PrefixedLabelsRenderer>(
      chart->viewPortHandler(), chart->rightAxis(), chart->transformer(AxisDependency::right)));
  std::vector<std::string> xTexts;
  int rightTexts = 0;
  for (const auto& t : drawnTexts()) {
    if (t.anchor == Point{0.5, 0}) xTexts.push_back(t.text);
    if (t.text == "v") ++rightTexts;
  }
  EXPECT_EQ(xTexts, (std::vector<std::string>{"0", "300"}));
  EXPECT_EQ(rightTexts, 1);
  const ViewPortHandler& viewPort = *chart->viewPortHandler();
  ASSERT_EQ(xRenderer->drawnAt.size(), 2u);
  EXPECT_DOUBLE_EQ(xRenderer->drawnAt[0], viewPort.contentLeft());
  // The data run from 0 to 600, so 300 falls halfway across the content.
  EXPECT_DOUBLE_EQ(xRenderer->drawnAt[1], viewPort.contentLeft() + viewPort.contentWidth() / 2);

  chart->setXAxisRenderer(nullptr);  // back to the default
  EXPECT_NE(chart->xAxisRenderer(), xRenderer);
}

TEST_F(ChartFixture, TouchPicksTheNearestXThenTheNearestYWithoutALimit) {
  EXPECT_EQ(chart->highlightForTouch(Point{10, 10}), std::nullopt);  // no data

  chart->leftAxis()->setAxisMinimum(0);
  chart->setData(lineData({{0, 0}, {10, 10}, {10, 30}, {20, 5}}));
  const Transformer& t = *chart->transformer(AxisDependency::left);
  // Takes data values, turns them into the touch point that lies there, and gives the index
  // picked, or -1 for none, which no entry can have.
  const auto pick = [&](double x, double y) {
    const auto h = chart->highlightForTouch(t.pixelForValues(x, y));
    return h ? static_cast<int>(h->entryIndex) : -1;
  };
  // 9 is 1 away from x 10 and 9 away from x 0. Among the two entries at 10, y 28 is 2 away from 30
  // and 18 away from 10.
  EXPECT_EQ(pick(9, 28), 2);    // x 10 is nearest; of its two entries, y 30 is nearer
  EXPECT_EQ(pick(11, 12), 1);   // the same x, now nearer to y 10
  // 14 is 4 away from x 10 and 6 away from x 20. The height plays no part until the x is settled.
  EXPECT_EQ(pick(14, 100), 2);  // far above: still x 10, whose upper entry is nearer
  EXPECT_EQ(pick(16, 0), 3);    // nearer to x 20
  EXPECT_EQ(pick(-50, 0), 0);   // outside the data: the first entry, no distance limit
  const auto h = chart->highlightForTouch(t.pixelForValues(20, 5));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->x, 20);
  EXPECT_EQ(h->y, 5);
  EXPECT_EQ(h->dataSetIndex, 0u);
}

TEST_F(ChartFixture, FillRisesFromTheBaselineAndTheLineKeepsItsColour) {
  // With no offset and no axes the content fills the view, which puts the border on the image's
  // edge.
  chart->minOffset = 0;
  chart->xAxis()->enabled = false;
  chart->leftAxis()->enabled = false;
  chart->rightAxis()->enabled = false;
  // Fixes the baseline at 0. The free upper end becomes 40 + 4 = 44, which leaves room to look
  // above the line at 42.
  chart->leftAxis()->setAxisMinimum(0);
  chart->drawBorders = true;
  chart->borderColor = kBorder;
  chart->borderLineWidth = 2;
  // A level line, so the fill is equally high at every x and its alpha depends on y alone.
  auto data = lineData({{0, 40}, {10, 40}});
  auto set = data->dataSet(0);
  set->color = kLineBlue;
  set->lineWidth = 2;
  set->drawCirclesEnabled = false;
  set->drawValuesEnabled = false;
  set->drawFilledEnabled = true;
  set->fillAlpha = 1;
  // Both stops are the same blue and differ only in alpha, so the fill fades without changing its
  // hue.
  set->fillGradient = ChartGradientFill{GradientStops{{kLineBlue.withAlpha(0), kLineBlue}, {}}, 90};
  chart->setData(data);
  const auto image = Renderer::render(*chart, 1);

  const Point line = chart->transformer(AxisDependency::left)->pixelForValues(5, 40);
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, line.x, line.y), kLineBlue));
  // The content's edge carries the border.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, 150, 0.5), kBorder));
  // The fill's alpha grows from the baseline (y 0) up to the line (y 40), colour unchanged.
  const Transformer& t = *chart->transformer(AxisDependency::left);
  double previous = -1;
  for (const double y : {4.0, 12.0, 20.0, 28.0, 36.0}) {
    const Point p = t.pixelForValues(5, y);
    const Color c = pixelAtPoint(*image, p.x, p.y);
    EXPECT_GT(c.alpha, previous) << y;
    // The gradient spans 0 to 40, so y 4 should have an alpha of 0.1 and y 36 one of 0.9.
    EXPECT_NEAR(c.alpha, y / 40, 0.05) << y;
    previous = c.alpha;
  }
  // Above the line nothing is drawn.
  const Point above = t.pixelForValues(5, 42);
  EXPECT_EQ(pixelAtPoint(*image, above.x, above.y).alpha, 0);
}

TEST_F(ChartFixture, ALongJaggedLineLooksAsOneStrokeOfIt) {
  // A speed graph of a thousand entries at a phone's scale, in each mode: the picture is the one
  // stroke of the whole line.
  chart->minOffset = 0;
  // Everything but the line is switched off, because the picture it is compared with holds nothing
  // else.
  chart->xAxis()->enabled = false;
  chart->leftAxis()->enabled = false;
  chart->rightAxis()->enabled = false;
  for (AxisBase* axis : {static_cast<AxisBase*>(chart->xAxis().get()),
                         static_cast<AxisBase*>(chart->leftAxis().get()),
                         static_cast<AxisBase*>(chart->rightAxis().get())}) {
    axis->drawGridLines = false;
  }
  chart->legend.enabled = false;
  chart->chartDescription.enabled = false;
  std::vector<ChartDataEntry> entries;
  std::uint32_t seed = 99;
  for (int i = 0; i < 1000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The fixed seed gives
    // the same line on each run.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^24 lie in 0 up to but not including 1, so the speeds stay
    // below 30.
    entries.push_back({i * 0.1, static_cast<double>(seed >> 8) / (1u << 24) * 30});
  }
  for (const LineChartMode mode : {LineChartMode::linear, LineChartMode::stepped}) {
    auto data = lineData(entries);
    auto set = data->dataSet(0);
    set->mode = mode;
    set->color = kLineBlue;
    set->lineWidth = 2;
    set->drawCirclesEnabled = false;
    set->drawValuesEnabled = false;
    chart->setData(data);
    ImageContext drawn(chart->bounds().size, 3);
    chart->draw(drawn.context(), chart->bounds());

    ImageContext whole(chart->bounds().size, 3);
    // Taken after setData, since the mapping depends on the range of the data.
    const Transformer& t = *chart->transformer(AxisDependency::left);
    Path line;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Point p = t.pixelForValues(entries[i].x, entries[i].y);
      if (i == 0) {
        line.moveTo(p);
        continue;
      }
      if (mode == LineChartMode::stepped) {
        // A step goes level to the new x at the old height and only then up or down: from (0, a)
        // to (0.1, b) it passes (0.1, a).
        line.lineTo(Point{p.x, t.pixelForValues(entries[i - 1].x, entries[i - 1].y).y});
      }
      line.lineTo(p);
    }
    // The chart confines its line to the content, so the reference must lose the same parts of the
    // stroke at the edges.
    whole.context().clip(chart->viewPortHandler()->contentRect());
    whole.context().stroke(line, kLineBlue, chartLineStyle(2));

    const auto picture = drawn.makeImage();
    const auto expected = whole.makeImage();
    int apart = 0;
    for (int y = 0; y < picture->pixelHeight(); ++y) {
      for (int x = 0; x < picture->pixelWidth(); ++x) {
        const Color a = picture->pixel(x, y);
        const Color b = expected->pixel(x, y);
        // Colours are weighted by alpha, so that a difference in hue counts only as far as it can
        // be seen: full red against none at alpha 0.01 is a difference of 0.01.
        const double most =
            std::max({std::abs(a.alpha - b.alpha), std::abs(a.red * a.alpha - b.red * b.alpha),
                      std::abs(a.green * a.alpha - b.green * b.alpha),
                      std::abs(a.blue * a.alpha - b.blue * b.alpha)});
        // Cairo rounds an outline cut at a strip's edge a little differently: a few levels.
        ASSERT_LE(most, 4.5 / 255) << x << "," << y;
        apart += most > 0 ? 1 : 0;
      }
    }
    // The check in the loop bounds how far one pixel may be off; this one bounds how many may be
    // off at all. 900 by 600 pixels allow fewer than 10800, or 2 percent.
    EXPECT_LT(apart, picture->pixelWidth() * picture->pixelHeight() / 50) << "few pixels at all";
  }
}

TEST_F(ChartFixture, ClearCirclesDrawNothingAndOpaqueOnesShow) {
  chart->leftAxis()->setAxisMinimum(0);
  auto data = lineData({{0, 10}, {10, 20}, {20, 10}});
  auto set = data->dataSet(0);
  set->drawValuesEnabled = false;
  set->circleRadius = 6.5;
  // Without holes, circleColors alone decides what a circle shows.
  set->drawCircleHoleEnabled = false;
  set->circleColors = {Color::clear()};
  chart->setData(data);
  const auto clear = Renderer::render(*chart, 1)->encodePNG();
  set->drawCirclesEnabled = false;
  // Byte for byte the same image, so clear circles must not leave even a faint trace. The set is
  // changed in place and the next rendering picks that up without a new setData.
  EXPECT_EQ(Renderer::render(*chart, 1)->encodePNG(), clear);

  set->drawCirclesEnabled = true;
  set->circleColors = {kBorder};
  const auto image = Renderer::render(*chart, 1);
  const Point p = chart->transformer(AxisDependency::left)->pixelForValues(10, 20);
  // 4 across and 3 down is 5 from the centre, inside the radius of 6.5.
  EXPECT_TRUE(colorNear(pixelAtPoint(*image, p.x + 4, p.y + 3), kBorder));
}

TEST_F(ChartFixture, TapPicksAnEntryAndTellsTheDelegate) {
  chart->setData(lineData(ramp()));
  const Point p = chart->transformer(AxisDependency::left)->pixelForValues(400, 40);
  // The nearest x decides, so landing 20 points below the entry does not matter, and 3 points
  // aside is still far from the neighbours at x 200 and 600.
  window->tap(Point{p.x + 3, p.y + 20});
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"selected"}));
  EXPECT_EQ(delegate->selectedIndices, (std::vector<std::size_t>{2}));
  ASSERT_EQ(chart->highlighted().size(), 1u);
  EXPECT_EQ(chart->highlighted()[0].entryIndex, 2u);

  env.advance(1);  // not a double tap
  chart->highlightPerTapEnabled = false;
  window->tap(p);
  // Still the one event from the first tap.
  EXPECT_EQ(delegate->events.size(), 1u);

  chart->setData(lineData(ramp()));  // new data clears the highlight, untold
  EXPECT_TRUE(chart->highlighted().empty());
  EXPECT_EQ(delegate->events.size(), 1u);
}

TEST_F(ChartFixture, PinchZoomsHorizontallyAndDragMovesTheZoomedContent) {
  chart->scaleYEnabled = false;
  // Otherwise a drag that cannot move the content would pick entries and add events of its own.
  chart->highlightPerDragEnabled = false;
  chart->setData(lineData(ramp()));
  const ViewPortHandler& viewPort = *chart->viewPortHandler();

  // Fully zoomed out a drag cannot move anything and picks nothing.
  window->pan({Point{150, 100}, Point{130, 100}, Point{100, 100}});
  EXPECT_TRUE(delegate->events.empty());

  // The fingers start 20 points apart and end 60 apart, a factor of 3. The check asks for more
  // than 2.5, which leaves room for movement spent before the pinch is recognised.
  auto a = window->beginTouch(Point{140, 100});
  auto b = window->beginTouch(Point{160, 100});
  window->moveTouch(a, Point{120, 100});
  window->moveTouch(b, Point{180, 100});
  window->endTouch(a);
  window->endTouch(b);
  EXPECT_GT(viewPort.scaleX(), 2.5);
  EXPECT_EQ(viewPort.scaleY(), 1);
  EXPECT_NE(std::find(delegate->events.begin(), delegate->events.end(), "scaled"),
            delegate->events.end());
  EXPECT_EQ(delegate->lastScaleY, 1);

  // Drops the events of the pinch, so that what follows belongs to the drag alone.
  delegate->events.clear();
  const double transX = viewPort.transX();
  window->pan({Point{150, 100}, Point{170, 100}, Point{200, 100}});
  // The drag covers 200 - 150 = 50 points. The translation stops at 0, where the content's left
  // edge meets the start of the data.
  EXPECT_NEAR(viewPort.transX(), std::min(0.0, transX + 50), 1e-9);
  EXPECT_FALSE(delegate->events.empty());
  // all_of holds for an empty list too, which is why the list is checked for events first.
  EXPECT_TRUE(std::all_of(delegate->events.begin(), delegate->events.end(),
                          [](const std::string& e) { return e == "translated"; }));
}

TEST_F(ChartFixture, DragPicksEntriesWhenItCannotMoveTheContent) {
  chart->setData(lineData(ramp()));
  const Transformer& t = *chart->transformer(AxisDependency::left);
  const Point from = t.pixelForValues(0, 0);
  const Point to = t.pixelForValues(600, 30);
  // The content is not zoomed and cannot move, so the drag selects. Its first step is level, which
  // makes it a horizontal drag, and it ends on the entry at x 600, index 3.
  window->pan({from, Point{from.x + 15, from.y}, to});
  EXPECT_FALSE(delegate->selectedIndices.empty());
  EXPECT_EQ(delegate->selectedIndices.back(), 3u);
}

TEST_F(ChartFixture, DoubleTapZoomsOnlyWhenAllowed) {
  chart->setData(lineData(ramp()));
  chart->doubleTapToZoomEnabled = false;
  window->tap(Point{150, 100});
  window->tap(Point{150, 100});
  // Lets the time for a double tap run out, so the next pair of taps is not joined to this one.
  env.advance(1);
  EXPECT_EQ(chart->viewPortHandler()->scaleX(), 1);
  chart->doubleTapToZoomEnabled = true;
  window->tap(Point{150, 100});
  window->tap(Point{150, 100});
  env.advance(1);
  // One zoom step from a scale of 1. Had the earlier taps counted as well, the scale would be
  // larger.
  EXPECT_DOUBLE_EQ(chart->viewPortHandler()->scaleX(), 1.4);
}

TEST_F(ChartFixture, KeepsTheDataAtTheLeftEdgeWhenTheSizeChanges) {
  chart->keepPositionOnRotation = true;
  chart->setData(lineData(ramp()));
  chart->zoom(3, 1, Point{200, 100});
  const Transformer& t = *chart->transformer(AxisDependency::left);
  const ViewPortHandler& viewPort = *chart->viewPortHandler();
  // Only x is read, so the 0 passed for y has no effect on the result.
  const double before = t.valueForTouchPoint(Point{viewPort.contentLeft(), 0}).x;
  // Width and height both change. The scale stays at 3, so the translation in points has to be
  // worked out anew to keep the same data value at the left edge.
  chart->setFrame(Rect::make(0, 0, 250, 300));
  EXPECT_NEAR(t.valueForTouchPoint(Point{viewPort.contentLeft(), 0}).x, before, 1e-6);
  EXPECT_EQ(viewPort.scaleX(), 3);
}

TEST_F(ChartFixture, CustomEmptyLegendDrawsNothingAndTheDefaultNamesTheSet) {
  chart->setData(lineData(ramp()));
  // Redraws the chart on each call and counts the texts equal to the label that lineData gives its
  // set.
  const auto named = [&] {
    const auto texts = drawnTexts();
    return std::count_if(texts.begin(), texts.end(),
                         [](const ChartTextDraw& t) { return t.text == "Line"; });
  };
  EXPECT_EQ(named(), 1);
  // An empty custom list replaces the entries made from the data sets, and the next drawing
  // follows it without new data.
  chart->legend.setCustom({});
  EXPECT_EQ(named(), 0);
}

}  // namespace
}  // namespace platform::charts
