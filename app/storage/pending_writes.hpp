#pragma once

// PendingWrites: the writes waiting in the provider's queue, for group commit.
//
// The queue runs one write at a time. The write that starts takes the writes still waiting
// with it, in the order the queue would run them, and the provider commits them as one
// transaction: a burst of writes costs one disk sync instead of one each.
//
// Invariants:
//   1. A write belongs to at most one group; the queue operation of a write an earlier group
//      took finds nothing to do (that group committed before the queue started it).
//   2. A group is its first write, then the waiting writes in the queue's own order (highest
//      priority first, first queued first within one priority) up to the first one whose
//      dependencies have not all finished. That one, and every write after it, waits for a
//      later group: its block never runs before what it depends on committed, and no write
//      it would run before (once ready) is committed ahead of it.
//   3. Writes added by one add() call are seen by a group all together or not at all.
//   4. A group holds at most kMaxGroupSize writes, so one transaction stays small.
//   5. A write that stores through a connection of its own (`alone`) is a group by itself, and
//      a group ends before the first such write waiting, so the open transaction of a group
//      never blocks it and the queue's order holds.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/storage/database_provider.hpp"

namespace korvane {

class PendingWrites {
 public:
  static constexpr std::size_t kMaxGroupSize = 512;

  struct Write {
    Write(platform::QueuePriority priority, DatabaseProvider::WriteBlock block,
          DatabaseProvider::WriteCompletion completion, bool alone = false)
        : priority(priority),
          alone(alone),
          block(std::move(block)),
          completion(std::move(completion)) {}
    const platform::QueuePriority priority;
    const bool alone;  // invariant 5
    const DatabaseProvider::WriteBlock block;
    const DatabaseProvider::WriteCompletion completion;
    std::weak_ptr<platform::Operation> operation;  // set before add(): the queue's operation
    std::atomic<bool> ended{false};                // its group told its completion
  };

  /// Makes the writes visible to groups, together (invariant 3). Any thread.
  void add(const std::vector<std::shared_ptr<Write>>& writes);
  /// The group that `first` starts (invariant 2), each write removed from the waiting ones;
  /// empty when an earlier group took `first`. Called by the queue's running write.
  std::vector<std::shared_ptr<Write>> takeGroup(const std::shared_ptr<Write>& first);

 private:
  using Key = std::pair<int, std::uint64_t>;  // (-priority, order of adding)
  static Key keyOf(const Write& write, std::uint64_t sequence);

  std::mutex mutex_;                               // guards every member below
  std::map<Key, std::shared_ptr<Write>> waiting_;  // in the queue's order
  std::map<const Write*, Key> keys_;               // where each waiting write is
  std::uint64_t nextSequence_ = 0;
};

}  // namespace korvane
