/*
 * Wraps one prepared SQLite statement: binding, stepping and reading the current row. A bind or
 * step that SQLite refuses goes through fail(), which latches the error; binders then do nothing
 * and step() answers error, so a caller may bind everything and look only at the outcome of step()
 * or run(). Column readers ask hasRow() first and answer an absent, zero or empty value without a
 * row. release() ends the hold on the statement, whether by destruction or by a move onto this
 * object.
 */
#include "platform/store/statement.hpp"

#include <sqlite3.h>

#include <utility>

#include "platform/store/database.hpp"

namespace platform {

Statement::Statement(const Database* database, sqlite3* db, sqlite3_stmt* stmt, Owner owner,
                     bool* inUseFlag)
    : database_(database),
      db_(db),
      stmt_(stmt),
      owned_(owner == Owner::statement),
      inUseFlag_(inUseFlag) {
  if (inUseFlag_) *inUseFlag_ = true;
}

// The members hold their defaults at this point, so the release() inside the assignment finds
// nothing to free.
Statement::Statement(Statement&& other) noexcept {
  *this = std::move(other);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // What this object held goes first; otherwise its statement would leak, or its cache entry
    // would stay marked as in use.
    release();
    // The source is emptied so that its destructor neither finalizes the statement nor clears the
    // flag this object now answers for.
    database_ = std::exchange(other.database_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    owned_ = std::exchange(other.owned_, false);
    inUseFlag_ = std::exchange(other.inUseFlag_, nullptr);
    failed_ = other.failed_;
    succeeded_ = other.succeeded_;
    hasRow_ = other.hasRow_;
    errorCode_ = other.errorCode_;
    errorMessage_ = std::move(other.errorMessage_);
  }
  return *this;
}

Statement::~Statement() {
  release();
}

void Statement::release() {
  if (stmt_ != nullptr) {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      // A reset ends the statement's run but keeps its bindings, so they are cleared separately,
      // or the next user of the cached statement would inherit them.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  // Cleared last, so the entry counts as free only once its statement has been reset.
  if (inUseFlag_) *inUseFlag_ = false;
  stmt_ = nullptr;
  inUseFlag_ = nullptr;
}

void Statement::fail(int code) {
  // The first failure is kept; a later one does not replace its code and message.
  if (failed_) return;
  failed_ = true;
  succeeded_ = false;
  hasRow_ = false;
  errorCode_ = code;
  errorMessage_ = db_ ? sqlite3_errmsg(db_) : "no statement";
  if (database_) database_->noteFailure(code, errorMessage_);
}

void Statement::bindNull(int index) {
  if (!isValid()) return;
  // SQLite numbers parameters from 1 and these binders from 0, so index 0 binds the first mark.
  if (int rc = sqlite3_bind_null(stmt_, index + 1); rc != SQLITE_OK) fail(rc);
}

void Statement::bindInt64(int index, std::int64_t value) {
  if (!isValid()) return;
  if (int rc = sqlite3_bind_int64(stmt_, index + 1, value); rc != SQLITE_OK) fail(rc);
}

void Statement::bindDouble(int index, double value) {
  if (!isValid()) return;
  if (int rc = sqlite3_bind_double(stmt_, index + 1, value); rc != SQLITE_OK) fail(rc);
}

void Statement::bindText(int index, std::string_view value) {
  if (!isValid()) return;
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text need not
  // outlive it.
  int rc = sqlite3_bind_text64(stmt_, index + 1, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindValue(int index, const Value& value) {
  struct Binder {
    Statement& s;
    int i;
    void operator()(std::monostate) { s.bindNull(i); }
    void operator()(std::int64_t v) { s.bindInt64(i, v); }
    void operator()(double v) { s.bindDouble(i, v); }
    void operator()(const std::string& v) { s.bindText(i, v); }
  };
  std::visit(Binder{*this, index}, value.storage());
}

StepResult Statement::step() {
  if (stmt_ == nullptr) {
    // A default-made or moved-from statement has no connection to ask for a message, so the text
    // is set here rather than through fail().
    if (!failed_) {
      failed_ = true;
      errorMessage_ = "no statement";
    }
    return StepResult::error;
  }
  // Stepping a finished statement again would start it over in SQLite, so a run that ended keeps
  // answering done.
  if (failed_ || succeeded_) return failed_ ? StepResult::error : StepResult::done;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    hasRow_ = true;
    return StepResult::row;
  }
  hasRow_ = false;
  if (rc == SQLITE_DONE) {
    succeeded_ = true;
    return StepResult::done;
  }
  // The extended code tells apart errors that share a primary code, such as the kinds of broken
  // constraint.
  fail(sqlite3_extended_errcode(db_));
  return StepResult::error;
}

bool Statement::run() {
  StepResult r = step();
  while (r == StepResult::row) r = step();
  return r == StepResult::done;
}

int Statement::columnCount() const {
  return hasRow() ? sqlite3_column_count(stmt_) : 0;
}

bool Statement::columnIsNull(int column) const {
  return !hasRow() || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
bool Statement::columnIsInteger(int column) const {
  return hasRow() && sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
}
bool Statement::columnIsReal(int column) const {
  return hasRow() && sqlite3_column_type(stmt_, column) == SQLITE_FLOAT;
}
bool Statement::columnIsText(int column) const {
  return hasRow() && sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}

std::int64_t Statement::columnInt64(int column) const {
  return hasRow() ? sqlite3_column_int64(stmt_, column) : 0;
}

double Statement::columnDouble(int column) const {
  return hasRow() ? sqlite3_column_double(stmt_, column) : 0.0;
}

// One type check per column: a bulk read calls these for every column of every row.
std::optional<std::int64_t> Statement::columnIfInteger(int column) const {
  // Without the type check SQLite would convert: a stored text of 12 would read as the integer 12.
  if (!hasRow() || sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(stmt_, column);
}

std::optional<double> Statement::columnIfNumber(int column) const {
  if (!hasRow()) return std::nullopt;
  const int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_double(stmt_, column);
}

std::string Statement::columnText(int column) const {
  if (!hasRow()) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The size is asked after the text, because fetching the text may convert the value and change
  // its length. Building from the size also keeps text with zero bytes in it whole.
  int bytes = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

std::string Statement::columnBlob(int column) const {
  if (!hasRow()) return {};
  const void* bytes = sqlite3_column_blob(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  // SQLite gives a null pointer for a blob of no bytes as well as for NULL, so both read as empty.
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string();
}

Value Statement::columnValue(int column) const {
  if (!hasRow()) return Value::null();
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return Value::integer(columnInt64(column));
    case SQLITE_FLOAT:
      return Value::real(columnDouble(column));
    case SQLITE_TEXT:
      return Value::text(columnText(column));
    default:
      return Value::null();
  }
}

}  // namespace platform
