/*
 * Runs SQL over one libpq connection and turns the outcomes into owned results or CloudError
 * values. A ConnectionString that parse() accepted goes to connect(), which opens the session and
 * pins its search path before handing it out. Statements with parameters go through prepared(),
 * which keeps one server-side statement for each SQL text, and check() then either gives the
 * result to a PgResult or reads the error and frees it. PgTransaction brackets statements on the
 * same connection and rolls back what was left open.
 */
#include "platform/cloud/pg_connection.hpp"

#include <libpq-fe.h>

#include <cstdlib>

namespace platform::pg {
namespace {

// The first two characters of an SQLSTATE are its class, so a prefix covers a family. 23505 (a
// duplicate key) gives invalidArguments and 57P01 (a server shutting down) networkUnavailable,
// while 57014 (a cancelled statement) lacks the P and falls through to serverRejected.
int codeForSqlState(const std::string& state) {
  if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
    return CloudError::networkUnavailable;
  // A session that may not write (read_only_sql_transaction) is refused as for good as a role.
  if (state == "42501" || state == "25006" || state.rfind("28", 0) == 0) {
    return CloudError::permissionFailure;
  }
  if (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0) return CloudError::invalidArguments;
  return CloudError::serverRejected;
}

// libpq ends its messages with a newline, which would break a message built around this text; null
// gives an empty string.
std::string trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}
// The source is left with null, so its destructor does not clear the same result again.
PgResult::PgResult(PgResult&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
PgResult& PgResult::operator=(PgResult&& other) noexcept {
  if (this != &other) {
    if (result_) PQclear(result_);
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}
PgResult::~PgResult() {
  if (result_) PQclear(result_);
}

int PgResult::rows() const {
  return result_ ? PQntuples(result_) : 0;
}
std::size_t PgResult::affectedRows() const {
  // libpq gives the count as text, empty for a statement that has none, which reads as 0.
  return result_ ? std::strtoull(PQcmdTuples(result_), nullptr, 10) : 0;
}
bool PgResult::isNull(int row, int column) const {
  return PQgetisnull(result_, row, column) != 0;
}
// A null value reads as empty text here, as 0 in int64() and real() and as false in boolean();
// only isNull() tells it from a real one.
std::string PgResult::text(int row, int column) const {
  return std::string(PQgetvalue(result_, row, column),
                     static_cast<std::size_t>(PQgetlength(result_, row, column)));
}
// Points into the result's own memory, so it must not be used once that result is cleared.
std::string_view PgResult::view(int row, int column) const {
  return std::string_view(PQgetvalue(result_, row, column),
                          static_cast<std::size_t>(PQgetlength(result_, row, column)));
}
// Results are requested in text format, so numbers are parsed as decimal text and a boolean
// arrives as t or f.
std::int64_t PgResult::int64(int row, int column) const {
  return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}
double PgResult::real(int row, int column) const {
  return std::strtod(PQgetvalue(result_, row, column), nullptr);
}
bool PgResult::boolean(int row, int column) const {
  return PQgetvalue(result_, row, column)[0] == 't';
}

CloudResult<ConnectionString> ConnectionString::parse(const std::string& text) {
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(text.c_str(), &message);
  if (!options) {
    // The message is copied into the error before libpq's buffer is freed.
    CloudError error{CloudError::invalidArguments,
                     "The cloud database name is not a connection string: " + trimmed(message)};
    PQfreemem(message);
    return error;
  }
  std::string user, host, database, service;
  bool hasPassword = false;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    // Only what the text itself sets has a value here; libpq's defaults and environment are not
    // filled in, so a password kept in the password file does not count as carried.
    if (!o->val) continue;
    std::string keyword = o->keyword;
    if (keyword == "password") hasPassword = true;
    if (keyword == "user") user = o->val;
    if (keyword == "host") host = o->val;
    if (keyword == "dbname") database = o->val;
    if (keyword == "service") service = o->val;
  }
  PQconninfoFree(options);
  if (hasPassword) {
    return CloudError{CloudError::invalidArguments,
                      "The cloud database name carries a password; put it in ~/.pgpass or the "
                      "file PGPASSFILE names instead"};
  }
  // Names the target for error messages, with a placeholder for each part the text leaves open:
  // "host=db1 dbname=trips" gives "(default role)@db1/trips".
  std::string description = service.empty() ? "" : "service " + service + " ";
  description += (user.empty() ? std::string("(default role)") : user) + "@" +
                 (host.empty() ? std::string("(default host)") : host) + "/" +
                 (database.empty() ? std::string("(default database)") : database);
  return ConnectionString(text, description);
}

CloudResult<std::unique_ptr<PgConnection>> PgConnection::connect(const ConnectionString& target,
                                                                 int connectTimeoutSeconds) {
  // The target is expanded first; the keywords after it bound the connect time and name us.
  std::string timeout = std::to_string(connectTimeoutSeconds);
  const char* keywords[] = {"dbname", "connect_timeout", "application_name", nullptr};
  const char* values[] = {target.text().c_str(), timeout.c_str(), "korvane", nullptr};
  // The final 1 lets dbname hold a whole connection string. A later keyword overrides an earlier
  // one, so the timeout given here wins over one in the target.
  pg_conn* connection = PQconnectdbParams(keywords, values, 1);
  if (!connection) return CloudError{CloudError::networkUnavailable, "Out of memory"};
  if (PQstatus(connection) != CONNECTION_OK) {
    // True when the server asked for a password and none was available; trying again would not
    // help, unlike with an unreachable server.
    const bool refused = PQconnectionNeedsPassword(connection) != 0;
    CloudError error{refused ? CloudError::permissionFailure : CloudError::networkUnavailable,
                     "The cloud database " + target.describe() +
                         " cannot be reached: " + trimmed(PQerrorMessage(connection))};
    PQfinish(connection);
    return error;
  }
  // Owned from here on, so the early return below closes the session too.
  auto made = std::unique_ptr<PgConnection>(new PgConnection(connection));
  // Names resolve in the system catalogue only: with the server's default path, a function a
  // member planted in a schema she may create in (public, on older servers) would run in this
  // session, as this role, wherever a call matched it better than the built-in one.
  if (auto pinned = made->execute("SET search_path = pg_catalog, pg_temp"); !pinned) {
    return pinned.error();
  }
  return made;
}

PgConnection::~PgConnection() {
  PQfinish(connection_);
}

CloudError PgConnection::lastError(const pg_result* result) const {
  // The connection is looked at first: when it broke during a statement, the loss is reported and
  // not whatever the result says.
  if (PQstatus(connection_) != CONNECTION_OK) {
    return {CloudError::networkUnavailable, trimmed(PQerrorMessage(connection_))};
  }
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message =
      trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
  return {state ? codeForSqlState(state) : CloudError::serverRejected, message};
}

// Takes ownership of the result on both paths. A null result, which libpq returns when it is out
// of memory or could not send, counts as a failure.
CloudResult<PgResult> PgConnection::check(pg_result* result) {
  auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgResult(result);
  CloudError error = lastError(result);
  if (result) PQclear(result);
  return error;
}

CloudResult<std::string> PgConnection::prepared(const std::string& sql) {
  auto found = prepared_.find(sql);
  if (found == prepared_.end()) {
    // Names run k1, k2 and so on. An entry is added only after the server accepted the statement,
    // so a name whose preparation failed is used again. Prepared statements survive a rollback, so
    // the map stays true after one.
    std::string name = "k" + std::to_string(prepared_.size() + 1);
    auto made = check(PQprepare(connection_, name.c_str(), sql.c_str(), 0, nullptr));
    if (!made) return made.error();
    found = prepared_.emplace(sql, name).first;
  }
  return found->second;
}

CloudResult<PgResult> PgConnection::query(const std::string& sql,
                                          const std::vector<Param>& params) {
  auto name = prepared(sql);
  if (!name) return name.error();
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers borrow from params, which outlives the call; an absent value is sent as SQL null.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return check(PQexecPrepared(connection_, name.value().c_str(), static_cast<int>(values.size()),
                              values.data(), nullptr, nullptr, 0));
}

CloudResult<PgResult> PgConnection::queryBinary(const std::string& sql,
                                                const std::vector<std::string>& params) {
  auto name = prepared(sql);
  if (!name) return name.error();
  std::vector<const char*> values;
  std::vector<int> lengths;
  values.reserve(params.size());
  lengths.reserve(params.size());
  for (const auto& p : params) {
    values.push_back(p.data());
    // Binary values may contain zero bytes, so their lengths must be sent along.
    lengths.push_back(static_cast<int>(p.size()));
  }
  const std::vector<int> binary(params.size(), 1);
  // The last argument keeps the results in text format, so PgResult reads them as it does those of
  // query().
  return check(PQexecPrepared(connection_, name.value().c_str(), static_cast<int>(values.size()),
                              values.data(), lengths.data(), binary.data(), 0));
}

CloudResult<PgResult> PgConnection::execute(const std::string& sql) {
  return check(PQexec(connection_, sql.c_str()));
}

std::string PgConnection::quoteIdentifier(const std::string& name) const {
  // Adds the surrounding quotes and doubles those inside, so the result goes into SQL as it is.
  char* quoted = PQescapeIdentifier(connection_, name.c_str(), name.size());
  if (!quoted) return "\"\"";
  std::string result = quoted;
  PQfreemem(quoted);
  return result;
}

PgCanceller::~PgCanceller() {
  if (cancel_) PQfreeCancel(cancel_);
}

void PgCanceller::cancel() const {
  if (!cancel_) return;
  char why[256];
  (void)PQcancel(cancel_, why, sizeof why);  // a statement it missed ends on its own
}

// The cancel object holds its own copy of what it needs, so another thread can cancel while this
// connection is busy in a statement.
std::shared_ptr<PgCanceller> PgConnection::canceller() const {
  return std::make_shared<PgCanceller>(PQgetCancel(connection_));
}

// Tells the state libpq last saw and sends nothing, so a lost server shows only after a call has
// failed.
bool PgConnection::isUsable() const {
  return PQstatus(connection_) == CONNECTION_OK;
}

int PgConnection::socket() const {
  return PQsocket(connection_);
}

CloudResult<std::vector<PgNotification>> PgConnection::takeNotifications() {
  // PQnotifies hands out only what was already read from the socket, so the input is consumed
  // first. This does not wait: with nothing received the list is empty.
  if (!PQconsumeInput(connection_)) return lastError(nullptr);
  std::vector<PgNotification> received;
  while (PGnotify* n = PQnotifies(connection_)) {
    received.push_back({n->relname, n->extra ? n->extra : ""});
    PQfreemem(n);
  }
  return received;
}

PgTransaction::~PgTransaction() {
  // On a lost connection there is nothing to send, as the server rolls back by itself when a
  // session ends.
  if (open_ && connection_.isUsable()) (void)connection_.execute("ROLLBACK");
}

std::optional<CloudError> PgTransaction::begin(const std::string& mode) {
  auto result = connection_.execute(mode.empty() ? "BEGIN" : "BEGIN " + mode);
  if (!result) return result.error();
  // Set only once BEGIN succeeded, so a failed start leaves the destructor nothing to roll back.
  open_ = true;
  return std::nullopt;
}

std::optional<CloudError> PgTransaction::commit() {
  auto result = connection_.execute("COMMIT");
  // Cleared even when COMMIT failed, since the server has then ended the transaction and a
  // ROLLBACK would find none.
  open_ = false;
  if (!result) return result.error();
  return std::nullopt;
}

}  // namespace platform::pg
