#pragma once

// StoreContentsCheck: reads the trip store's files whole when there is a reason to doubt them
// (a run that did not end cleanly, an I/O error), off the main thread and off the writer, a
// bounded slice at a time, so that SQLite meets any damage in them within the run.
//
// Invariants:
//   1. One walk at a time: start() while one runs does nothing. Its slices run on the executor,
//      one after another, each queueing the next.
//   2. A slice reads at most kSlicePages pages besides those of its first row, through
//      read-only connections of the walk's own (platform::StoreContentsWalk): no write,
//      checkpoint or read of the store waits for it, and it writes nothing.
//   3. Damage met ends the walk and goes to `damageFound`, once; a walk that cannot go on for
//      another reason ends with a log line, and so does one that read everything.
//   4. stop() returns once no slice runs, and none runs after it; the walk's connections are
//      closed by then, before the store's own go (the last of which folds the log in).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/storage/provider_log.hpp"
#include "platform/store/persistent_container.hpp"

namespace korvane {

class StoreContentsCheck {
 public:
  /// 1 MiB of 4 KiB pages: a few milliseconds from the page cache.
  static constexpr std::uint64_t kSlicePages = 256;

  using DamageFound = std::function<void(const platform::StoreError& damage)>;
  /// `executor` runs the slices (off the main thread in the app).
  StoreContentsCheck(ProviderLog log, platform::AsyncExecutor executor, DamageFound damageFound)
      : log_(std::move(log)),
        executor_(std::move(executor)),
        damageFound_(std::move(damageFound)) {}
  ~StoreContentsCheck() { stop(); }
  StoreContentsCheck(const StoreContentsCheck&) = delete;
  StoreContentsCheck& operator=(const StoreContentsCheck&) = delete;

  /// Walks `coordinator`'s files, unless a walk runs (invariant 1); `reason` is said in the log.
  void start(platform::PersistentStoreCoordinator& coordinator, const std::string& reason);
  /// Ends the walk, if any (invariant 4). Any thread but the executor's.
  void stop();

 private:
  struct Walk;
  /// Reads one slice of `walk` and queues the next.
  static void runSlice(const std::shared_ptr<Walk>& walk);

  const ProviderLog log_;
  const platform::AsyncExecutor executor_;
  const DamageFound damageFound_;
  std::mutex mutex_;  // guards walk_
  std::shared_ptr<Walk> walk_;
};

}  // namespace korvane
