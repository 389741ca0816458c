/*
 * Places a 300 by 200 chart at the origin of a larger window, so a point in the window is the same
 * point in the chart. Touches sent to the window end up as delegate calls, while drawing goes to a
 * bitmap and leaves its texts in a log; tests read either record afterwards.
 */
#pragma once

// A chart in a window for the chart tests, with a delegate that records what it is told.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/charts/view/line_chart_view.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/window.hpp"

namespace platform::charts {

class RecordingDelegate : public ChartViewDelegate {
 public:
  // One list for all four callbacks, so it also shows their order.
  std::vector<std::string> events;
  std::vector<std::size_t> selectedIndices;
  double lastScaleX = 1;
  double lastScaleY = 1;

  void chartValueSelected(LineChartView& chart, const ChartDataEntry& entry,
                          const Highlight& highlight) override {
    events.push_back("selected");
    // Looks only in the first data set, the one lineData makes. An entry not found there becomes
    // 999 rather than an exception, and the test's comparison fails.
    selectedIndices.push_back(chart.data()->dataSet(0)->entryIndex(entry).value_or(999));
  }
  void chartValueNothingSelected(LineChartView&) override { events.push_back("nothing"); }
  void chartScaled(LineChartView&, double scaleX, double scaleY) override {
    events.push_back("scaled");
    lastScaleX = scaleX;
    lastScaleY = scaleY;
  }
  void chartTranslated(LineChartView&, double, double) override { events.push_back("translated"); }
};

/// A line data set of the points, drawn against `axis`.
inline std::shared_ptr<LineChartData> lineData(const std::vector<ChartDataEntry>& entries,
                                               AxisDependency axis = AxisDependency::left) {
  auto set = std::make_shared<LineChartDataSet>(entries, "Line");
  set->axisDependency = axis;
  return std::make_shared<LineChartData>(std::vector{set});
}

class ChartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 400, 300));
    chart = std::make_shared<LineChartView>(Rect::make(0, 0, 300, 200));
    window->addSubview(chart);
    window->makeKeyAndVisible();
    chart->setDelegate(delegate);
    chart->setDrawLog(log);
  }

  /// The texts logged while drawing the chart once.
  std::vector<ChartTextDraw> drawnTexts() {
    // Without this, texts from earlier draws would be counted again.
    log->clear();
    ImageContext canvas(chart->bounds().size, 1);
    chart->draw(canvas.context(), chart->bounds());
    return log->texts();
  }

  // Declared first and so destroyed last, after the window and the chart.
  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
  std::shared_ptr<LineChartView> chart;
  // Made with the fixture, before SetUp hands it and the log to the chart.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ChartDrawLog> log = std::make_shared<ChartDrawLog>();
};

}  // namespace platform::charts
