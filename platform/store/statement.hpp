#pragma once

// A prepared SQLite statement with strict binding and stepping.
//
// States:
//   ready    -- prepared, bindings may be set (constructor, reset())
//   stepping -- step() answered `row` at least once
//   done     -- step() answered `done`; succeeded() is true
//   inert    -- preparing, binding or stepping failed; every later step() answers `error`
//               and column reads answer absent values. Only reset() of a cached statement
//               (done by Database when it hands the statement out again) leaves this state.
// Invariants:
//   1. A statement never answers `done` after an error: "no more rows" and "failed" differ.
//   2. Values are always bound, never pasted into SQL. Binders take exact types only; the
//      deleted template overloads reject int, bool, float, unsigned ... at compile time so
//      that no value narrows or widens silently.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Database;

enum class StepResult { row, done, error };

class Statement {
 public:
  Statement() = default;  // inert: no statement
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  /// True while no preparing, binding or stepping error has happened.
  bool isValid() const { return stmt_ != nullptr && !failed_; }
  /// True once step() has answered `done` without an error.
  bool succeeded() const { return succeeded_; }

  // Parameters are numbered from 0, in the order of the `?` marks.
  void bindNull(int index);
  void bindInt64(int index, std::int64_t value);
  template <typename T>
  void bindInt64(int index, T value) = delete;  // only an exact std::int64_t
  void bindDouble(int index, double value);
  template <typename T>
  void bindDouble(int index, T value) = delete;  // only an exact double
  void bindText(int index, std::string_view value);
  void bindText(int index, const std::string& value) { bindText(index, std::string_view(value)); }
  void bindText(int index, const char* value) { bindText(index, std::string_view(value)); }
  template <typename T>
  void bindText(int index, T value) = delete;
  void bindValue(int index, const Value& value);

  StepResult step();
  /// Steps a statement that returns no rows; true when it ran to its end.
  bool run();

  // Columns are numbered from 0. Valid only after step() answered `row`.
  int columnCount() const;
  bool columnIsNull(int column) const;
  bool columnIsInteger(int column) const;
  bool columnIsReal(int column) const;
  bool columnIsText(int column) const;
  std::int64_t columnInt64(int column) const;
  double columnDouble(int column) const;
  /// The column when it holds an integer; absent for any other stored type.
  std::optional<std::int64_t> columnIfInteger(int column) const;
  /// The column as a double when it holds a number (integer or real); absent otherwise.
  std::optional<double> columnIfNumber(int column) const;
  std::string columnText(int column) const;
  /// The column's bytes as stored (a blob, or the bytes of a text); empty for NULL.
  std::string columnBlob(int column) const;
  /// The column as stored: absent, integer, double or text (a blob reads as absent).
  Value columnValue(int column) const;

  int errorCode() const { return errorCode_; }
  const std::string& errorMessage() const { return errorMessage_; }

 private:
  friend class Database;
  /// Who finalizes the statement: this one, or the database's cache (which this one resets).
  enum class Owner { statement, cache };
  Statement(const Database* database, sqlite3* db, sqlite3_stmt* stmt, Owner owner,
            bool* inUseFlag);
  void fail(int code);
  bool hasRow() const { return stmt_ != nullptr && !failed_ && hasRow_; }
  void release();

  const Database* database_ = nullptr;  // told of every failure; outlives the statement
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = false;         // finalize on destruction (else: reset, the cache owns it)
  bool* inUseFlag_ = nullptr;  // the cache entry's "handed out" flag
  bool failed_ = false;
  bool succeeded_ = false;
  bool hasRow_ = false;
  int errorCode_ = 0;
  std::string errorMessage_;
};

}  // namespace platform
