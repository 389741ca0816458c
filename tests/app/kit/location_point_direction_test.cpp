/*
 * Checks that a point's heading picks the right compass key and that the localized text is the one
 * for that key.
 */
#include "app/kit/location_point_direction.hpp"

#include <gtest/gtest.h>

#include "tracking/point_type.hpp"

namespace korvane {
namespace {

using trellium::PointType;

TEST(LocalizedDirectionTest, NamesTheCompassSectorOfTheHeading) {
  struct Case {
    double heading;  // degrees
    LocalizationKey key;
  };
  const Case cases[] = {
      {10, LocalizationKey::compassDirectionsN},
      {220, LocalizationKey::compassDirectionsSW},
      {22.5, LocalizationKey::compassDirectionsNA},  // between sectors
  };
  for (const auto& c : cases) {
    // Only the heading varies. 220 is within 22.5 degrees of south-west at 225, while 22.5 is
    // equally far from north at 0 and north-east at 45.
    const trellium::LocationPoint point(PointType::moving(), 0, 0, 0, 0, 0, {}, c.heading);
    EXPECT_EQ(directionKey(point), c.key) << c.heading;
    EXPECT_EQ(localizedDirection(point), localized(c.key)) << c.heading;
  }
}

}  // namespace
}  // namespace korvane
