#include "platform/foundation/side_by_side.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace platform {
namespace {

TEST(RunSideBySideTest, EveryPartRunsOnceAndHasEndedOnReturn) {
  for (int count : {0, 1, 2, 5}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    runSideBySide(count, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    for (int k = 0; k < count; ++k) EXPECT_EQ(runs[static_cast<std::size_t>(k)], 1) << count;
  }
}

}  // namespace
}  // namespace platform
