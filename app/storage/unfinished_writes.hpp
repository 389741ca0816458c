#pragma once

// UnfinishedWrites: the store's queued writes that have not ended, by the order they were
// queued, so that a read can wait for exactly the writes queued before it.
//
// The queue runs writes by priority, so they end out of the order they were queued in: a point
// insert queued before a header save may end after it. A read must see both, and nothing queued
// after it should hold it up.
//
// Invariants:
//   1. Every queued write gets a place, one more than the write queued before it (from 1);
//      places handed out by one call are consecutive.
//   2. firstPlace_ is the lowest place whose write has not ended, or the next place to
//      hand out when every write ended: every write at a lower place has ended.
//   3. A write ends once (ended()); its place is never handed out again.
//   4. waitUntilEnded() returns once every write up to its place ended, or once its `stop`
//      answers true, which it asks at the start and whenever a write ends or wakeWaiters() runs.
//   5. Queueing and ending cost no allocation per write (the flags sit in a deque's blocks) and
//      wake nobody while no reader waits.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace korvane {

class UnfinishedWrites {
 public:
  /// Counts `count` writes in as queued now; answers the place of the first (invariant 1).
  std::uint64_t queued(std::size_t count = 1);
  /// The write at `place` ended (stored, failed or dropped).
  void ended(std::uint64_t place);
  /// The place of the latest write queued so far; 0 before any.
  std::uint64_t latest() const;
  /// Whether every write up to `place` has ended.
  bool hasEndedUpTo(std::uint64_t place) const;
  /// Blocks until every write up to `place` ended, or `stop` answers true (invariant 4);
  /// answers whether they all ended.
  bool waitUntilEnded(std::uint64_t place, const std::function<bool()>& stop);
  /// Lets waiting readers ask their `stop` again (the queue was suspended, say).
  void wakeWaiters();

 private:
  mutable std::mutex mutex_;  // guards every field below
  std::condition_variable changed_;
  std::uint64_t next_ = 1;        // the place the next queued write gets
  std::uint64_t firstPlace_ = 1;  // invariant 2; the place of endedFlags_.front()
  std::deque<bool> endedFlags_;   // from firstPlace_ on: whether each write ended
  std::size_t waiters_ = 0;
};

}  // namespace korvane
