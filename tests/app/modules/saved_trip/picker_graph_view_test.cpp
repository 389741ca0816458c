#include "app/modules/saved_trip/picker_graph_view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/modules/saved_trip/graph_axis_formatters.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace korvane {
namespace {

using platform::Point;
using platform::charts::AxisDependency;
using platform::charts::ChartDataEntry;

class RecordingPickerDelegate : public PickerGraphViewDelegate {
 public:
  std::vector<std::size_t> told;
  void didSelectEntry(std::size_t index) override { told.push_back(index); }
};

/// Entries a minute apart, each a different value.
TripGraphConfiguration minutes(std::size_t count, double base = 10) {
  std::vector<ChartDataEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    entries.emplace_back(60.0 * static_cast<double>(i), base + static_cast<double>(i % 3) * 5);
  }
  const double duration = count > 1 ? 60.0 * static_cast<double>(count - 1) : 60;
  return {std::move(entries), "km/h", std::make_shared<SpeedFormatter>(), 0, duration, 5};
}

class PickerGraphViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = platform::Window::create(platform::Rect::make(0, 0, 390, 350));
    picker = PickerGraphView::create(platform::Rect::make(0, 0, 390, 350));
    picker->delegate = delegate;
    window->addSubview(picker);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }

  GraphView& graph() { return *picker->graphView.lock(); }
  platform::ImageView& marker() { return *picker->pickerMarker.lock(); }
  platform::View& indicator() { return *picker->pickerMarkerVerticalIndicator.lock(); }

  /// Where entry `index` lies in the window.
  Point entryInWindow(std::size_t index) {
    const auto& entry = graph().data()->dataSet(0)->entries().at(index);
    const Point inChart =
        graph().transformer(AxisDependency::right)->pixelForValues(entry.x, entry.y);
    return graph().convert(inChart, window.get());
  }

  /// The marker stands on the picked entry: its leading constant and its indicator's centre.
  void expectMarkerOn(std::size_t index) {
    window->layoutIfNeeded();
    const auto& entry = graph().data()->dataSet(0)->entries().at(index);
    const double x = graph().transformer(AxisDependency::right)->pixelForValues(entry.x, 0).x;
    EXPECT_DOUBLE_EQ(picker->pickerLeadingConstraint.lock()->constant(), x - 29.5);
    EXPECT_DOUBLE_EQ(indicator().frame().midX(), graph().frame().minX() + x);
    EXPECT_FALSE(marker().isHidden());
    EXPECT_FALSE(indicator().isHidden());
  }

  void tapButton(const std::weak_ptr<platform::Button>& button) {
    const auto shown = button.lock();
    window->tap(
        shown->convert(Point{shown->bounds().midX(), shown->bounds().midY()}, window.get()));
  }

  platform::testing::TaskEnvironment env;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<PickerGraphView> picker;
  std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
};

TEST_F(PickerGraphViewTest, ConfiguringPicksTheFirstEntryAndTheButtonsStepWithinTheEntries) {
  picker->configure(minutes(3));
  EXPECT_EQ(delegate->told, (std::vector<std::size_t>{0}));
  expectMarkerOn(0);

  tapButton(picker->minusButton);  // at the first entry: nothing
  tapButton(picker->plusButton);
  tapButton(picker->plusButton);
  tapButton(picker->plusButton);  // at the last entry: nothing
  EXPECT_EQ(delegate->told, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(picker->lastEntryIndex(), 2u);
  expectMarkerOn(2);
  tapButton(picker->minusButton);
  EXPECT_EQ(delegate->told.back(), 1u);

  // A new configuration (the other graph) keeps the entry and tells it again.
  picker->configure(minutes(3, 400));
  EXPECT_EQ(delegate->told, (std::vector<std::size_t>{0, 1, 2, 1, 1}));
  expectMarkerOn(1);
}

TEST_F(PickerGraphViewTest, DraggingTheMarkerAndTappingTheGraphPickTheNearestEntry) {
  picker->configure(minutes(5));
  delegate->told.clear();
  // A drag that stays on the entry tells it at every step.
  const Point start =
      marker().convert(Point{marker().bounds().midX(), marker().bounds().midY()}, window.get());
  window->pan({start, Point{start.x + 12, start.y}, Point{start.x + 14, start.y}});
  ASSERT_FALSE(delegate->told.empty());
  EXPECT_TRUE(std::all_of(delegate->told.begin(), delegate->told.end(),
                          [](std::size_t i) { return i == 0; }));
  // The drag is measured in the picker's container, 45 points left of the chart.
  delegate->told.clear();
  const Point third = entryInWindow(3);
  window->pan({start, Point{start.x + 30, start.y}, Point{third.x, start.y}});
  EXPECT_EQ(delegate->told.back(), 3u);
  expectMarkerOn(3);

  delegate->told.clear();
  const Point first = entryInWindow(1);
  window->tap(Point{first.x, first.y + 5});
  EXPECT_EQ(delegate->told, (std::vector<std::size_t>{1}));
  expectMarkerOn(1);
}

TEST_F(PickerGraphViewTest, ZoomingHidesTheMarkerUntilScrolledBackToTheEntry) {
  picker->configure(minutes(11));
  delegate->told.clear();
  // Pinch open at the right end: entry 0 leaves the visible part.
  const Point right = entryInWindow(9);
  auto a = window->beginTouch(Point{right.x - 10, right.y});
  auto b = window->beginTouch(Point{right.x + 10, right.y});
  window->moveTouch(a, Point{right.x - 60, right.y});
  window->moveTouch(b, Point{right.x + 60, right.y});
  window->endTouch(a);
  window->endTouch(b);
  window->layoutIfNeeded();
  EXPECT_TRUE(marker().isHidden());
  EXPECT_TRUE(indicator().isHidden());
  // Drag the content right as far as it goes: entry 0 comes back, and so does the marker.
  const Point middle = entryInWindow(5);
  for (int i = 0; i < 10 && graph().viewPortHandler()->transX() < 0; ++i) {
    window->pan({Point{120, middle.y}, Point{180, middle.y}, Point{300, middle.y}});
  }
  expectMarkerOn(0);
  EXPECT_TRUE(delegate->told.empty());  // zooming and scrolling pick nothing
}

TEST_F(PickerGraphViewTest, WithoutDataOrEntriesNothingIsPickedOrTold) {
  tapButton(picker->plusButton);
  const Point start = marker().convert(Point{29.5, 15}, window.get());
  window->pan({start, Point{start.x + 40, start.y}, Point{start.x + 80, start.y}});
  EXPECT_TRUE(delegate->told.empty());
  EXPECT_EQ(picker->lastEntryIndex(), 0u);

  picker->configure(minutes(0));  // a trip whose points all lie before its creation
  tapButton(picker->plusButton);
  tapButton(picker->minusButton);
  EXPECT_TRUE(delegate->told.empty());
}

}  // namespace
}  // namespace korvane
