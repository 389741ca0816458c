// korvane-cloud-admin on a server of the test's own, as its administrator would run it: init,
// grant and check, and the mistakes it refuses.

#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "platform/cloud/postgres_cloud_container.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"
#include "programs/korvane-cloud-admin/cloud_admin_command.hpp"

namespace {

struct AdminRun {
  int status = -1;
  std::string out;
  std::string err;
};

AdminRun runAdmin(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  AdminRun run;
  run.status = korvane::runCloudAdminCommand(arguments, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

platform::CloudAccountStatus statusOf(const std::string& connection) {
  std::promise<platform::CloudAccountStatus> answer;
  auto container = platform::PostgresCloudContainer::create(
      "iCloud.test", connection, [](std::function<void()> block) { block(); });
  container->accountStatus([&](platform::CloudAccountStatus s, auto) { answer.set_value(s); });
  return answer.get_future().get();
}

TEST(KorvaneCloudAdminTest, InitGrantAndCheckProvisionADatabaseForItsUsers) {
  // A server of its own: the roles granted the schema are the whole server's.
  std::string why;
  auto server = platform::testing::PostgresTestServer::startPrivate(&why);
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << why;
  const auto user = server->createAccount("admin_user", std::nullopt, false);
  const std::vector<std::string> database = {"--cloud-database",
                                             server->superuserConnection(user.database)};
  auto with = [&](std::vector<std::string> words) {
    words.insert(words.begin(), database.begin(), database.end());
    return runAdmin(words);
  };

  auto before = with({"check"});
  EXPECT_EQ(before.status, korvane::kCloudAdminExitRefused);
  EXPECT_NE(before.out.find("problem: there is no korvane_cloud schema"), std::string::npos)
      << before.out;
  EXPECT_EQ(statusOf(user.connectionString), platform::CloudAccountStatus::temporarilyUnavailable);

  for (int run = 0; run < 2; ++run) {  // a second init changes nothing
    auto init = with({"init"});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.out.find("is version 4, owned by korvane_cloud_owner"), std::string::npos)
        << init.out;
  }
  EXPECT_EQ(statusOf(user.connectionString), platform::CloudAccountStatus::restricted);
  auto grant = with({"grant", user.role});
  EXPECT_EQ(grant.status, 0) << grant.err;
  EXPECT_EQ(statusOf(user.connectionString), platform::CloudAccountStatus::available);

  auto sound = with({"check"});
  EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
  EXPECT_NE(sound.out.find("roles that may sync: " + user.role), std::string::npos) << sound.out;
  // The owner cannot log in, and owns everything in the schema.
  EXPECT_EQ(server->runAsSuperuser(
                "DO $$ BEGIN IF (SELECT rolcanlogin FROM pg_roles WHERE rolname = "
                "'korvane_cloud_owner') OR EXISTS (SELECT 1 FROM pg_class WHERE relnamespace = "
                "'korvane_cloud'::regnamespace AND pg_get_userbyid(relowner) <> "
                "'korvane_cloud_owner') THEN RAISE 'not owned'; END IF; END $$",
                user.database),
            std::nullopt);

  // Loosened by hand: check names it, init puts it right.
  ASSERT_EQ(server->runAsSuperuser("ALTER TABLE korvane_cloud.records NO FORCE ROW LEVEL SECURITY",
                                   user.database),
            std::nullopt);
  auto loosened = with({"check"});
  EXPECT_EQ(loosened.status, korvane::kCloudAdminExitRefused);
  EXPECT_NE(loosened.out.find("problem: row-level security is not forced on the table records"),
            std::string::npos)
      << loosened.out;
  EXPECT_EQ(with({"init"}).status, 0);
  EXPECT_EQ(with({"check"}).status, 0);

  // A schema every role may create in, as servers before version 15 made public: a member who
  // does not own it (the database's owner does) could plant functions there.
  const auto other = server->createAccount("admin_other", user.database, false);
  EXPECT_EQ(with({"grant", other.role}).status, 0);
  ASSERT_EQ(server->runAsSuperuser("GRANT CREATE ON SCHEMA public TO PUBLIC", user.database),
            std::nullopt);
  auto writable = with({"check"});
  EXPECT_EQ(writable.status, korvane::kCloudAdminExitRefused);
  EXPECT_NE(writable.out.find("problem: the role " + other.role +
                              " may create objects in the schema public"),
            std::string::npos)
      << writable.out;
  EXPECT_EQ(with({"init"}).status, 0);
  EXPECT_EQ(with({"check"}).status, 0);
}

TEST(KorvaneCloudAdminTest, RefusesRolesThatWouldReadPastThePoliciesAndBadCommandLines) {
  std::string why;
  auto server = platform::testing::PostgresTestServer::startPrivate(&why);
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << why;
  const auto user = server->createAccount("admin_refusals");
  const std::string admin = server->superuserConnection(user.database);
  ASSERT_EQ(server->runAsSuperuser("CREATE ROLE bypassing LOGIN BYPASSRLS"), std::nullopt);
  ASSERT_EQ(server->runAsSuperuser("CREATE ROLE owning LOGIN IN ROLE korvane_cloud_owner"),
            std::nullopt);
  struct Row {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    const char* says;  // on stderr
  };
  const Row rows[] = {
      {"a superuser",
       {"--cloud-database", admin, "grant", "postgres"},
       korvane::kCloudAdminExitRefused,
       "is a superuser"},
      {"BYPASSRLS",
       {"--cloud-database", admin, "grant", "bypassing"},
       korvane::kCloudAdminExitRefused,
       "may bypass row-level security"},
      {"the owner's member",
       {"--cloud-database", admin, "grant", "owning"},
       korvane::kCloudAdminExitRefused,
       "is a member of korvane_cloud_owner"},
      {"no such role",
       {"--cloud-database", admin, "grant", "nobody_here"},
       korvane::kCloudAdminExitRefused,
       "No role nobody_here"},
      {"no command",
       {"--cloud-database", admin},
       korvane::kCloudAdminExitUsage,
       "say init, grant ROLE or check"},
      {"grant without a role", {"grant"}, korvane::kCloudAdminExitUsage, "grant needs a ROLE"},
      {"a role for init", {"init", "someone"}, korvane::kCloudAdminExitUsage, "init takes no ROLE"},
      {"an unknown command", {"drop"}, korvane::kCloudAdminExitUsage, "unknown command \"drop\""},
      {"a password in the name",
       {"--cloud-database", admin + " password=Admin-secret-42", "check"},
       korvane::kCloudAdminExitUsage,
       "carries a password"},
      {"no server there",
       {"--cloud-database",
        "host=" + (server->folder() / "none").string() + " dbname=x connect_timeout=2", "check"},
       korvane::kCloudAdminExitUnreachable,
       "cannot be reached"},
  };
  for (const auto& row : rows) {
    auto run = runAdmin(row.arguments);
    EXPECT_EQ(run.status, row.status) << row.what << ": " << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << row.what << ": " << run.err;
    EXPECT_EQ((run.out + run.err).find("Admin-secret-42"), std::string::npos) << row.what;
  }
  auto check = runAdmin({"--cloud-database", admin, "check"});
  EXPECT_EQ(check.status, 0) << check.out;  // none of them was granted
  EXPECT_NE(check.out.find("roles that may sync: " + user.role + "\n"), std::string::npos)
      << check.out;
}

}  // namespace
