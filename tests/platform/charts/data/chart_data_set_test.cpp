#include "platform/charts/data/chart_data_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace platform::charts {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ChartDataSetTest, FindsTheEntriesOfTheNearestXValue) {
  const ChartDataSet set({{0, 1}, {10, 2}, {10, 3}, {20, 4}});
  struct Case {
    double x;
    std::pair<std::size_t, std::size_t> range;
  };
  const Case cases[] = {
      {-5, {0, 1}},    // before the first entry
      {4, {0, 1}},     // nearer to 0
      {5, {0, 1}},     // halfway: the smaller value wins
      {6, {1, 3}},     // nearer to 10, which two entries share
      {10, {1, 3}},    // exactly on a repeated value
      {15, {1, 3}},    // halfway between 10 and 20
      {100, {3, 4}},   // after the last entry
      {kNaN, {0, 0}},  // no x: nothing
  };
  for (const Case& c : cases) EXPECT_EQ(set.entriesNearestX(c.x), c.range) << c.x;
  EXPECT_EQ(ChartDataSet().entriesNearestX(3), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(ChartDataSetTest, FindsAnEntryByIdentityBeforeEquality) {
  const ChartDataSet set({{1, 1}, {2, 2}, {2, 2}});
  EXPECT_EQ(set.entryIndex(set.entries()[2]), 2u);  // the entry itself
  const ChartDataEntry copy = set.entries()[2];
  EXPECT_EQ(set.entryIndex(copy), 1u);  // a copy: the first equal one
  EXPECT_EQ(set.entryIndex(ChartDataEntry{5, 5}), std::nullopt);
  EXPECT_EQ(set.entryForIndex(3), nullptr);
  EXPECT_EQ(set.entryForIndex(0)->y, 1);
}

TEST(ChartDataSetTest, ExtentSkipsValuesThatAreNotFinite) {
  ChartDataSet set({{1, kNaN}, {2, 5}, {3, -1}, {std::numeric_limits<double>::infinity(), 7}});
  EXPECT_EQ(set.xMin(), 1);
  EXPECT_EQ(set.xMax(), 3);
  EXPECT_EQ(set.yMin(), -1);
  EXPECT_EQ(set.yMax(), 7);
  set.replaceEntries({});
  EXPECT_TRUE(std::isnan(set.yMin()));
  EXPECT_TRUE(std::isnan(set.xMax()));
}

TEST(ChartDataEntryTest, AttachedObjectComesBackOnlyAsItsOwnType) {
  auto point = std::make_shared<int>(42);
  ChartDataEntry entry(1, 2, point);
  EXPECT_EQ(entry.data<int>(), point);
  EXPECT_EQ(entry.data<double>(), nullptr);
  EXPECT_TRUE(entry.hasData());
  EXPECT_EQ(entry, ChartDataEntry(1, 2, point));
  EXPECT_FALSE(entry == ChartDataEntry(1, 2, std::make_shared<int>(42)));  // another object
  entry.setData(std::shared_ptr<int>());
  EXPECT_FALSE(entry.hasData());
  EXPECT_EQ(entry.data<int>(), nullptr);
}

}  // namespace
}  // namespace platform::charts
