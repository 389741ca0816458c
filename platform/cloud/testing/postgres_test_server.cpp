#include "platform/cloud/testing/postgres_test_server.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <vector>

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/cloud/cloud_rights.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/uuid.hpp"

extern char** environ;

namespace platform::testing {
namespace {

constexpr int kNotInstalled = 77;  // the script's answer when the server programs are absent
constexpr const char* kNotInstalledReason =
    "the PostgreSQL server programs are not installed (scripts/setup installs them)";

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

/// The script's command that starts (or resumes) a server.
const char* startCommand(PostgresTestServer::Durability durability) {
  return durability == PostgresTestServer::Durability::synced ? "start-synced" : "start";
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

std::unique_ptr<PostgresTestServer> PostgresTestServer::start(std::string* whyUnavailable,
                                                              Durability durability) {
  auto folder = newTemporaryFolder("korvane-pg");
  // Locked before the server starts: the script's watcher stops it once this lock goes. Not
  // inherited by child processes, which would otherwise keep the server alive after us.
  const int lock = open((folder / "owner.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) fatalError("PostgresTestServer: no lock file");
  const int status = runScript(startCommand(durability), folder);
  if (status == kNotInstalled) {
    if (whyUnavailable) *whyUnavailable = kNotInstalledReason;
    close(lock);
    std::filesystem::remove_all(folder);
    return nullptr;
  }
  if (status != 0) fatalError("PostgresTestServer: the test server did not start");
  return std::unique_ptr<PostgresTestServer>(new PostgresTestServer(folder, lock, durability));
}

PostgresTestServer* PostgresTestServer::shared(std::string* whyUnavailable) {
  static std::mutex mutex;
  static std::unique_ptr<PostgresTestServer> server;
  static std::optional<std::string> unavailable;
  std::lock_guard lock(mutex);  // guards the three statics
  if (server) return server.get();
  if (!unavailable) {
    std::string why;
    server = start(&why, Durability::relaxed);
    if (!server) unavailable = why;
  }
  if (!server && whyUnavailable) *whyUnavailable = *unavailable;
  return server.get();
}

std::unique_ptr<PostgresTestServer> PostgresTestServer::startPrivate(std::string* whyUnavailable,
                                                                     Durability durability) {
  return start(whyUnavailable, durability);
}

PostgresTestServer::PostgresTestServer(std::filesystem::path folder, int ownerLock,
                                       Durability durability)
    : folder_(std::move(folder)), ownerLock_(ownerLock), durability_(durability) {
  passwordFile_ = newTemporaryFolder("korvane-pgpass") / "pgpass";
  std::ofstream(passwordFile_).flush();
  chmod(passwordFile_.c_str(), S_IRUSR | S_IWUSR);  // libpq ignores a file others may read
}

PostgresTestServer::~PostgresTestServer() {
  admin_.clear();
  runScript("stop", folder_);
  close(ownerLock_);
  std::filesystem::remove_all(passwordFile_.parent_path());
}

std::string PostgresTestServer::superuserConnection(const std::string& database) const {
  return "host=" + folder_.string() + " user=postgres dbname=" + database;
}

CloudResult<pg::PgConnection*> PostgresTestServer::adminConnection(const std::string& database) {
  auto& connection = admin_[database];
  if (!connection || !connection->isUsable()) {
    auto connected = pg::PgConnection::connect(
        pg::ConnectionString::parse(superuserConnection(database)).value());
    if (!connected) return connected.error();
    connection = std::move(connected.value());
  }
  return connection.get();
}

std::optional<std::string> PostgresTestServer::runAsSuperuser(const std::string& sql,
                                                              const std::string& database) {
  std::lock_guard lock(mutex_);  // guards the admin connections
  auto admin = adminConnection(database);
  if (!admin) return admin.error().localizedDescription;
  auto result = admin.value()->execute(sql);
  if (!result) return result.error().localizedDescription;
  return std::nullopt;
}

PostgresTestServer::Account PostgresTestServer::createAccount(
    const std::string& hint, const std::optional<std::string>& database, bool provisioned) {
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
  if (provisioned) {
    std::lock_guard lock(mutex_);  // guards the admin connections
    auto admin = adminConnection(account.database);
    if (!admin) fatalError("PostgresTestServer: " + admin.error().localizedDescription);
    if (!database) {
      if (auto failed = cloud_schema::provision(*admin.value()); !failed.empty()) {
        fatalError("PostgresTestServer: " + failed.front().what + ": " +
                   failed.front().error.localizedDescription);
      }
    }
    if (auto granted = cloud_schema::grantUse(*admin.value(), account.role); !granted) {
      fatalError("PostgresTestServer: " + granted.error().localizedDescription);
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
    std::lock_guard lock(mutex_);  // guards the admin connections
    admin_.clear();
  }
  if (runScript("pause", folder_) != 0) fatalError("PostgresTestServer: the server did not stop");
}

void PostgresTestServer::resume() {
  if (runScript(startCommand(durability_), folder_) != 0) {
    fatalError("PostgresTestServer: the server did not start");
  }
}

}  // namespace platform::testing
