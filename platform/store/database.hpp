#pragma once

// One SQLite connection.
//
// Invariants:
//   1. The connection is used by one thread at a time (its owner serialises access); it is opened
//      without SQLite's own mutex.
//   2. Cached statements belong to the connection and die with it; a Statement handed out
//      must not outlive its Database. A cached statement that is already handed out is not
//      handed out twice: a second request gets a freshly prepared one.
//   3. SQL text given to execute()/prepare() is program text (identifiers from the compiled
//      model, quoted with quoteIdentifier()); data always travels as bound values.
//   4. A connection that keeps its files with a FileKeeping writes nothing into them once it is
//      kept: its commits fail, it checkpoints nothing and its close keeps the write-ahead log.
//   5. A connection that reports damage to a MetDamage tells it of every statement and execution
//      that SQLite failed as damaged, whoever ran it and whatever became of the error after.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/store/file_keeping.hpp"
#include "platform/store/met_damage.hpp"
#include "platform/store/statement.hpp"
#include "platform/store/store_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

/// `name` as an SQL identifier: in double quotes, inner quotes doubled.
std::string quoteIdentifier(std::string_view name);

class Database {
 public:
  /// `immutable`: read-only, for a file on read-only media, which nothing changes while it is
  /// open: SQLite takes no lock, keeps no shared memory beside it and reads no write-ahead log.
  enum class OpenMode { readOnly, readWrite, readWriteCreate, immutable };

  static Result<std::unique_ptr<Database>, StoreError> open(const std::filesystem::path& path,
                                                            OpenMode mode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  /// Runs program SQL (one or more statements, no parameters). False on error (see lastError()).
  bool execute(std::string_view sql);
  /// A statement prepared for one use.
  Statement prepare(std::string_view sql);
  /// A statement kept prepared for reuse; reset and unbound on every hand-out.
  Statement cachedStatement(const std::string& sql);
  /// Drops every cached statement (for example after the schema changed).
  void clearStatementCache();

  /// From now on the connection's close neither checkpoints the write-ahead log into the
  /// database file nor deletes the log (for a file found damaged: its log keeps what was
  /// committed, and nothing more goes into the file). False when SQLite refuses.
  bool keepWriteAheadLogOnClose();
  /// Obeys `keeping` from now on (invariant 4): every checkpoint after a commit asks it first.
  void keepFilesWith(std::shared_ptr<FileKeeping> keeping);
  /// Tells `damage` from now on of the damage SQLite meets through this connection (invariant 5).
  void reportDamageTo(std::shared_ptr<MetDamage> damage);
  /// Told after each commit the store written ("main", or an attached store's alias) and how many
  /// pages its write-ahead log holds.
  using LogGrowth = std::function<void(std::string_view schema, int pages)>;
  /// Leaves checkpoints to the caller from now on: SQLite checkpoints nothing after a commit, and
  /// `grew` is told of each commit instead (never once the files are kept).
  void leaveCheckpointsTo(LogGrowth grew);
  /// Runs `hook` on this connection before each transaction that writes begins
  /// (Transaction::Mode::immediate), outside any transaction; none removes it.
  void beforeWriting(std::function<void(Database&)> hook) { beforeWriting_ = std::move(hook); }
  /// Runs the hook set by beforeWriting(), if any.
  void willWrite() {
    if (beforeWriting_) beforeWriting_(*this);
  }
  /// Carries the write-ahead log of `schema` into its file and empties the log, waiting for no
  /// other connection: false when one is in the log (part of it may have been carried).
  bool checkpoint(std::string_view schema);
  /// Whether the files are kept as they are by the FileKeeping this connection obeys.
  bool keepsFilesAsTheyAre() const { return keeping_ && keeping_->isKept(); }
  /// Writes the store `schema` ("main", or an attached store's alias) as this connection reads
  /// it, its file and its write-ahead log together, into a new database file at `destination`
  /// (SQLite's online backup), a file of its own without a log. The connection reads through the
  /// files it has open, so a file another program removed or replaced at its path is still the
  /// one copied.
  Result<void, StoreError> backUp(std::string_view schema,
                                  const std::filesystem::path& destination);

  /// The first `count` bytes of the database file of `schema` ("main", or an attached store's
  /// alias), all of a smaller file, and the file's size in bytes, read through the connection's
  /// own file handle: a descriptor of the file opened and closed beside it would drop this
  /// process's locks on the file, and another process could then take the store for one nobody
  /// has open. None when SQLite cannot read them.
  struct FileStart {
    std::string bytes;
    std::uint64_t size = 0;
  };
  std::optional<FileStart> readFileStart(std::string_view schema, std::size_t count);

  /// `path` as the URI SQLite opens immutable (see OpenMode::immutable): also the name an
  /// ATTACH of such a file takes on a connection opened immutable.
  static std::string immutableURI(const std::filesystem::path& path);
  /// Whether the main database is read-only: opened so, or SQLite could open its file for
  /// reading only (read-only media, a file nobody may write).
  bool isReadOnly() const;

  std::int64_t lastInsertRowId() const;
  int changes() const;
  bool inTransaction() const;
  /// Changes whenever a transaction is committed to one of the connection's database files:
  /// at once for this connection's commits, and from this connection's next transaction for
  /// those of other connections. Neither writes nor a rollback change it.
  std::uint64_t dataVersion() const;
  /// How many pages this connection wrote to its files (every attached store's, their
  /// write-ahead logs included) since it opened. A commit whose changes leave every page as it
  /// was (rows set to the values they hold) writes none: SQLite commits it without touching a
  /// file, so it succeeds on a full disk too.
  std::uint64_t pagesWritten() const;
  /// How many pages this connection fetched, from SQLite's page cache or its files, since it
  /// opened: every page a read walked, the overflow pages of a blob it stepped over included.
  std::uint64_t pagesFetched() const;
  /// Has SQLite call `shouldStop` every few virtual-machine steps while a statement of this
  /// connection runs; once it answers true, the step fails as interrupted. An empty function
  /// removes the check.
  void setProgressCheck(std::function<bool()> shouldStop);
  /// Tells this connection from every other the program opened, one at the same address too.
  std::uint64_t serial() const { return serial_; }
  /// Answers the first column of a one-row query, or none on error or no row.
  std::optional<Value> queryValue(std::string_view sql);

  int lastErrorCode() const;
  std::string lastErrorMessage() const;
  StoreError lastError() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  friend class Statement;
  Database(sqlite3* db, std::filesystem::path path);
  /// Told of every failed statement and execution (invariant 5).
  void noteFailure(int code, const std::string& message) const;

  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
  };

  sqlite3* db_;
  std::filesystem::path path_;
  std::uint64_t serial_;
  void installLogHook();
  /// After a commit: tells logGrew_, or checkpoints as SQLite does when none is set.
  void afterCommit(const char* schema, int pages);

  std::shared_ptr<FileKeeping> keeping_;  // none: SQLite's own checkpoints and close
  std::shared_ptr<MetDamage> damage_;     // none: damage met is the caller's alone
  LogGrowth logGrew_;                     // none: checkpoints after a commit at SQLite's size
  std::function<void(Database&)> beforeWriting_;
  std::function<bool()> progressCheck_;  // empty: none installed
  std::unordered_map<std::string, std::unique_ptr<CachedStatement>> cache_;
};

/// A StoreError made from an SQLite result code and message.
StoreError makeSqliteError(int code, std::string message, const std::filesystem::path& path);

}  // namespace platform
