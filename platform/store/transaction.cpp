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

// BEGIN and COMMIT are cached statements: a recording commits every fix, and parsing them each
// time was a measurable part of a fix's cost.
Result<void, StoreError> Transaction::begin(Mode mode) {
  if (open_) return notOpenError("The transaction is already open");
  if (mode == Mode::immediate) db_.willWrite();
  Statement begin = db_.cachedStatement(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  open_ = begin.run();
  if (!open_) return makeSqliteError(begin.errorCode(), begin.errorMessage(), db_.path());
  return {};
}

Result<void, StoreError> Transaction::commit() {
  if (!open_) return notOpenError("The transaction is not open");
  Statement commit = db_.cachedStatement("COMMIT");
  if (commit.run()) {
    open_ = false;
    return {};
  }
  StoreError error = makeSqliteError(commit.errorCode(), commit.errorMessage(), db_.path());
  commit = Statement();  // reset before the rollback, which a stepped COMMIT would block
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
