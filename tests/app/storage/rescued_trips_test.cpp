// What a damage error says of its rescue folder reads back as it was put in, and a count that
// does not read names no trips rather than ending the program.

#include "app/storage/rescued_trips.hpp"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(RescuedTripsTest, WhatAnErrorSaysOfItsRescueReadsBack) {
  const RescuedTrips put{"/data/Documents/TrackedRoutes.sqlite rescue", RescuedTrips::Kept::partly,
                         3};
  platform::StoreError damage;
  put.describeIn(damage);
  const auto read = RescuedTrips::of(damage);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->folder, put.folder);
  EXPECT_EQ(read->kept, RescuedTrips::Kept::partly);
  EXPECT_EQ(read->savedTrips, 3u);

  EXPECT_FALSE(RescuedTrips::of(platform::StoreError{})) << "no folder named";

  for (const char* count : {"", "three", "3 trips", "-1", "99999999999999999999999"}) {
    SCOPED_TRACE(count);
    platform::StoreError said = damage;
    said.userInfo["rescuedSavedTrips"] = count;
    const auto rescued = RescuedTrips::of(said);
    ASSERT_TRUE(rescued);
    EXPECT_EQ(rescued->savedTrips, 0u);
    EXPECT_EQ(rescued->folder, put.folder);
  }
}

}  // namespace
}  // namespace korvane
