// The names of objects' first records: the same for the same object, apart for any other, and in
// the order the objects were made.

#include "platform/cloud/record_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace platform {
namespace {

TEST(RecordNameTest, AnObjectAlwaysGetsItsOwnNameInTheOrderObjectsWereMade) {
  const std::string install = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
  EXPECT_EQ(recordNameFor(install, "RoutePoint", 255),
            "3F2504E04F8941D3.RoutePoint.00000000000000FF");
  EXPECT_EQ(recordNameFor(install, "RoutePoint", 255), recordNameFor(install, "RoutePoint", 255));
  // another object, another entity, another install: another name
  const std::set<std::string> apart = {
      recordNameFor(install, "RoutePoint", 255), recordNameFor(install, "RoutePoint", 256),
      recordNameFor(install, "RouteInfo", 255),
      recordNameFor("9B2C1E77-0000-4000-8000-000000000000", "RoutePoint", 255)};
  EXPECT_EQ(apart.size(), 4u);
  // identifiers in fixed width: names sort as the objects were made, past 2^32 too
  std::vector<std::string> names;
  for (std::int64_t id : {1LL, 2LL, 15LL, 16LL, 4'294'967'296LL, 9'007'199'254'740'993LL}) {
    names.push_back(recordNameFor(install, "RoutePoint", id));
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

}  // namespace
}  // namespace platform
