#include "platform/cloud/testing/postgres_test_server.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/uuid.hpp"

extern char** environ;

namespace platform::testing {
namespace {

constexpr int kNotInstalled = 77;  // the script's answer when the server programs are absent

std::filesystem::path newTemporaryFolder(std::string_view prefix) {
  auto folder = files::makeTemporaryDirectory(prefix);
  if (!folder) fatalError("PostgresTestServer: no temporary folder");
  return *folder;
}

std::string uniqueName(const std::string& hint) {
  static std::atomic<int> counter{0};
  std::string name = "k" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_";
  for (char c : hint) name += std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
  return name.substr(0, 60);
}

}  // namespace

int PostgresTestServer::runScript(const std::string& command, const std::filesystem::path& folder) {
  std::string script = KORVANE_POSTGRES_TEST_SCRIPT;
  std::string dir = folder.string();
  std::vector<char*> argv = {script.data(), const_cast<char*>(command.c_str()), dir.data(),
                             nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    fatalError("PostgresTestServer: cannot run " + script);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PostgresTestServer* PostgresTestServer::shared(std::string* whyUnavailable) {
  static std::mutex mutex;
  static std::unique_ptr<PostgresTestServer> server;
  static std::optional<std::string> unavailable;
  std::lock_guard lock(mutex);  // guards the three statics
  if (server) return server.get();
  if (unavailable) {
    if (whyUnavailable) *whyUnavailable = *unavailable;
    return nullptr;
  }
  const char* fixture = std::getenv("KORVANE_TEST_POSTGRES_DIR");
  std::filesystem::path folder =
      fixture && *fixture ? std::filesystem::path(fixture) : newTemporaryFolder("korvane-pg");
  int status = runScript("start", folder);
  if (status == kNotInstalled) {
    unavailable = "the PostgreSQL server programs are not installed (scripts/setup installs them)";
    if (whyUnavailable) *whyUnavailable = *unavailable;
    return nullptr;
  }
  if (status != 0) fatalError("PostgresTestServer: the test server did not start");
  // A fixture's server is stopped by the fixture; one started here ends with the program.
  server.reset(new PostgresTestServer(folder, !(fixture && *fixture)));
  return server.get();
}

std::unique_ptr<PostgresTestServer> PostgresTestServer::startPrivate(std::string* whyUnavailable) {
  auto folder = newTemporaryFolder("korvane-pg");
  int status = runScript("start", folder);
  if (status == kNotInstalled) {
    if (whyUnavailable) {
      *whyUnavailable =
          "the PostgreSQL server programs are not installed (scripts/setup installs them)";
    }
    std::filesystem::remove_all(folder);
    return nullptr;
  }
  if (status != 0) fatalError("PostgresTestServer: the test server did not start");
  return std::unique_ptr<PostgresTestServer>(new PostgresTestServer(folder, true));
}

PostgresTestServer::PostgresTestServer(std::filesystem::path folder, bool owned)
    : folder_(std::move(folder)), owned_(owned) {
  passwordFile_ = newTemporaryFolder("korvane-pgpass") / "pgpass";
  std::ofstream(passwordFile_).flush();
  chmod(passwordFile_.c_str(), S_IRUSR | S_IWUSR);  // libpq ignores a file others may read
}

PostgresTestServer::~PostgresTestServer() {
  admin_.reset();
  if (owned_) runScript("stop", folder_);
  std::filesystem::remove_all(passwordFile_.parent_path());
}

std::optional<std::string> PostgresTestServer::runAsSuperuser(const std::string& sql) {
  std::lock_guard lock(mutex_);  // guards the admin connection
  if (!admin_ || !admin_->isUsable()) {
    auto target =
        pg::ConnectionString::parse("host=" + folder_.string() + " user=postgres dbname=postgres");
    auto connected = pg::PgConnection::connect(target.value());
    if (!connected) return connected.error().localizedDescription;
    admin_ = std::move(connected.value());
  }
  auto result = admin_->execute(sql);
  if (!result) return result.error().localizedDescription;
  return std::nullopt;
}

PostgresTestServer::Account PostgresTestServer::createAccount(
    const std::string& hint, const std::optional<std::string>& database) {
  Account account;
  account.role = uniqueName(hint);
  account.database = database.value_or(account.role);
  const std::string password = makeUUIDString();
  // Names are made above from letters, digits and '_'; the password is a UUID.
  if (auto error =
          runAsSuperuser("CREATE ROLE " + account.role + " LOGIN PASSWORD '" + password + "'")) {
    fatalError("PostgresTestServer: " + *error);
  }
  if (!database) {
    if (auto error =
            runAsSuperuser("CREATE DATABASE " + account.database + " OWNER " + account.role)) {
      fatalError("PostgresTestServer: " + *error);
    }
  }
  {
    std::lock_guard lock(mutex_);  // guards the password file
    std::ofstream(passwordFile_, std::ios::app)
        << "*:*:*:" << account.role << ":" << password << "\n";
  }
  account.connectionString = "host=" + folder_.string() + " dbname=" + account.database +
                             " user=" + account.role + " passfile=" + passwordFile_.string();
  return account;
}

void PostgresTestServer::pause() {
  {
    std::lock_guard lock(mutex_);  // guards the admin connection
    admin_.reset();
  }
  if (runScript("pause", folder_) != 0) fatalError("PostgresTestServer: the server did not stop");
}

void PostgresTestServer::resume() {
  if (runScript("start", folder_) != 0) fatalError("PostgresTestServer: the server did not start");
}

}  // namespace platform::testing
