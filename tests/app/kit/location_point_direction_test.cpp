#include "app/kit/location_point_direction.hpp"

#include <gtest/gtest.h>

#include "tracking/point_type.hpp"

namespace korvane {
namespace {

using trellium::PointType;

TEST(LocalizedDirectionTest, UsesTheCompassKeys) {
  platform::LocalizationTable table({{"CompassDirections__N", "North"},
                                     {"CompassDirections__SW", "Southwest"},
                                     {"CompassDirections__N/A", "-"}});
  auto at = [](double heading) {
    return trellium::LocationPoint(PointType::moving(), 0, 0, 0, 0, 0, {}, heading);
  };
  EXPECT_EQ(localizedDirection(at(10), table), "North");
  EXPECT_EQ(localizedDirection(at(220), table), "Southwest");
  EXPECT_EQ(localizedDirection(at(22.5), table), "-");          // between sectors
  EXPECT_EQ(localizedDirection(at(100), table), "Not__found");  // key missing from the table
}

}  // namespace
}  // namespace korvane
