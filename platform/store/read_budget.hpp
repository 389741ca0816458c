#pragma once

// ReadBudget: bounds how many pages a connection's statements may fetch while it lives, so a
// read of a file someone else made (a layout that has every query step over large blobs) ends
// in bounded time on any machine.
//
// Invariants:
//  1. Once the connection has fetched more pages than the budget since the ReadBudget was made,
//     the statement stepping then fails as interrupted, and so does every later step while the
//     budget lives.
//  2. One budget per connection at a time: it owns the connection's progress check from its
//     construction to its destruction, which removes the check.

#include <cstdint>

namespace platform {

class Database;

class ReadBudget {
 public:
  ReadBudget(Database& db, std::uint64_t pages);
  ~ReadBudget();
  ReadBudget(const ReadBudget&) = delete;
  ReadBudget& operator=(const ReadBudget&) = delete;

  /// Whether a step was stopped for want of budget (invariant 1).
  bool exhausted() const { return exhausted_; }

 private:
  Database& db_;
  std::uint64_t limit_;  // the connection's page count at which steps stop
  bool exhausted_ = false;
};

}  // namespace platform
