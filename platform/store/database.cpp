/*
 * Wraps one SQLite connection: opening it, running and caching statements, deciding what follows a
 * commit, copying a store and reading counters. open() makes the handle, the private constructor
 * takes it over, and the destructor finalizes the cached statements and closes it. After a commit,
 * installLogHook()'s callback consults keeping_ first, then afterCommit() tells logGrew_ or
 * checkpoints by itself. SQLite holds plain pointers to this object, to the FileKeeping and to
 * progressCheck_, so these must stay in place while the connection can still call them.
 */
#include "platform/store/database.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

// Another connection of this program may hold the write lock for one write block.
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

// A name a"b becomes "a""b", so a quote inside it cannot end the identifier early.
std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// The low byte of an extended code is its primary code: 779 (SQLITE_CORRUPT_INDEX) & 0xff is 11,
// SQLITE_CORRUPT, so every variant of damage maps to Code::corrupt. The full code is still kept in
// sqliteCode and userInfo.
StoreError makeSqliteError(int code, std::string message, const std::filesystem::path& path) {
  StoreError error;
  int primary = code & 0xff;
  error.code = primary == SQLITE_NOTADB    ? StoreError::Code::notADatabase
               : primary == SQLITE_CORRUPT ? StoreError::Code::corrupt
                                           : StoreError::Code::sqlite;
  error.sqliteCode = code;
  error.description = std::move(message);
  error.userInfo["NSSQLiteErrorDomain"] = std::to_string(code);
  if (!path.empty()) error.userInfo["NSFilePath"] = path.string();
  return error;
}

Result<std::unique_ptr<Database>, StoreError> Database::open(const std::filesystem::path& path,
                                                             OpenMode mode) {
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  switch (mode) {
    case OpenMode::readOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
    case OpenMode::readWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case OpenMode::readWriteCreate:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case OpenMode::immutable:
      // Without SQLITE_OPEN_URI the name from immutableURI() could be taken for a plain file name,
      // its "?immutable=1" included.
      flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      break;
  }
  const std::string name = mode == OpenMode::immutable ? immutableURI(path) : path.string();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  // SQLite usually hands back a handle even when opening fails, so it has to be closed here. The
  // message belongs to that handle and is copied before the close; the handle is null only when it
  // could not be allocated, and closing null does nothing.
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return makeSqliteError(rc, "Cannot open store file: " + message, path);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return std::unique_ptr<Database>(new Database(db, path));
}

// The counter is atomic because connections may be opened on several threads at once. The first
// serial is 1.
Database::Database(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {
  static std::atomic<std::uint64_t> opened{0};
  serial_ = ++opened;
}

// Statements go first: sqlite3_close_v2() puts off the real close while any is unfinalized, and
// the close would then happen outside the keeping_->run() step that keep() waits for.
Database::~Database() {
  for (auto& [sql, entry] : cache_) sqlite3_finalize(entry->stmt);
  if (!keeping_) {
    sqlite3_close_v2(db_);
    return;
  }
  // Closing, the last connection to a file checkpoints into it: not once the files are kept, nor
  // while keep() is being decided (invariant 4).
  keeping_->run([this](bool kept) {
    if (kept) keepWriteAheadLogOnClose();
    sqlite3_close_v2(db_);
  });
}

bool Database::keepWriteAheadLogOnClose() {
  return sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK;
}

// `keeping` must not be null, as the commit hook dereferences it. The hook gets a plain pointer,
// which stays valid because keeping_ shares ownership for as long as the connection holds it.
void Database::keepFilesWith(std::shared_ptr<FileKeeping> keeping) {
  keeping_ = std::move(keeping);
  // Told before the commit is written: non-zero turns it into a rollback.
  sqlite3_commit_hook(
      db_, [](void* keeping) { return static_cast<const FileKeeping*>(keeping)->isKept() ? 1 : 0; },
      keeping_.get());
  installLogHook();
}

void Database::leaveCheckpointsTo(LogGrowth grew) {
  logGrew_ = std::move(grew);
  installLogHook();
}

// May be called again when either setting changes: the callback looks at keeping_ and logGrew_ at
// each commit, so installing it twice changes nothing.
void Database::installLogHook() {
  // Told after each commit, in place of SQLite's automatic checkpoint.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char* schema, int pages) {
        auto& db = *static_cast<Database*>(self);
        if (!db.keeping_) {
          db.afterCommit(schema, pages);
        } else {
          // The FileKeeping's mutex is held during this step and is not recursive, so a logGrew_
          // callback that calls keep(), isKept() or run() on the same FileKeeping would deadlock.
          db.keeping_->run([&](bool kept) {
            if (!kept) db.afterCommit(schema, pages);
          });
        }
        // Another code would make the committing statement report an error although its commit
        // already stands.
        return SQLITE_OK;
      },
      this);
}

// `pages` is the log's whole size, not what this commit added: at 999 nothing happens, at 1000 a
// checkpoint runs. That checkpoint is passive and waits for nobody, so pages still in use by a
// reader stay in the log for a later one.
void Database::afterCommit(const char* schema, int pages) {
  constexpr int kCheckpointPages = 1000;  // SQLite's own
  if (logGrew_) {
    logGrew_(schema, pages);
  } else if (pages >= kCheckpointPages) {
    sqlite3_wal_checkpoint(db_, schema);
  }
}

bool Database::checkpoint(std::string_view schema) {
  const std::string name(schema);
  // Without a busy handler a reader or writer in the log ends the wait at once.
  sqlite3_busy_timeout(db_, 0);
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, name.c_str(), SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // Restored whatever the result, or later writes on this connection would fail at once when
  // another one holds the lock.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return rc == SQLITE_OK;
}

// Returns none when the schema is unknown or has no open file behind it, as with an in-memory
// database. An empty file is not a failure: it gives empty bytes and size 0.
std::optional<Database::FileStart> Database::readFileStart(std::string_view schema,
                                                           std::size_t count) {
  const std::string name(schema);
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, name.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return std::nullopt;
  }
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0) return std::nullopt;
  // SQLite reports a read past the end as an error, so the count is cut to the file's size: 100
  // bytes asked of a 40-byte file reads 40.
  const auto read = static_cast<std::size_t>(std::min<sqlite3_int64>(size, count));
  FileStart start{std::string(read, '\0'), static_cast<std::uint64_t>(size)};
  if (read > 0 &&
      file->pMethods->xRead(file, start.bytes.data(), static_cast<int>(read), 0) != SQLITE_OK) {
    return std::nullopt;
  }
  return start;
}

// The copy gets a connection of its own, closed on every path out. `rc` keeps the result of the
// backup step to the end, so a failure to change the journal mode does not fail the backup.
Result<void, StoreError> Database::backUp(std::string_view schema,
                                          const std::filesystem::path& destination) {
  sqlite3* copy = nullptr;
  int rc = sqlite3_open_v2(
      destination.c_str(), &copy,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
      nullptr);
  if (rc != SQLITE_OK) {
    std::string message = copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc);
    sqlite3_close_v2(copy);
    return makeSqliteError(rc, "Cannot create the copy: " + message, destination);
  }
  const std::string source(schema);
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, source.c_str());
  if (backup == nullptr) {
    // SQLite stores a failure of sqlite3_backup_init() in the destination connection, so the error
    // is read from `copy`, and before it is closed.
    StoreError error = makeSqliteError(sqlite3_extended_errcode(copy), sqlite3_errmsg(copy), path_);
    sqlite3_close_v2(copy);
    return error;
  }
  rc = sqlite3_backup_step(backup, -1);  // every page in one step: one read of one snapshot
  sqlite3_backup_finish(backup);
  // A file of its own: no log beside it, whatever mode the store was in (kept if SQLite refuses).
  if (rc == SQLITE_DONE)
    sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
  sqlite3_close_v2(copy);
  if (rc != SQLITE_DONE) return makeSqliteError(rc, sqlite3_errstr(rc), path_);
  return {};
}

// SQLite stops at the first statement that fails. Those before it keep their effect unless the
// caller runs them in a transaction and rolls it back.
bool Database::execute(std::string_view sql) {
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  noteFailure(lastErrorCode(), lastErrorMessage());
  return false;
}

void Database::reportDamageTo(std::shared_ptr<MetDamage> damage) {
  damage_ = std::move(damage);
}

// Other failures, such as a busy lock or a broken constraint, are not damage and stay with the
// caller.
void Database::noteFailure(int code, const std::string& message) const {
  if (damage_ && MetDamage::isDamage(code)) damage_->met(makeSqliteError(code, message, path_));
}

// SQL that holds no statement (empty, or just a comment) prepares without error but yields a null
// statement; it is turned into SQLITE_MISUSE so that the caller sees a failure.
Statement Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &stmt, nullptr);
  Statement statement(this, db_, stmt, Statement::Owner::statement, nullptr);
  if (rc != SQLITE_OK || stmt == nullptr) statement.fail(rc != SQLITE_OK ? rc : SQLITE_MISUSE);
  return statement;
}

// A text that fails to prepare is not cached, so the next request compiles it again.
Statement Database::cachedStatement(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    if (it->second->inUse) return prepare(sql);
    // Statement::release() reset it and cleared its bindings when it came back.
    return Statement(this, db_, it->second->stmt, Statement::Owner::cache, &it->second->inUse);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK || stmt == nullptr) {
    sqlite3_finalize(stmt);
    Statement failed(this, db_, nullptr, Statement::Owner::statement, nullptr);
    failed.fail(rc != SQLITE_OK ? rc : SQLITE_MISUSE);
    return failed;
  }
  auto entry = std::make_unique<CachedStatement>();
  entry->stmt = stmt;
  // The flag lives in a heap entry owned by a unique_ptr, so its address survives a rehash when
  // cache_ grows.
  bool* flag = &entry->inUse;
  cache_.emplace(sql, std::move(entry));
  return Statement(this, db_, stmt, Statement::Owner::cache, flag);
}

void Database::clearStatementCache() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    // Finalizing it now would leave the Statement that was handed out with a dangling pointer.
    if (it->second->inUse) {
      ++it;  // still handed out; it goes when the connection closes
    } else {
      sqlite3_finalize(it->second->stmt);
      it = cache_.erase(it);
    }
  }
}

std::string Database::immutableURI(const std::filesystem::path& path) {
  // Every byte but the plainest as %HH: a '?', '#' or '%' in a folder's name stays a name.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  // Bytes are read as unsigned so that c >> 4 is an index from 0 to 15 for bytes above 0x7F too.
  // "/a b?" becomes "file:/a%20b%3F?immutable=1", where just the last '?' starts the parameters.
  for (const unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xf];
    }
  }
  return uri + "?immutable=1";
}

bool Database::isReadOnly() const {
  return sqlite3_db_readonly(db_, "main") == 1;
}

std::int64_t Database::lastInsertRowId() const {
  return sqlite3_last_insert_rowid(db_);
}
int Database::changes() const {
  return sqlite3_changes(db_);
}
std::uint64_t Database::dataVersion() const {
  // Each attached store file counts its own commits; their sum changes when any of them does.
  std::uint64_t sum = 0;
  // The name is null past the last schema, which ends the loop. With counts 3 and 5 the sum is 8,
  // and 9 once either counter moves by one; sums compare only while the same stores are attached.
  for (int i = 0; const char* schema = sqlite3_db_name(db_, i); ++i) {
    unsigned int version = 0;
    if (sqlite3_file_control(db_, schema, SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK) {
      sum += version;
    }
  }
  return sum;
}

std::uint64_t Database::pagesWritten() const {
  int written = 0;
  int highest = 0;
  // The last argument, 0, leaves the counter running; resetting it would break the total since
  // opening.
  sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 0);
  return static_cast<std::uint64_t>(written);
}

// A page found in the cache counts as a hit and one read from a file as a miss, so their sum is
// the pages fetched.
std::uint64_t Database::pagesFetched() const {
  std::uint64_t fetched = 0;
  for (const int counter : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(db_, counter, &current, &highest, 0);
    fetched += static_cast<std::uint64_t>(current);
  }
  return fetched;
}

void Database::setProgressCheck(std::function<bool()> shouldStop) {
  // Stored before the handler is installed, since SQLite is given the address of this member and
  // not a copy of the function.
  progressCheck_ = std::move(shouldStop);
  if (!progressCheck_) {
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    return;
  }
  // Asked at short intervals: one step over a row can walk a blob's whole overflow chain, and
  // the check comes only between steps.
  constexpr int kStepsBetweenChecks = 8;
  sqlite3_progress_handler(
      db_, kStepsBetweenChecks,
      [](void* check) { return (*static_cast<std::function<bool()>*>(check))() ? 1 : 0; },
      &progressCheck_);
}

// Autocommit is off while a transaction is open. SQLite turns it on again when an error makes it
// roll back by itself, so this also shows whether a failed transaction is still there to end.
bool Database::inTransaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

std::optional<Value> Database::queryValue(std::string_view sql) {
  Statement s = prepare(sql);
  if (s.step() != StepResult::row) return std::nullopt;
  return s.columnValue(0);
}

// Describes the latest SQLite call on this connection, so read it before making another one.
int Database::lastErrorCode() const {
  return sqlite3_extended_errcode(db_);
}
std::string Database::lastErrorMessage() const {
  return sqlite3_errmsg(db_);
}
StoreError Database::lastError() const {
  return makeSqliteError(lastErrorCode(), lastErrorMessage(), path_);
}

}  // namespace platform
