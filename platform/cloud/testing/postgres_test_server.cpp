/*
 * Runs a PostgreSQL server through an external script and hands out roles, databases and
 * connection strings on it. A server's folder and owner lock exist before the script launches it,
 * and the lock is let go only after the script has stopped it. Setup work goes through superuser
 * connections cached per database, which share one mutex with the password file. Setup failures
 * end the program, while absent server programs come back as a null server with a reason.
 */
#include "platform/cloud/testing/postgres_test_server.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/cloud/cloud_rights.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/uuid.hpp"

// POSIX leaves this declaration to the program; runScript() passes it on so that the script gets
// our environment.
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

// The process ID and counter come before the hint, so cutting at 60 characters, under PostgreSQL's
// limit of 63 bytes, loses only the end of the hint and names stay distinct. Lower case matters
// because SQL folds unquoted names while connection strings do not. In process 4242 a first call
// with "My-App" gives k4242_1_my_app.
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

// Waits for the script to end and returns its exit code, or -1 when a signal ended it, so a killed
// script is never taken for success.
int PostgresTestServer::runScript(const std::string& command, const std::filesystem::path& folder) {
  std::string script = KORVANE_POSTGRES_TEST_SCRIPT;
  std::string dir = folder.string();
  // posix_spawn() wants mutable pointers, hence the local copies of the script path and folder.
  // The null ends the list.
  std::vector<char*> argv = {script.data(), const_cast<char*>(command.c_str()), dir.data(),
                             nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, script.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    fatalError("PostgresTestServer: cannot run " + script);
  }
  int status = 0;
  // A signal to this process can interrupt the wait. Giving up then would leave status at 0, which
  // reads as a successful exit.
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
  // No object exists yet whose destructor would clean up, so the lock and folder are given back
  // here before returning null.
  if (status == kNotInstalled) {
    if (whyUnavailable) *whyUnavailable = kNotInstalledReason;
    close(lock);
    std::filesystem::remove_all(folder);
    return nullptr;
  }
  if (status != 0) fatalError("PostgresTestServer: the test server did not start");
  // The constructor is private, so std::make_unique cannot call it. The object now owns the lock
  // descriptor, which must stay open while the server is in use.
  return std::unique_ptr<PostgresTestServer>(new PostgresTestServer(folder, lock, durability));
}

// The first call starts the server and later calls return the same pointer, still owned by the
// static. An unavailable server is remembered too, so the script isn't run again for each caller.
// The mutex is held during the start, so threads calling together wait for one server.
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
  // Without a server, the reason was stored just above or by an earlier call, so the optional
  // holds a value here.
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
  // The destructor removes the parent folder whole, so the file needs a folder that holds nothing
  // else of value.
  passwordFile_ = newTemporaryFolder("korvane-pgpass") / "pgpass";
  // Creates the file empty, so that its access rights are narrowed before createAccount() writes
  // the first password.
  std::ofstream(passwordFile_).flush();
  chmod(passwordFile_.c_str(), S_IRUSR | S_IWUSR);  // libpq ignores a file others may read
}

PostgresTestServer::~PostgresTestServer() {
  // Our connections close before the server is told to stop. The lock goes after the stop command
  // has returned, since losing it makes the script's watcher act by itself.
  admin_.clear();
  runScript("stop", folder_);
  close(ownerLock_);
  std::filesystem::remove_all(passwordFile_.parent_path());
}

// libpq takes a host starting with a slash as the directory of the Unix socket. The values are not
// quoted, so neither the folder nor the database name may contain a blank.
std::string PostgresTestServer::superuserConnection(const std::string& database) const {
  return "host=" + folder_.string() + " user=postgres dbname=" + database;
}

// The pointer returned belongs to admin_ and lasts until that entry is replaced or cleared, so
// callers hold mutex_ for as long as they use it.
CloudResult<pg::PgConnection*> PostgresTestServer::adminConnection(const std::string& database) {
  // Looking up a new database inserts an empty entry. If connecting fails it stays unusable, and
  // the next call tries again.
  auto& connection = admin_[database];
  if (!connection || !connection->isUsable()) {
    auto connected = pg::PgConnection::connect(
        pg::ConnectionString::parse(superuserConnection(database)).value());
    if (!connected) return connected.error();
    connection = std::move(connected.value());
  }
  return connection.get();
}

// A failed connection and failed SQL both come back as text. This takes mutex_ itself, so code
// already holding it must use adminConnection() directly.
std::optional<std::string> PostgresTestServer::runAsSuperuser(const std::string& sql,
                                                              const std::string& database) {
  std::lock_guard lock(mutex_);  // guards the admin connections
  auto admin = adminConnection(database);
  if (!admin) return admin.error().localizedDescription;
  auto result = admin.value()->execute(sql);
  if (!result) return result.error().localizedDescription;
  return std::nullopt;
}

namespace {

// Everything around the schema that pg_dump of it leaves out, a line each.
constexpr const char* kAroundTheSchema = R"SQL(
WITH roles AS (
  SELECT oid, rolname FROM pg_roles WHERE rolname IN ('korvane_cloud_owner', 'korvane_cloud_user')
), home AS (SELECT oid FROM pg_namespace WHERE nspname = 'korvane_cloud')
SELECT line FROM (
    SELECT 'owned or granted by ' || r.rolname || ': '
        || pg_catalog.pg_describe_object(s.classid, s.objid, s.objsubid) AS line
    FROM pg_shdepend s JOIN roles r ON s.refobjid = r.oid
    WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = pg_catalog.current_database())
      AND NOT (s.classid = 'pg_namespace'::regclass AND s.objid IN (SELECT oid FROM home))
      AND coalesce((pg_catalog.pg_identify_object(s.classid, s.objid,
        s.objsubid)).schema, '') <> 'korvane_cloud'
  UNION ALL
    SELECT 'default privileges of ' || d.defaclrole::regrole::text || ' in '
        || coalesce(d.defaclnamespace::regnamespace::text, 'the database') || ' on '
        || d.defaclobjtype::text || ': ' || d.defaclacl::text
    FROM pg_default_acl d
    WHERE d.defaclnamespace IN (SELECT oid FROM home) OR d.defaclrole IN (SELECT oid FROM roles)
  UNION ALL
    SELECT 'published by ' || p.pubname || ': ' || pg_catalog.pg_describe_object(
        'pg_publication_rel'::regclass, r.oid, 0)
    FROM pg_publication_rel r JOIN pg_publication p ON p.oid = r.prpubid
      JOIN pg_class c ON c.oid = r.prrelid WHERE c.relnamespace IN (SELECT oid FROM home)
  UNION ALL
    SELECT 'published by ' || p.pubname || ': the schema'
    FROM pg_publication_namespace n JOIN pg_publication p ON p.oid = n.pnpubid
    WHERE n.pnnspid IN (SELECT oid FROM home)
  UNION ALL
    SELECT 'role ' || r.rolname || pg_catalog.format(': super %s inherit %s createrole %s '
        || 'createdb %s login %s replication %s bypassrls %s limit %s', r.rolsuper, r.rolinherit,
        r.rolcreaterole, r.rolcreatedb, r.rolcanlogin, r.rolreplication, r.rolbypassrls,
        r.rolconnlimit)
    FROM pg_roles r WHERE r.rolname IN ('korvane_cloud_owner', 'korvane_cloud_user')
  UNION ALL
    SELECT 'membership: ' || m.roleid::regrole::text || ' has ' || m.member::regrole::text
    FROM pg_auth_members m
    WHERE m.member IN (SELECT oid FROM roles)
      OR m.roleid = (SELECT oid FROM roles WHERE rolname = 'korvane_cloud_owner')
  UNION ALL
    SELECT 'the database is owned by a superuser: ' || r.rolsuper
    FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba
    WHERE d.datname = pg_catalog.current_database()
) AS around ORDER BY line
)SQL";

}  // namespace

// Joins pg_dump's text with the rows of kAroundTheSchema, which the query sorts so that the order
// of rows in the system tables doesn't show as a difference.
std::string PostgresTestServer::schemaCatalog(const std::string& database) {
  // Names are made of letters, digits and '_', and the folder is one this program made.
  const std::string command = "pg_dump --schema-only --schema=korvane_cloud --host='" +
                              folder_.string() + "' --username=postgres --dbname=" + database +
                              " 2>&1";
  std::string catalog;
  FILE* dump = popen(command.c_str(), "r");
  if (!dump) fatalError("PostgresTestServer: cannot run pg_dump");
  char line[4096];
  // A line longer than 4095 characters arrives in pieces, which are appended in turn and so join
  // up again.
  while (fgets(line, sizeof line, dump)) {
    const std::string text(line);
    // A random key per dump (pg_dump's \restrict guard) is no part of the schema.
    if (text.rfind("\\restrict", 0) == 0 || text.rfind("\\unrestrict", 0) == 0) continue;
    catalog += text;
  }
  // The command sends error output into the same stream, so the message carries what pg_dump
  // complained about.
  if (pclose(dump) != 0) fatalError("PostgresTestServer: pg_dump failed: " + catalog);
  // Locked only now, because pg_dump makes its own connection and uses nothing from admin_.
  std::lock_guard lock(mutex_);  // guards the admin connections
  auto admin = adminConnection(database);
  if (!admin) fatalError("PostgresTestServer: " + admin.error().localizedDescription);
  auto around = admin.value()->execute(kAroundTheSchema);
  if (!around) fatalError("PostgresTestServer: " + around.error().localizedDescription);
  for (int i = 0; i < around->rows(); ++i) catalog += around->text(i, 0) + "\n";
  return catalog;
}

// Each call makes another database under a new name, so earlier calls cannot affect the result.
std::string PostgresTestServer::freshSchemaCatalog() {
  const std::string database = uniqueName("fresh_schema");
  if (auto error = runAsSuperuser("CREATE DATABASE " + database)) {
    fatalError("PostgresTestServer: " + *error);
  }
  {
    // The lock has a scope of its own because runAsSuperuser() before it and schemaCatalog() after
    // it both take mutex_.
    std::lock_guard lock(mutex_);  // guards the admin connections
    auto admin = adminConnection(database);
    if (!admin) fatalError("PostgresTestServer: " + admin.error().localizedDescription);
    // An empty list means that provisioning succeeded; otherwise its first entry explains the
    // failure.
    if (auto failed = cloud_schema::provision(*admin.value()); !failed.empty()) {
      fatalError("PostgresTestServer: " + failed.front().what + ": " +
                 failed.front().error.localizedDescription);
    }
  }
  return schemaCatalog(database);
}

// The order is role, database, schema, grant, password line: the grant needs both the role and the
// schema. Without a database argument the role's name serves for both, so a first call with hint
// "app" in process 4242 gives role and database k4242_1_app.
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
    // The administrator's, as init leaves it: a member who owned it could change every member's
    // sessions in it, or drop it with their rows.
    if (auto error = runAsSuperuser("CREATE DATABASE " + account.database)) {
      fatalError("PostgresTestServer: " + *error);
    }
  }
  if (provisioned) {
    std::lock_guard lock(mutex_);  // guards the admin connections
    auto admin = adminConnection(account.database);
    if (!admin) fatalError("PostgresTestServer: " + admin.error().localizedDescription);
    // An existing database is expected to have the schema already. The grant below is needed
    // either way, since the role is new.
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
    // A line reads host:port:database:user:password. The stars match any server and database, so
    // the role alone selects its password. A colon or backslash would need escaping, but neither
    // part contains one. Appending keeps the lines of earlier accounts.
    std::ofstream(passwordFile_, std::ios::app)
        << "*:*:*:" << account.role << ":" << password << "\n";
  }
  // Names the password file instead of the password, so the string can be printed without
  // revealing it.
  account.connectionString = "host=" + folder_.string() + " dbname=" + account.database +
                             " user=" + account.role + " passfile=" + passwordFile_.string();
  return account;
}

void PostgresTestServer::pause() {
  {
    std::lock_guard lock(mutex_);  // guards the admin connections
    // Clearing the cache closes our sessions before the stop and makes the next adminConnection()
    // connect anew after resume().
    admin_.clear();
  }
  if (runScript("pause", folder_) != 0) fatalError("PostgresTestServer: the server did not stop");
}

// Starts the server on the same folder with the durability it was made with. The owner lock was
// kept through the pause, so it isn't taken again.
void PostgresTestServer::resume() {
  if (runScript(startCommand(durability_), folder_) != 0) {
    fatalError("PostgresTestServer: the server did not start");
  }
}

}  // namespace platform::testing
