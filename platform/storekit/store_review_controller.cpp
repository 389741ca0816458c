/*
 * Counts requests with relaxed atomics: the total stays exact across threads but orders no other
 * memory.
 */
#include "platform/storekit/store_review_controller.hpp"

namespace platform {

void StoreReviewController::requestReview() {
  requestCount_.fetch_add(1, std::memory_order_relaxed);
}

int StoreReviewController::requestCount() const {
  return requestCount_.load(std::memory_order_relaxed);
}

}  // namespace platform
