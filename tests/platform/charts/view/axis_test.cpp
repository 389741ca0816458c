/*
 * Checks the arithmetic behind the chart axes without drawing anything: how a raw interval is
 * rounded, where labels fall, how the range follows from the data, how wide a value axis is and
 * how a label is written. Where a table of cases drives an axis, each case gets a fresh one so
 * that no setting carries over. The renderer leaves its results in the axis it was given, which is
 * where the test reads them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/charts/view/axis_renderer.hpp"
#include "platform/charts/view/transformer.hpp"
#include "platform/charts/view/view_port_handler.hpp"
#include "platform/charts/view/y_axis.hpp"
#include "platform/charts/view/y_axis_renderer.hpp"

namespace platform::charts {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(AxisTest, NiceNumbersAreOneTwoOrFiveTimesAPowerOfTen) {
  const std::vector<std::pair<double, double>> cases{
      {1, 1},    {1.2, 2},     {2, 2},        {2.1, 5},   {5, 5},     {5.5, 10},
      {9.9, 10}, {0.03, 0.05}, {0.011, 0.02}, {120, 200}, {700, 1000}};
  for (const auto& [value, nice] : cases) {
    // The tolerance scales with the result, 2e-14 for 0.02 and 1e-9 for 1000, because decimal
    // fractions are not exact in binary.
    EXPECT_NEAR(niceNumberAtLeast(value), nice, nice * 1e-12) << value;
  }
}

struct LabelCase {
  const char* name;
  double min, max;
  bool granularityEnabled;
  double granularity;
  std::vector<double> entries;
  int decimals;
};

TEST(AxisTest, DefaultLabelsSitAtMultiplesOfANiceInterval) {
  // The entries follow from a fifth of the range, rounded up to a nice number: 3 to 97 gives 18.8,
  // so 20, and -7 to 7 gives 2.8, so 5. Labels are the multiples inside the range.
  const std::vector<LabelCase> cases{
      {"0-100: 20", 0, 100, false, 1, {0, 20, 40, 60, 80, 100}, 0},
      {"first >= min, last <= max", 3, 97, false, 1, {20, 40, 60, 80}, 0},
      {"raw 19.4 -> 20", 7.3, 104.3, false, 1, {20, 40, 60, 80, 100}, 0},
      {"granularity raises a small interval", 0, 2, true, 1, {0, 1, 2}, 0},
      {"fractions without granularity", 0, 2, false, 1, {0, 0.5, 1, 1.5, 2}, 1},
      {"negative range, never -0", -7, 7, false, 1, {-5, 0, 5}, 0},
      {"empty range: no labels", 4, 4, false, 1, {}, 0},
      {"NaN: no labels", kNaN, 4, false, 1, {}, 0},
  };
  auto viewPort = std::make_shared<ViewPortHandler>();
  for (const LabelCase& c : cases) {
    auto axis = std::make_shared<YAxis>();
    axis->granularityEnabled = c.granularityEnabled;
    axis->granularity = c.granularity;
    YAxisRenderer renderer(viewPort, axis, std::make_shared<Transformer>(viewPort));
    renderer.computeAxisValues(c.min, c.max);
    // Must stop the test on a mismatch, since the loop below indexes the axis entries by the
    // expected count.
    ASSERT_EQ(axis->entries.size(), c.entries.size()) << c.name;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_NEAR(axis->entries[i], c.entries[i], 1e-9) << c.name << " at " << i;
      // -0.0 compares equal to 0, so the check above cannot see the sign.
      EXPECT_FALSE(std::signbit(axis->entries[i]) && axis->entries[i] == 0) << c.name;
    }
    if (!c.entries.empty()) {
      EXPECT_EQ(axis->decimals, c.decimals) << c.name;
    }
  }
}

TEST(AxisTest, RangeKeepsFixedEndsAndAddsSpaceToFreeOnes) {
  struct Case {
    const char* name;
    std::optional<double> fixedMin, fixedMax;
    double dataMin, dataMax;
    double min, max;
  };
  // With the minimum fixed at 0 and data up to 50, the top is 50 + 0.1 * 50 = 55. With the maximum
  // fixed at 100 and data from 50, the bottom is 50 - 0.1 * 50 = 45.
  const std::vector<Case> cases{
      {"fixed min: d + 0.1 (d - m)", 0.0, {}, 3, 50, 0, 55},
      {"fixed min above the data: m + 1", 60.0, {}, 3, 50, 60, 61},
      {"fixed min equal to the data max: m + 1", 50.0, {}, 3, 50, 50, 51},
      {"both free: 10 % each side", {}, {}, 10, 20, 9, 21},
      {"both free, one value", {}, {}, 7, 7, 7, 8},
      {"fixed max", {}, 100.0, 50, 80, 45, 100},
      {"both fixed", 0.0, 10.0, 50, 80, 0, 10},
      {"no data counts as 0", 0.0, {}, kNaN, kNaN, 0, 1},
  };
  for (const Case& c : cases) {
    YAxis axis;
    // An end without a value is left free. Fixed ends have to be set before calculate(), which
    // reads them.
    if (c.fixedMin) axis.setAxisMinimum(*c.fixedMin);
    if (c.fixedMax) axis.setAxisMaximum(*c.fixedMax);
    axis.calculate(c.dataMin, c.dataMax);
    EXPECT_DOUBLE_EQ(axis.axisMinimum(), c.min) << c.name;
    EXPECT_DOUBLE_EQ(axis.axisMaximum(), c.max) << c.name;
    EXPECT_DOUBLE_EQ(axis.axisRange(), c.max - c.min) << c.name;
  }
}

TEST(AxisTest, ValueAxisWidthStaysWithinItsBounds) {
  YAxis axis;
  axis.entries = {0, 100000000};
  const double natural = axis.requiredWidth();
  EXPECT_GT(natural, 2 * axis.xOffset);
  axis.minWidth = 37;
  axis.maxWidth = 37;
  EXPECT_EQ(axis.requiredWidth(), 37);
  axis.maxWidth = 0;  // no upper bound
  EXPECT_EQ(axis.requiredWidth(), std::max(37.0, natural));
  // Labels inside the chart need no room beside it, so even the minimum width of 37 no longer
  // counts.
  axis.labelPosition = YAxisLabelPosition::insideChart;
  EXPECT_EQ(axis.requiredWidth(), 0);
}

TEST(AxisTest, DefaultFormatterWritesTheAxisDecimals) {
  YAxis axis;
  axis.decimals = 2;
  EXPECT_EQ(axis.valueFormatter().stringForValue(1.5, axis), "1.50");
  EXPECT_EQ(axis.valueFormatter().stringForValue(kNaN, axis), "-");
  axis.decimals = 0;
  // Plain number formatting would write "-0" here.
  EXPECT_EQ(axis.valueFormatter().stringForValue(-0.0, axis), "0");
}

}  // namespace
}  // namespace platform::charts
