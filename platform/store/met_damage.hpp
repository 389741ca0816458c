#pragma once

// MetDamage: the first damage SQLite met in a store's pages through any connection that reports
// to it (Database::reportDamageTo()), kept for the one who checks the store's files.
//
// Invariants:
//   1. Only SQLite's own verdict counts: a statement, an execution or a backup that failed with
//      SQLITE_CORRUPT or SQLITE_NOTADB (any extended code of theirs). Nothing else is damage.
//   2. The first one met is kept, for the rest of the process; later ones change nothing.
//   3. Any thread may report or read.

#include <mutex>
#include <optional>

#include "platform/store/store_error.hpp"

namespace platform {

class MetDamage {
 public:
  /// Whether SQLite's result `code` says that a file it read or wrote is damaged (invariant 1).
  static bool isDamage(int code);

  /// Keeps `error` when it is the first damage met (invariant 2).
  void met(const StoreError& error) {
    std::lock_guard lock(mutex_);  // guards first_
    if (!first_) first_ = error;
  }
  std::optional<StoreError> first() const {
    std::lock_guard lock(mutex_);  // guards first_
    return first_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<StoreError> first_;
};

}  // namespace platform
