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
//      Except when all it waits for are writes still waiting here: it cannot be ready before
//      those run, and the queue runs the ready writes around it meanwhile, so the group passes
//      over it (it stays waiting) and takes those writes in that order, ending with the last
//      of what it waits for. A recording's pause mark waits for its point this way while a
//      backlog of headers and points drains in a few groups, not one sync per write.
//   3. Writes added by one add() call are seen by a group all together or not at all.
//   4. A group holds at most kMaxGroupSize writes, so one transaction stays small.
//   5. A write that stores through a connection of its own (`alone`) is a group by itself, and
//      a group ends before the first such write waiting, so the open transaction of a group
//      never blocks it and the queue's order holds.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/storage/database_provider.hpp"

namespace korvane {

class PendingWrites {
 public:
  static constexpr std::size_t kMaxGroupSize = 512;

  /// A queued write and the queue's operation that runs it, in one object: queueing a write
  /// allocates once. Its queue decides what the operation does (main(), and
  /// cancelledBeforeStart() for a write dropped unrun).
  class Write : public platform::Operation {
   public:
    /// How the write goes to the store.
    enum class Kind {
      write,    // into the group's transaction
      retried,  // as `write`; its caller writes it again when it fails (enqueueRetried())
      alone,    // through a connection of its own (invariant 5)
      read,     // reads only, in the queue's order (enqueueRead())
    };
    Write(platform::QueuePriority priority, DatabaseProvider::WriteBlock block,
          DatabaseProvider::WriteCompletion completion, Kind kind = Kind::write)
        : kind(kind), block(std::move(block)), completion(std::move(completion)) {
      setQueuePriority(priority);
    }
    const Kind kind;
    // Used on the writer thread only, and let go there once the write ended, so what they
    // capture does not live on with a caller's handle on the operation.
    DatabaseProvider::WriteBlock block;
    DatabaseProvider::WriteCompletion completion;
    std::atomic<bool> ended{false};  // its group told its completion
    std::uint64_t place = 0;         // in the order writes were queued (UnfinishedWrites)

   private:
    friend class PendingWrites;
    bool isWaiting_ = false;  // added, not yet taken by a group; guarded by the owner's mutex
    std::atomic<const PendingWrites*> owner_{nullptr};  // set by add()
  };

  /// Makes the writes visible to groups, together (invariant 3). Any thread.
  void add(std::span<const std::shared_ptr<Write>> writes);
  /// The group that `first` starts (invariant 2), each write removed from the waiting ones;
  /// empty when an earlier group took `first`. Called by the queue's running write.
  std::vector<std::shared_ptr<Write>> takeGroup(const std::shared_ptr<Write>& first);

 private:
  using Writes = std::deque<std::shared_ptr<Write>>;

  /// The dependencies of `write` that have not finished, when every one is a write waiting
  /// here; nothing otherwise.
  std::optional<std::vector<const Write*>> awaitedWaitingWrites(const Write& write) const;

  std::mutex mutex_;  // guards waiting_ and every write's isWaiting_
  // The queue's order: by priority, highest first, then in the order added. A group takes
  // writes from the fronts; the queue starts a write behind the front only when those ahead
  // of it wait on dependencies, so finding it is short.
  std::map<int, Writes, std::greater<>> waiting_;
};

}  // namespace korvane
