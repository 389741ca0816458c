#pragma once

// FailureEpisode: tells the failure that starts a run of failures and the success that ends it,
// so that an operation failing on every try (a full disk under a write each second) is reported
// twice, when it starts failing and when it works again, instead of on every try.

#include <atomic>

namespace platform {

class FailureEpisode {
 public:
  /// Notes a failure: true when it starts an episode (report it), false while one lasts.
  bool failed() { return !failing_.exchange(true); }
  /// Notes a success: true when it ends an episode (report the recovery).
  bool succeeded() { return failing_.exchange(false); }

 private:
  std::atomic<bool> failing_{false};  // atomic: outcomes may be noted from any thread
};

}  // namespace platform
