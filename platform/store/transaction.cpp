#include "platform/store/transaction.hpp"

namespace platform {

Transaction::~Transaction() {
  if (open_) rollback();
}

bool Transaction::begin(Mode mode) {
  if (open_) return false;
  open_ = db_.execute(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  if (!open_) error_ = db_.lastError();
  return open_;
}

bool Transaction::commit() {
  if (!open_) return false;
  if (db_.execute("COMMIT")) {
    open_ = false;
    return true;
  }
  error_ = db_.lastError();
  rollback();
  return false;
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  // A failed statement may already have ended the transaction; only roll back an open one.
  if (db_.inTransaction()) db_.execute("ROLLBACK");
}

}  // namespace platform
