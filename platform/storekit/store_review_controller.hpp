#pragma once

// StoreReviewController: the store's rating prompt. The store decides on its own whether a prompt
// actually shows, so the app only asks; here each request is counted so that a host can report it
// and tests can read it. Thread-safe: the count is atomic.

#include <atomic>

namespace platform {

class StoreReviewController {
 public:
  /// Asks the store for its rating prompt.
  void requestReview();
  /// How many times a prompt was asked for since this controller was made.
  int requestCount() const;

 private:
  std::atomic<int> requestCount_{0};
};

}  // namespace platform
