#include "platform/foundation/recently_used_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> keys(const RecentlyUsedList<std::string, int>& list) {
  std::vector<std::string> names;
  for (const auto& [key, value] : list.entries()) names.push_back(key);
  return names;
}

TEST(RecentlyUsedListTest, AUseKeepsAnEntryAndTheOneUsedLongestAgoGoes) {
  RecentlyUsedList<std::string, int> list(2);
  list.insert("a", 1);
  list.insert("b", 2);
  ASSERT_NE(list.find("a"), nullptr);  // a is now the latest
  list.insert("c", 3);
  EXPECT_EQ(keys(list), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(list.find("b"), nullptr);

  list.insert("a", 10);  // a replacement, not a second entry
  EXPECT_EQ(keys(list), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(*list.find("a"), 10);

  list.eraseIf([](const auto& entry) { return entry.second == 3; });
  list.erase("missing");
  EXPECT_EQ(keys(list), (std::vector<std::string>{"a"}));
  list.erase("a");
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ((RecentlyUsedList<int, int>(0).capacity()), 1u) << "room for one at least";
}

}  // namespace
}  // namespace platform
