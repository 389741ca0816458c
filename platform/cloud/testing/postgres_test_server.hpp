#pragma once

// A PostgreSQL server for tests, started by postgres_test_server.sh: Unix socket only, in a
// folder of its own, never on a network address.
//
// One server serves a whole test program: when CTest runs the program's tests it starts the
// server once (a fixture) and names its folder in KORVANE_TEST_POSTGRES_DIR; a program run by
// hand starts its own on first use and stops it when it ends. Tests keep apart by making their own
// roles and databases (createAccount()); a test that stops its server takes a private one.

#include <filesystem>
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

  /// The program's shared server; none when the server programs are absent (the reason then
  /// goes to `whyUnavailable`; a failure to start them stops the program).
  static PostgresTestServer* shared(std::string* whyUnavailable);
  /// A server of the caller's own in a new folder, stopped and removed by the destructor.
  static std::unique_ptr<PostgresTestServer> startPrivate(std::string* whyUnavailable);
  ~PostgresTestServer();
  PostgresTestServer(const PostgresTestServer&) = delete;
  PostgresTestServer& operator=(const PostgresTestServer&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  /// A new role and, unless `database` names an existing one, a new database it owns.
  Account createAccount(const std::string& hint,
                        const std::optional<std::string>& database = std::nullopt);
  /// Runs program SQL as the superuser; the error text, or none.
  std::optional<std::string> runAsSuperuser(const std::string& sql);
  /// Stops the server keeping its data (clients then find it unreachable); resume() restarts it.
  void pause();
  void resume();

 private:
  PostgresTestServer(std::filesystem::path folder, bool owned);
  static int runScript(const std::string& command, const std::filesystem::path& folder);

  const std::filesystem::path folder_;
  const bool owned_;  // stopped and removed by the destructor
  std::filesystem::path passwordFile_;
  std::mutex mutex_;  // guards the password file and the admin connection
  std::unique_ptr<pg::PgConnection> admin_;
};

}  // namespace platform::testing
