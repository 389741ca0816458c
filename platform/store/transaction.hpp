#pragma once

// A transaction on one Database that rolls back unless committed.
//
// States: idle (constructed) -> open (begin() succeeded) -> committed (commit() succeeded)
//         or rolled back (rollback(), a failed commit, or destruction while open).
// Invariant: a Transaction that was opened and not committed never leaves its changes behind.

#include "platform/store/database.hpp"

namespace platform {

class Transaction {
 public:
  enum class Mode { deferred, immediate };

  explicit Transaction(Database& db) : db_(db) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  /// Opens the transaction; beginning one that is open is a StoreError too.
  Result<void, StoreError> begin(Mode mode = Mode::immediate);
  /// Commits; on failure the transaction is rolled back and the error answered.
  Result<void, StoreError> commit();
  void rollback();
  bool isOpen() const { return open_; }

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace platform
