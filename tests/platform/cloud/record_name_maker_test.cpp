// New record names: valid version-7 UUIDs, in the order they were made, never twice.

#include "platform/cloud/record_name_maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace platform {
namespace {

TEST(RecordNameMakerTest, NamesAreVersion7UuidsInTheOrderMadeAndNeverRepeat) {
  RecordNameMaker maker;
  const std::int64_t start = 1'765'800'000'000;  // 2025-12-15, in milliseconds
  std::vector<std::string> names;
  // many names within one millisecond, then a later one
  for (int i = 0; i < 5000; ++i) names.push_back(maker.next(start));
  names.push_back(maker.next(start + 1));
  for (const auto& name : names) {
    ASSERT_EQ(name.size(), 36u) << name;
    EXPECT_EQ(name[8], '-');
    EXPECT_EQ(name[13], '-');
    EXPECT_EQ(name[18], '-');
    EXPECT_EQ(name[23], '-');
    EXPECT_EQ(name[14], '7') << name;                                          // the version
    EXPECT_NE(std::string("89AB").find(name[19]), std::string::npos) << name;  // the variant
  }
  // the first 48 bits are the time
  const auto timeOf = [](const std::string& name) {
    return std::stoll(name.substr(0, 8) + name.substr(9, 4), nullptr, 16);
  };
  EXPECT_EQ(timeOf(names.front()), start);
  EXPECT_EQ(timeOf(names.back()), start + 1);
  // counted up from a random 48-bit start, so in order unless that start was within 5,000 of the
  // end (a chance of one in fifty billion)
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // another maker (another install) draws another random part
  EXPECT_NE(RecordNameMaker().next(start), RecordNameMaker().next(start));
}

}  // namespace
}  // namespace platform
