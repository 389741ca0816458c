#include "app/storage/location_point_blocks.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

trellium::LocationPoint blocksTestPoint(int i) {
  return trellium::LocationPoint(trellium::PointType::moving(), i, 1, 2, 3, 4,
                                 platform::Coordinate2D{double(i), -double(i)}, 5);
}

// Enough points to fill several blocks of growing size: each point is its own object, and the
// blocks go once the last of their points does.
TEST(LocationPointBlocksTest, PointsAcrossBlocksAreSeparateAndFreedWithTheirLastHolder) {
  constexpr int kCount = int(LocationPointBlocks::kFirstBlock) * 7 + 5;
  std::vector<trellium::LocationPointPtr> points;
  {
    LocationPointBlocks blocks;
    for (int i = 0; i < kCount; ++i) blocks.append(blocksTestPoint(i));
    EXPECT_EQ(blocks.pending(), std::size_t(kCount));
    blocks.takeInto(points);
    EXPECT_EQ(blocks.pending(), 0u);
  }
  ASSERT_EQ(points.size(), std::size_t(kCount));
  points[1]->setSpeed(99);  // changes that point alone
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(points[i]->timestamp(), double(i));
    EXPECT_EQ(points[i]->coordinate().longitude, -double(i));
    EXPECT_EQ(points[i]->speed(), i == 1 ? 99.0 : 3.0);
  }
  std::weak_ptr<trellium::LocationPoint> first = points.front();
  std::weak_ptr<trellium::LocationPoint> last = points.back();
  const auto kept = points.front();
  points.clear();
  EXPECT_FALSE(first.expired());  // its block stays while a point of it is held
  EXPECT_TRUE(last.expired());
  EXPECT_EQ(kept->timestamp(), 0.0);
}

// Taken a page at a time (a page ending inside a block, blocks growing past the largest size,
// which fills a huge page): each page holds the points appended since the page before, in order.
TEST(LocationPointBlocksTest, PagesHandOutEachPointOnceInOrderThroughTheLargestBlocks) {
  const int count = int(LocationPointBlocks::kLargestBlock) * 3 + 17;
  constexpr std::size_t kPage = 1000;
  LocationPointBlocks blocks;
  std::vector<trellium::LocationPointPtr> all;
  std::vector<trellium::LocationPointPtr> page;
  for (int i = 0; i < count; ++i) {
    blocks.append(blocksTestPoint(i));
    if (blocks.pending() < kPage && i + 1 < count) continue;
    page.clear();
    blocks.takeInto(page);
    EXPECT_EQ(page.size(), i + 1 < count ? kPage : std::size_t(count) % kPage);
    all.insert(all.end(), page.begin(), page.end());
  }
  page.clear();
  ASSERT_EQ(all.size(), std::size_t(count));
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(all[i]->timestamp(), double(i)) << i;
    ASSERT_EQ(all[i]->coordinate().latitude, double(i)) << i;
  }
  EXPECT_EQ(all[count - 1].get() - all[count - 2].get(), 1);  // neighbours in one block
}

}  // namespace
}  // namespace korvane
