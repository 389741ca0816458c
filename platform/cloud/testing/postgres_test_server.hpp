#pragma once

// A PostgreSQL server for tests, started by postgres_test_server.sh: Unix socket only, in a
// folder of its own, never on a network address.
//
// Each test program starts its own server on first use (shared()) and stops it when it ends, so
// test programs and parallel test runs over one build folder never meet; the program holds a lock
// on a file in the server's folder, and the script's watcher stops the server when the lock goes
// (also when the program crashes). Tests keep apart by making their own roles and databases
// (createAccount()); a test that stops its server takes a private one.
//
// Databases are provisioned as the server's administrator would: the cloud schema made by the
// provisioning that korvane-cloud-admin runs, as the superuser, and each account's role granted
// the use of it; the app's roles never own it.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/pg_connection.hpp"

namespace platform::testing {

class PostgresTestServer {
 public:
  /// A role of its own with a random password (kept only in the password file) and the
  /// connection string an app is given for it.
  struct Account {
    std::string role;
    std::string database;
    std::string connectionString;
  };

  /// The program's server; none when the server programs are absent (the reason then goes to
  /// `whyUnavailable`; a failure to start them stops the program).
  static PostgresTestServer* shared(std::string* whyUnavailable);
  /// Whether the server syncs its writes to disk: tests need not wait for it; benchmarks that
  /// compare against a plain program run it as a production server does.
  enum class Durability { relaxed, synced };

  /// A server of the caller's own in a new folder, stopped and removed by the destructor.
  static std::unique_ptr<PostgresTestServer> startPrivate(
      std::string* whyUnavailable, Durability durability = Durability::relaxed);
  ~PostgresTestServer();
  PostgresTestServer(const PostgresTestServer&) = delete;
  PostgresTestServer& operator=(const PostgresTestServer&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  /// A new role and, unless `database` names an existing one, a new database (the superuser's) with
  /// the cloud schema in it; the role may use the schema. With `provisioned` false the new database
  /// has no schema and the role is granted nothing.
  Account createAccount(const std::string& hint,
                        const std::optional<std::string>& database = std::nullopt,
                        bool provisioned = true);
  /// The connection string of the superuser (no password) for `database`.
  std::string superuserConnection(const std::string& database) const;
  /// Runs program SQL as the superuser in `database`; the error text, or none.
  std::optional<std::string> runAsSuperuser(const std::string& sql,
                                            const std::string& database = "postgres");
  /// What a fresh init would make of the cloud schema in `database` and around it, to compare with
  /// freshSchemaCatalog(): the schema as `pg_dump --schema-only` prints it (its objects, their
  /// attributes, owners, rights, policies and default privileges), then what the schema's roles
  /// own or are granted elsewhere in the database, the publications that take its tables, the
  /// attributes and memberships of its roles, and who owns the database. Fails the program when
  /// pg_dump cannot run.
  std::string schemaCatalog(const std::string& database);
  /// schemaCatalog() of a database made for it and provisioned once, as a fresh init leaves it.
  std::string freshSchemaCatalog();
  /// Stops the server keeping its data (clients then find it unreachable); resume() restarts it.
  void pause();
  void resume();

 private:
  PostgresTestServer(std::filesystem::path folder, int ownerLock, Durability durability);
  static std::unique_ptr<PostgresTestServer> start(std::string* whyUnavailable,
                                                   Durability durability);
  static int runScript(const std::string& command, const std::filesystem::path& folder);
  /// The superuser's connection to `database`, made on first use; the caller holds mutex_.
  CloudResult<pg::PgConnection*> adminConnection(const std::string& database);

  const std::filesystem::path folder_;
  const int ownerLock_;  // held while the server is this program's
  const Durability durability_;
  std::filesystem::path passwordFile_;
  std::mutex mutex_;  // guards the password file and the admin connections
  std::map<std::string, std::unique_ptr<pg::PgConnection>> admin_;  // by database
};

}  // namespace platform::testing
