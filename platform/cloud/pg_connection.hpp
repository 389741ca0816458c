#pragma once

// A strict wrapper over one libpq connection to the private cloud database.
//
// Invariants:
//   1. Every statement that carries data is prepared once per connection and run with bound
//      parameters (PQexecPrepared), in text form or, for batches, binary; SQL text is program
//      text only.
//   2. The connection is used by one thread at a time; its owner serialises access.
//   3. A connection string that carries a password is refused before anything is sent: the
//      password comes from the password file (~/.pgpass or PGPASSFILE) only, and no log line
//      ever shows the connection string itself, only describe()'s redacted form.
//   4. A PgTransaction rolls back unless committed.
//   5. A connection searches pg_catalog and pg_temp only (set before its first statement), and
//      program SQL names every function it calls with its schema.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cloud/cloud_error.hpp"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace platform::pg {

/// A statement parameter in PostgreSQL's text form; none is SQL NULL.
using Param = std::optional<std::string>;

/// One row set of a finished statement.
class PgResult {
 public:
  explicit PgResult(pg_result* result);
  PgResult(PgResult&&) noexcept;
  PgResult& operator=(PgResult&&) noexcept;
  ~PgResult();

  int rows() const;
  /// The rows an INSERT, UPDATE or DELETE changed.
  std::size_t affectedRows() const;
  bool isNull(int row, int column) const;
  std::string text(int row, int column) const;
  /// The text without a copy; valid while the result lives.
  std::string_view view(int row, int column) const;
  std::int64_t int64(int row, int column) const;
  double real(int row, int column) const;
  bool boolean(int row, int column) const;

 private:
  pg_result* result_;
};

/// A notification received on a channel this connection listens to.
struct PgNotification {
  std::string channel;
  std::string payload;
};

/// A checked connection string: libpq's own forms ("postgresql://user@host/db", "host=... dbname=",
/// "service=name"), without a password in it.
class ConnectionString {
 public:
  /// An error when libpq cannot parse it or when it carries a password.
  static CloudResult<ConnectionString> parse(const std::string& text);

  const std::string& text() const { return text_; }
  /// User, host and database only, for log lines.
  const std::string& describe() const { return description_; }

 private:
  ConnectionString(std::string text, std::string description)
      : text_(std::move(text)), description_(std::move(description)) {}
  std::string text_;
  std::string description_;
};

/// Cancels what a connection's server runs now, from any thread (the statement then fails); does
/// nothing once it ran or when none runs. Outlives its connection harmlessly.
class PgCanceller {
 public:
  explicit PgCanceller(pg_cancel* cancel) : cancel_(cancel) {}
  ~PgCanceller();
  PgCanceller(const PgCanceller&) = delete;
  PgCanceller& operator=(const PgCanceller&) = delete;
  void cancel() const;

 private:
  pg_cancel* cancel_;
};

class PgConnection {
 public:
  /// Connects (blocking, at most `connectTimeoutSeconds`). A server that cannot be reached is
  /// networkUnavailable; a role without a password in the password file is permissionFailure.
  static CloudResult<std::unique_ptr<PgConnection>> connect(const ConnectionString& target,
                                                            int connectTimeoutSeconds = 10);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  /// Runs a data statement, prepared on first use on this connection.
  CloudResult<PgResult> query(const std::string& sql, const std::vector<Param>& params = {});
  /// Runs a data statement whose parameters are all in PostgreSQL's binary form (a text's binary
  /// form is its bytes; arrays come from PgBinaryArray), prepared on first use.
  CloudResult<PgResult> queryBinary(const std::string& sql, const std::vector<std::string>& params);
  /// Runs program SQL without parameters (transaction control, LISTEN, schema DDL).
  CloudResult<PgResult> execute(const std::string& sql);
  /// `name` quoted as an SQL identifier by libpq.
  std::string quoteIdentifier(const std::string& name) const;

  /// What cancels this connection's running statement from another thread.
  std::shared_ptr<PgCanceller> canceller() const;
  /// False once the connection broke; a broken connection is dropped and made anew.
  bool isUsable() const;
  /// The socket to wait on for notifications.
  int socket() const;
  /// Reads what arrived on the socket and answers the notifications received so far.
  CloudResult<std::vector<PgNotification>> takeNotifications();

 private:
  explicit PgConnection(pg_conn* connection) : connection_(connection) {}
  CloudError lastError(const pg_result* result) const;
  CloudResult<PgResult> check(pg_result* result);
  /// The name `sql` is prepared under on this connection, preparing it on first use.
  CloudResult<std::string> prepared(const std::string& sql);

  pg_conn* connection_;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
};

/// A transaction that rolls back unless committed.
class PgTransaction {
 public:
  explicit PgTransaction(PgConnection& connection) : connection_(connection) {}
  ~PgTransaction();
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;

  /// `mode`: transaction modes of program text ("ISOLATION LEVEL REPEATABLE READ"), if any.
  std::optional<CloudError> begin(const std::string& mode = {});
  std::optional<CloudError> commit();

 private:
  PgConnection& connection_;
  bool open_ = false;
};

}  // namespace platform::pg
