#include "platform/store/transaction.hpp"

namespace platform {

Transaction::~Transaction() {
  if (open_) rollback();
}

namespace {

StoreError notOpenError(const char* what) {
  StoreError error;
  error.description = what;
  return error;
}

}  // namespace

Result<void, StoreError> Transaction::begin(Mode mode) {
  if (open_) return notOpenError("The transaction is already open");
  open_ = db_.execute(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  if (!open_) return db_.lastError();
  return {};
}

Result<void, StoreError> Transaction::commit() {
  if (!open_) return notOpenError("The transaction is not open");
  if (db_.execute("COMMIT")) {
    open_ = false;
    return {};
  }
  StoreError error = db_.lastError();
  rollback();
  return error;
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  // A failed statement may already have ended the transaction; only roll back an open one.
  if (db_.inTransaction()) db_.execute("ROLLBACK");
}

}  // namespace platform
