/*
 * Checks that the review controller counts a request made alone and 500 from each of four threads
 * at once. The threads are joined before the last read, so the expected total is exactly 1 + 4 *
 * 500 = 2001.
 */
#include "platform/storekit/store_review_controller.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(StoreReviewControllerTest, CountsEveryRequestFromEveryThread) {
  platform::StoreReviewController controller;
  EXPECT_EQ(controller.requestCount(), 0);
  controller.requestReview();
  EXPECT_EQ(controller.requestCount(), 1);

  // Requests from several threads at once are all counted.
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&controller] {
      for (int i = 0; i < kPerThread; ++i) controller.requestReview();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(controller.requestCount(), 1 + kThreads * kPerThread);
}

}  // namespace
