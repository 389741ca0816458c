#pragma once

// Whether a store's files are kept as they are for the rest of the process (they were found
// damaged), told to the connections that obey it (Database::keepFilesWith()).
//
// Invariants:
//   1. Once kept, always kept.
//   2. keep() returns only once no obeying connection checkpoints or closes: from then on none
//      of them writes into the database files or deletes their write-ahead logs.

#include <functional>
#include <mutex>

namespace platform {

class FileKeeping {
 public:
  /// Keeps the files as they are from now on; waits for a checkpoint or close under way.
  void keep() {
    std::lock_guard lock(mutex_);  // invariant 2
    kept_ = true;
  }
  bool isKept() const {
    std::lock_guard lock(mutex_);
    return kept_;
  }
  /// Runs `step` (a checkpoint, a close), told whether the files are kept; keep() waits for it.
  void run(const std::function<void(bool kept)>& step) const {
    std::lock_guard lock(mutex_);  // invariant 2
    step(kept_);
  }

 private:
  mutable std::mutex mutex_;  // held by keep() and by a step under way
  bool kept_ = false;
};

}  // namespace platform
