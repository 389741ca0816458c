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
    for (int i = 0; i < kCount; ++i) points.push_back(blocks.make(blocksTestPoint(i)));
  }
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

}  // namespace
}  // namespace korvane
