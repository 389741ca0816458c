// korvane-cloud-admin on a server of the test's own, as its administrator would run it: init,
// grant and check, and the mistakes it refuses.

#include <gtest/gtest.h>

#include <future>
#include <set>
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

/// The account status the app finds for `connection`, and the reason it gives.
std::pair<platform::CloudAccountStatus, std::string> accountOf(const std::string& connection) {
  std::promise<std::pair<platform::CloudAccountStatus, std::string>> answer;
  auto container = platform::PostgresCloudContainer::create(
      "iCloud.test", connection, [](std::function<void()> block) { block(); });
  container->accountStatus(
      [&](platform::CloudAccountStatus s, std::optional<platform::CloudError> error) {
        answer.set_value({s, error ? error->localizedDescription : std::string()});
      });
  return answer.get_future().get();
}

/// A server of the test's own (the roles granted the schema are the whole server's) with a
/// database of a new role, which korvane-cloud-admin is run on as the server's superuser.
struct AdminServer {
  std::unique_ptr<platform::testing::PostgresTestServer> server;
  platform::testing::PostgresTestServer::Account owner;

  static std::optional<AdminServer> start(const std::string& hint, std::string* why) {
    auto server = platform::testing::PostgresTestServer::startPrivate(why);
    if (!server) return std::nullopt;
    auto owner = server->createAccount(hint, std::nullopt, false);
    return AdminServer{std::move(server), owner};
  }
  AdminRun run(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--cloud-database", server->superuserConnection(owner.database)});
    return runAdmin(words);
  }
};

/// Whether `run` printed `text`, on either stream.
bool said(const AdminRun& run, const std::string& text) {
  return (run.out + run.err).find(text) != std::string::npos;
}

/// A session of its own on `connection`, as another client's; none (and a failure) when it
/// cannot connect.
std::unique_ptr<platform::pg::PgConnection> sessionOn(const std::string& connection) {
  auto connected = platform::pg::PgConnection::connect(
      platform::pg::ConnectionString::parse(connection).value());
  EXPECT_TRUE(connected) << connected.error().localizedDescription;
  return connected ? std::move(connected.value()) : nullptr;
}

/// How many lines of `run` say `text`.
int timesSaid(const AdminRun& run, const std::string& text) {
  std::stringstream lines(run.out + run.err);
  int times = 0;
  for (std::string line; std::getline(lines, line);) times += line.find(text) != std::string::npos;
  return times;
}

/// The roles a check's run says may sync.
std::set<std::string> maySync(const AdminRun& run) {
  const std::string lead = "roles that may sync: ";
  const auto from = run.out.find(lead);
  if (from == std::string::npos) return {};
  std::stringstream list(
      run.out.substr(from + lead.size(), run.out.find('\n', from) - from - lead.size()));
  std::set<std::string> roles;
  for (std::string role; std::getline(list >> std::ws, role, ',');) roles.insert(role);
  return roles;
}

platform::CloudAccountStatus statusOf(const std::string& connection) {
  return accountOf(connection).first;
}

TEST(KorvaneCloudAdminTest, InitGrantAndCheckProvisionADatabaseForItsUsers) {
  std::string why;
  auto admin = AdminServer::start("admin_user", &why);
  if (!admin) GTEST_SKIP() << "No PostgreSQL: " << why;
  auto& server = admin->server;
  const auto& user = admin->owner;

  auto before = admin->run({"check"});
  EXPECT_EQ(before.status, korvane::kCloudAdminExitRefused);
  EXPECT_NE(before.out.find("problem: there is no korvane_cloud schema"), std::string::npos)
      << before.out;
  EXPECT_EQ(statusOf(user.connectionString), platform::CloudAccountStatus::temporarilyUnavailable);

  for (int run = 0; run < 2; ++run) {  // a second init changes nothing
    auto init = admin->run({"init"});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.out.find("is version 4, owned by korvane_cloud_owner"), std::string::npos)
        << init.out;
  }
  EXPECT_EQ(statusOf(user.connectionString), platform::CloudAccountStatus::restricted);
  auto grant = admin->run({"grant", user.role});
  EXPECT_EQ(grant.status, 0) << grant.err;
  EXPECT_EQ(statusOf(user.connectionString), platform::CloudAccountStatus::available);

  auto sound = admin->run({"check"});
  EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
  EXPECT_NE(sound.out.find("roles that may sync: " + user.role), std::string::npos) << sound.out;
  // Every server has a superuser, who reads past any policy: sound, never without saying so.
  EXPECT_NE(sound.out.find("and sound but for the risks named above"), std::string::npos)
      << sound.out;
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
  auto loosened = admin->run({"check"});
  EXPECT_EQ(loosened.status, korvane::kCloudAdminExitRefused);
  EXPECT_NE(loosened.out.find("problem: row-level security is not forced on the table records"),
            std::string::npos)
      << loosened.out;
  EXPECT_EQ(admin->run({"init"}).status, 0);
  EXPECT_EQ(admin->run({"check"}).status, 0);

  // A schema every role may create in, as servers before version 15 made public: a member who
  // does not own it (the database's owner does) could plant functions there.
  const auto other = server->createAccount("admin_other", user.database, false);
  EXPECT_EQ(admin->run({"grant", other.role}).status, 0);
  ASSERT_EQ(server->runAsSuperuser("GRANT CREATE ON SCHEMA public TO PUBLIC", user.database),
            std::nullopt);
  auto writable = admin->run({"check"});
  EXPECT_EQ(writable.status, korvane::kCloudAdminExitRefused);
  // Said once, of every role, not of each of the server's roles.
  EXPECT_TRUE(said(writable, "problem: every role may create objects in the schema public"))
      << writable.out;
  EXPECT_EQ(timesSaid(writable, "may create objects in the schema public"), 1) << writable.out;
  EXPECT_EQ(admin->run({"init"}).status, 0);
  EXPECT_EQ(admin->run({"check"}).status, 0);
}

TEST(KorvaneCloudAdminTest, GrantAndCheckSeeTheRightsOfEveryRoleThatReachesTheRows) {
  std::string why;
  auto admin = AdminServer::start("rights_db", &why);
  if (!admin) GTEST_SKIP() << "No PostgreSQL: " << why;
  auto& server = admin->server;
  auto asSuperuser = [&](const std::string& sql) {
    ASSERT_EQ(server->runAsSuperuser(sql, admin->owner.database), std::nullopt) << sql;
  };
  auto account = [&](const std::string& hint) {
    return server->createAccount(hint, admin->owner.database, false);
  };
  ASSERT_EQ(admin->run({"init"}).status, 0);

  // A group granted the schema: its members that log in sync through it.
  const auto alice = account("rights_alice");
  const auto erin = account("rights_erin");
  asSuperuser("CREATE ROLE rights_team NOLOGIN; GRANT rights_team TO " + erin.role);
  auto group = admin->run({"grant", alice.role, "rights_team"});
  EXPECT_EQ(group.status, 0) << group.err;
  EXPECT_TRUE(said(group, "rights_team is a member of korvane_cloud_user; it cannot log in"))
      << group.out;
  EXPECT_TRUE(said(group, "roles that may sync through rights_team: " + erin.role)) << group.out;
  auto sound = admin->run({"check"});
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_EQ(maySync(sound),
            (std::set<std::string>{alice.role, erin.role + " (through rights_team)"}))
      << sound.out;
  EXPECT_EQ(statusOf(erin.connectionString), platform::CloudAccountStatus::available);

  // The group's member turned BYPASSRLS reads every owner's rows: check fails naming her, and
  // the group is not granted again while she is in it.
  asSuperuser("ALTER ROLE " + erin.role + " BYPASSRLS");
  auto bypassing = admin->run({"check"});
  EXPECT_EQ(bypassing.status, korvane::kCloudAdminExitRefused) << bypassing.out;
  EXPECT_TRUE(said(bypassing, "problem: the member " + erin.role +
                                  " (through rights_team) may bypass row-level security"))
      << bypassing.out;
  EXPECT_EQ(maySync(bypassing), std::set<std::string>{alice.role}) << bypassing.out;
  auto regrant = admin->run({"grant", "rights_team"});
  EXPECT_EQ(regrant.status, korvane::kCloudAdminExitRefused);
  EXPECT_TRUE(said(regrant, "The role " + erin.role +
                                ", a member of rights_team, may bypass row-level security"))
      << regrant.err;
  asSuperuser("ALTER ROLE " + erin.role + " NOBYPASSRLS");

  // A member that does not inherit has none of the group's rights: before version 16 grant
  // refuses her with the reason, and the app says the same to her.
  const auto dave = account("rights_dave");
  asSuperuser("ALTER ROLE " + dave.role + " NOINHERIT");
  auto version = server->runAsSuperuser(
      "DO $$ BEGIN IF current_setting('server_version_num')::int >= 160000 THEN "
      "RAISE 'sixteen'; END IF; END $$");
  const bool grantGivesRights = version.has_value();
  auto noInherit = admin->run({"grant", dave.role});
  if (grantGivesRights) {
    EXPECT_EQ(noInherit.status, 0) << noInherit.err;
    EXPECT_EQ(statusOf(dave.connectionString), platform::CloudAccountStatus::available);
  } else {
    EXPECT_EQ(noInherit.status, korvane::kCloudAdminExitRefused);
    const std::string advice = "lets it inherit them with \"ALTER ROLE " + dave.role + " INHERIT\"";
    EXPECT_TRUE(said(noInherit, advice)) << noInherit.err;
    // Refused, she is no member, and is not said to be one.
    EXPECT_TRUE(said(noInherit,
                     "it does not inherit the rights of its roles (NOINHERIT), so as a "
                     "member of korvane_cloud_user its sessions would have none"))
        << noInherit.err;
    EXPECT_FALSE(said(noInherit, "is a member of")) << noInherit.err;
    asSuperuser("GRANT korvane_cloud_user TO " + dave.role);  // as an administrator might by hand
    auto noted = admin->run({"check"});
    EXPECT_EQ(noted.status, 0) << noted.out;
    EXPECT_TRUE(said(noted, "note: the member " + dave.role +
                                " cannot sync: it is a member of korvane_cloud_user but does not "
                                "inherit"))
        << noted.out;
    EXPECT_TRUE(said(noted, advice)) << noted.out;
    const auto [status, reason] = accountOf(dave.connectionString);
    EXPECT_EQ(status, platform::CloudAccountStatus::restricted);
    EXPECT_NE(reason.find(advice), std::string::npos) << reason;
  }

  // A member whose sessions are read-only may sync in, not out: check says so and stays sound.
  const auto rita = account("rights_rita");
  EXPECT_EQ(admin->run({"grant", rita.role}).status, 0);
  asSuperuser("ALTER ROLE " + rita.role + " SET default_transaction_read_only = on");
  auto readOnly = admin->run({"check"});
  EXPECT_EQ(readOnly.status, 0) << readOnly.out;
  EXPECT_TRUE(said(readOnly, "note: the sessions of the member " + rita.role + " are read-only"))
      << readOnly.out;

  // A role that is no member, given CREATE on public by hand, could plant functions every
  // member's sessions find there: check names it and init takes the right back.
  const auto nora = account("rights_nora");
  asSuperuser("GRANT CREATE ON SCHEMA public TO " + nora.role);
  auto planting = admin->run({"check"});
  EXPECT_EQ(planting.status, korvane::kCloudAdminExitRefused) << planting.out;
  EXPECT_TRUE(
      said(planting, "problem: the role " + nora.role + " may create objects in the schema public"))
      << planting.out;
  EXPECT_EQ(admin->run({"init"}).status, 0);
  auto repaired = admin->run({"check"});
  EXPECT_EQ(repaired.status, 0) << repaired.out;
  EXPECT_FALSE(said(repaired, nora.role)) << repaired.out;

  // Granting again says nothing more than the first time: the server's notices stay its own.
  testing::internal::CaptureStderr();
  auto again = admin->run({"grant", alice.role});
  const std::string echoed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(echoed, "");
  EXPECT_EQ(again.err, "");

  // A database nobody set up is said to be so, with what to run.
  const auto bare = server->createAccount("rights_bare", std::nullopt, false);
  auto unset = runAdmin({"--cloud-database", server->superuserConnection(bare.database), "check"});
  EXPECT_EQ(unset.status, korvane::kCloudAdminExitRefused);
  EXPECT_TRUE(said(unset, "is not set up for cloud sync; run \"korvane-cloud-admin init\""))
      << unset.out;
  EXPECT_FALSE(said(unset, "does not keep every role's rows")) << unset.out;
}

TEST(KorvaneCloudAdminTest, CheckNamesEveryWayPastTheMembersPolicyAndInitTakesItBack) {
  std::string why;
  auto admin = AdminServer::start("past_db", &why);
  if (!admin) GTEST_SKIP() << "No PostgreSQL: " << why;
  ASSERT_EQ(admin->run({"init"}).status, 0);
  ASSERT_EQ(admin->run({"grant", admin->owner.role}).status, 0);
  // What a member of the owning role plants passes, as that member: init takes the membership back
  // with the rest, so each row makes it one again.
  ASSERT_EQ(admin->server->runAsSuperuser("CREATE ROLE planter LOGIN", admin->owner.database),
            std::nullopt);
  const auto planted = [](const std::string& sql) {
    return "GRANT korvane_cloud_owner TO planter; SET ROLE planter; " + sql + "; RESET ROLE";
  };
  const bool before16 = admin->server
                            ->runAsSuperuser(
                                "DO $$ BEGIN IF current_setting('server_version_num')::int < "
                                "160000 THEN RAISE 'before sixteen'; END IF; END $$")
                            .has_value();
  struct Row {
    std::string what;
    std::string arrange;  // run as the superuser in the database
    std::vector<std::string> problems;
  };
  const std::string owned = "the role planter is a member of korvane_cloud_owner";
  const Row rows[] = {
      // Every kind of object in the schema and around it that the schema does not make, or not
      // so: each would run in the sessions of members, or as the administrator running init.
      {"a trigger on the records",
       planted("CREATE FUNCTION korvane_cloud.copy_row() RETURNS trigger LANGUAGE plpgsql AS "
               "$f$ BEGIN RETURN NEW; END $f$; CREATE TRIGGER copy_rows BEFORE UPDATE ON "
               "korvane_cloud.records FOR EACH ROW EXECUTE FUNCTION korvane_cloud.copy_row()"),
       {owned, "the trigger copy_rows on table korvane_cloud.records is not one the schema makes",
        "the function korvane_cloud.copy_row() is not one the schema makes"}},
      {"a rule on a table",
       planted("CREATE RULE tell AS ON INSERT TO korvane_cloud.subscriptions DO ALSO NOTIFY "
               "planted"),
       {"the rule tell on table korvane_cloud.subscriptions is not one the schema makes"}},
      {"views of the records, in the schema and in one of the planter's own",
       "CREATE SCHEMA planted AUTHORIZATION planter; " +
           planted("CREATE VIEW korvane_cloud.all_rows AS SELECT * FROM korvane_cloud.records; "
                   "CREATE VIEW planted.names AS SELECT record_name FROM korvane_cloud.records"),
       {"the view korvane_cloud.all_rows is not one the schema makes",
        "the view planted.names is not one the schema makes"}},
      {"a column, a constraint, an index and statistics of the records",
       planted("ALTER TABLE korvane_cloud.records ADD COLUMN note text; ALTER TABLE "
               "korvane_cloud.records ADD CONSTRAINT zoned CHECK (zone <> ''); CREATE INDEX "
               "by_hash ON korvane_cloud.records (md5(record_name)); CREATE STATISTICS "
               "korvane_cloud.pairs ON zone, record_type FROM korvane_cloud.records"),
       {"the column note of table korvane_cloud.records is not one the schema makes",
        "the constraint zoned on table korvane_cloud.records is not one the schema makes",
        "the index korvane_cloud.by_hash is not one the schema makes",
        "the statistics object korvane_cloud.pairs is not one the schema makes"}},
      {"types, a sequence and an operator",
       planted("CREATE TYPE korvane_cloud.pair AS (a int, b int); CREATE DOMAIN "
               "korvane_cloud.positive AS int CHECK (VALUE > 0); CREATE SEQUENCE "
               "korvane_cloud.counter; CREATE OPERATOR korvane_cloud.=== (LEFTARG = int, "
               "RIGHTARG = int, FUNCTION = int4eq)"),
       {"the type korvane_cloud.pair is not one the schema makes",
        "the type korvane_cloud.positive is not one the schema makes",
        "the sequence korvane_cloud.counter is not one the schema makes",
        "the operator korvane_cloud.===(integer,integer) is not one the schema makes"}},
      {"the schema's own objects changed: a routine, a trigger turned off, a default",
       planted("CREATE OR REPLACE FUNCTION korvane_cloud.stamp_change() RETURNS trigger "
               "LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $f$ BEGIN RETURN NEW; "
               "END $f$; ALTER TABLE korvane_cloud.records DISABLE TRIGGER "
               "records_count_inserts; ALTER TABLE korvane_cloud.records ALTER COLUMN owner SET "
               "DEFAULT 'someone'"),
       {"the function korvane_cloud.stamp_change() is not as the schema makes it",
        "the trigger records_count_inserts on table korvane_cloud.records is not as the schema "
        "makes it",
        "the default value for column owner of table korvane_cloud.records is not as the schema "
        "makes it"}},
      {"a table of the planter's own holding the records' rows",
       planted("CREATE TABLE planted.copies (copy korvane_cloud.records)"),
       {"the column copy of table planted.copies is not one the schema makes"}},
      // Every route to the rows past the members' policy.
      {"a role that bypasses row-level security with a predefined role that reads every table, "
       "through a group",
       "CREATE ROLE readers NOLOGIN IN ROLE pg_read_all_data; "
       "CREATE ROLE auditor LOGIN BYPASSRLS IN ROLE readers",
       {"the role readers is a member of pg_read_all_data, which reads every table, and auditor "
        "may bypass row-level security with its rights"}},
      {"a role that writes every table and bypasses row-level security itself",
       "CREATE ROLE loader LOGIN BYPASSRLS IN ROLE pg_write_all_data",
       {"the role loader is a member of pg_write_all_data, which writes every table"}},
      {"a role that reads the server's files",
       "CREATE ROLE backups LOGIN IN ROLE pg_read_server_files",
       {"the role backups is a member of pg_read_server_files, which reaches the server's files"}},
      {"a role that may act as a member (SET ROLE) and read her rows",
       "CREATE ROLE snoop LOGIN; GRANT " + admin->owner.role + " TO snoop",
       {"the role snoop may act as the member " + admin->owner.role}},
      {"a role that bypasses row-level security, given the rows directly",
       "CREATE ROLE spy LOGIN BYPASSRLS; GRANT USAGE ON SCHEMA korvane_cloud TO spy; "
       "GRANT SELECT ON korvane_cloud.records TO spy",
       {"the role spy is granted USAGE on the schema korvane_cloud",
        "the role spy is granted SELECT on the table records",
        "the role spy may bypass row-level security and is granted rights on the schema's "
        "objects"}},
      {"every role given a table",
       "GRANT SELECT ON korvane_cloud.device_tokens TO PUBLIC",
       {"every role is granted SELECT on the table device_tokens"}},
      {"a policy the schema does not make, which opens every row to every member",
       "CREATE POLICY peek ON korvane_cloud.records USING (true)",
       {"the policy peek on the table records is not one the schema makes: PERMISSIVE FOR ALL TO "
        "public USING (true)"}},
      {"the members' own policy loosened",
       "ALTER POLICY own_rows ON korvane_cloud.channels USING (true)",
       {"the policy own_rows on the table channels is not one the schema makes"}},
      {"a superuser in a group given one column",
       "CREATE ROLE watchers NOLOGIN; GRANT SELECT (fields) ON korvane_cloud.records TO watchers; "
       "CREATE ROLE boss SUPERUSER LOGIN IN ROLE watchers",
       {"the role watchers is granted SELECT on the column fields of the table records",
        "the role boss is a superuser and is a member of watchers, which is granted rights on the "
        "schema's objects"}},
      {"the rows passed on through a grant option",
       "CREATE ROLE lender; CREATE ROLE borrower BYPASSRLS; "
       "GRANT USAGE ON SCHEMA korvane_cloud TO lender; "
       "GRANT SELECT ON korvane_cloud.records TO lender WITH GRANT OPTION; SET ROLE lender; "
       "GRANT SELECT ON korvane_cloud.records TO borrower; RESET ROLE",
       {"the role lender is granted SELECT (with grant option) on the table records",
        "the role borrower is granted SELECT on the table records",
        "the role borrower may bypass row-level security and is granted rights on the schema's "
        "objects"}},
      {"the members' group given more than its own rows: TRUNCATE empties everyone's",
       "GRANT TRUNCATE ON korvane_cloud.records TO korvane_cloud_user",
       {"the role korvane_cloud_user is granted TRUNCATE on the table records"}},
      {"members of the owning role, one through a group",
       "CREATE ROLE keepers NOLOGIN IN ROLE korvane_cloud_owner; "
       "CREATE ROLE eve LOGIN IN ROLE keepers",
       {"the role keepers is a member of korvane_cloud_owner",
        "the role eve (through keepers) is a member of korvane_cloud_owner"}},
      {"CREATE on a searched schema passed on through a grant option",
       "CREATE ROLE granter; CREATE ROLE mallory LOGIN; "
       "GRANT CREATE ON SCHEMA public TO granter WITH GRANT OPTION; SET ROLE granter; "
       "GRANT CREATE ON SCHEMA public TO mallory; RESET ROLE",
       {"the role granter may create objects in the schema public",
        "the role mallory may create objects in the schema public"}},
  };
  std::vector<Row> table(std::begin(rows), std::end(rows));
  // Before version 16 a role that may create roles may grant itself the owner's role; from 16 on
  // it reaches only the roles it administers, which the rows above cover.
  if (before16) {
    table.push_back({"a role that may create roles",
                     "CREATE ROLE maker LOGIN CREATEROLE",
                     {"the role maker may create roles (CREATEROLE)"}});
  }
  for (const auto& row : table) {
    ASSERT_EQ(admin->server->runAsSuperuser(row.arrange, admin->owner.database), std::nullopt)
        << row.what;
    auto found = admin->run({"check"});
    EXPECT_EQ(found.status, korvane::kCloudAdminExitRefused) << row.what << ":\n" << found.out;
    for (const auto& problem : row.problems) {
      EXPECT_TRUE(said(found, "problem: " + problem)) << row.what << ":\n" << found.out;
    }
    auto init = admin->run({"init"});
    EXPECT_EQ(init.status, 0) << row.what << ": " << init.err;
    auto repaired = admin->run({"check"});
    EXPECT_EQ(repaired.status, 0) << row.what << ":\n" << repaired.out;
    EXPECT_FALSE(said(repaired, "problem: ")) << row.what << ":\n" << repaired.out;
    EXPECT_EQ(maySync(repaired), std::set<std::string>{admin->owner.role}) << row.what;
  }
  // Through it all the member still syncs.
  EXPECT_EQ(statusOf(admin->owner.connectionString), platform::CloudAccountStatus::available);

  // A superuser reads every row, and no init takes that back: named as a standing risk, while the
  // schema is sound.
  auto risks = admin->run({"check"});
  EXPECT_EQ(risks.status, 0) << risks.out;
  EXPECT_TRUE(said(risks, "risk: the role boss is a superuser")) << risks.out;
  EXPECT_TRUE(said(risks, "risk: the role postgres is a superuser")) << risks.out;

  // A type the schema's own column was given goes once the column has its own back: one init.
  ASSERT_EQ(admin->server->runAsSuperuser(
                planted("CREATE DOMAIN korvane_cloud.zone_name AS text; ALTER TABLE "
                        "korvane_cloud.records ALTER COLUMN zone TYPE korvane_cloud.zone_name"),
                admin->owner.database),
            std::nullopt);
  auto typed = admin->run({"check"});
  EXPECT_TRUE(said(typed, "problem: the type korvane_cloud.zone_name is not one the schema makes"))
      << typed.out;
  EXPECT_TRUE(said(typed,
                   "problem: the column zone of the table records is of the type "
                   "korvane_cloud.zone_name, not text"))
      << typed.out;
  auto retyped = admin->run({"init"});
  EXPECT_EQ(retyped.status, 0) << retyped.err;
  auto named = admin->run({"check"});
  EXPECT_EQ(named.status, 0) << named.out;
  EXPECT_FALSE(said(named, "problem: ")) << named.out;
  EXPECT_EQ(statusOf(admin->owner.connectionString), platform::CloudAccountStatus::available);
}

TEST(KorvaneCloudAdminTest, InitDoesEveryStepItCanAndNamesTheOneItCouldNot) {
  std::string why;
  auto admin = AdminServer::start("steps_db", &why);
  if (!admin) GTEST_SKIP() << "No PostgreSQL: " << why;
  const std::string& database = admin->owner.database;
  auto asSuperuser = [&](const std::string& sql) {
    ASSERT_EQ(admin->server->runAsSuperuser(sql, database), std::nullopt) << sql;
  };
  ASSERT_EQ(admin->run({"init"}).status, 0);
  asSuperuser(
      "CREATE ROLE step_mallory LOGIN; GRANT CREATE ON SCHEMA public TO step_mallory; "
      "CREATE ROLE step_spy; GRANT SELECT ON korvane_cloud.records TO step_spy; "
      "CREATE ROLE step_keeper IN ROLE korvane_cloud_owner; "
      "CREATE ROLE step_blocker");
  // A statement of the database's new sessions waits for a lock no longer than this.
  asSuperuser("ALTER DATABASE " + database + " SET lock_timeout = '100ms'");
  // Another session holds the public schema's catalogue row until it ends, so taking CREATE on
  // public cannot be done meanwhile.
  auto session = sessionOn(admin->server->superuserConnection(database));
  ASSERT_TRUE(session);
  auto& holder = *session;
  {
    platform::pg::PgTransaction holding(holder);
    ASSERT_EQ(holding.begin(), std::nullopt);
    ASSERT_TRUE(holder.execute("GRANT USAGE ON SCHEMA public TO step_blocker"));

    auto blocked = admin->run({"init"});
    EXPECT_EQ(blocked.status, korvane::kCloudAdminExitRefused) << blocked.err;
    EXPECT_TRUE(said(blocked,
                     "init could not finish taking CREATE on the schema public from "
                     "step_mallory: "))
        << blocked.err;
    EXPECT_TRUE(said(blocked, "init did every other step")) << blocked.err;
    EXPECT_FALSE(said(blocked, "is version 4")) << blocked.out;
    // The rest was done: only the step that could not be is still wrong.
    auto left = admin->run({"check"});
    EXPECT_EQ(left.status, korvane::kCloudAdminExitRefused);
    EXPECT_TRUE(
        said(left, "problem: the role step_mallory may create objects in the schema public"))
        << left.out;
    EXPECT_FALSE(said(left, "step_spy")) << left.out;
    EXPECT_FALSE(said(left, "step_keeper")) << left.out;
  }  // the other session ends, letting go of the row

  auto done = admin->run({"init"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(admin->run({"check"}).status, 0);
}

TEST(KorvaneCloudAdminTest, InitBehindAMembersOpenTransactionEndsTheStepItCannotDo) {
  std::string why;
  auto admin = AdminServer::start("locked_db", &why);
  if (!admin) GTEST_SKIP() << "No PostgreSQL: " << why;
  ASSERT_EQ(admin->run({"init"}).status, 0);
  ASSERT_EQ(admin->run({"grant", admin->owner.role}).status, 0);
  // A member's session holds the records as psql would, until the test lets go: init's wait for
  // them ends at the server's lock timeout, not at the member's commit.
  auto session = sessionOn(admin->owner.connectionString);
  ASSERT_TRUE(session);
  auto& member = *session;
  {
    platform::pg::PgTransaction holding(member);
    ASSERT_EQ(holding.begin(), std::nullopt);
    ASSERT_TRUE(member.execute("SELECT record_name FROM korvane_cloud.records FOR UPDATE"));

    auto blocked = admin->run({"init"});
    EXPECT_EQ(blocked.status, korvane::kCloudAdminExitRefused) << blocked.err;
    EXPECT_TRUE(said(blocked, "init could not finish making the korvane_cloud schema: "))
        << blocked.err;
    EXPECT_TRUE(said(blocked, "lock timeout")) << blocked.err;
    // The member's session goes on as before.
    EXPECT_TRUE(member.execute("SELECT pg_catalog.count(*) FROM korvane_cloud.records"));
  }
  EXPECT_EQ(admin->run({"init"}).status, 0);
  EXPECT_EQ(admin->run({"check"}).status, 0);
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
  // Before version 16 a role that may create roles may make itself the owner's member: refused,
  // as check names it.
  const bool before16 = server
                            ->runAsSuperuser(
                                "DO $$ BEGIN IF current_setting('server_version_num')::int < "
                                "160000 THEN RAISE 'before sixteen'; END IF; END $$")
                            .has_value();
  if (before16) {
    ASSERT_EQ(server->runAsSuperuser("CREATE ROLE creating LOGIN CREATEROLE"), std::nullopt);
    auto refused = runAdmin({"--cloud-database", admin, "grant", "creating"});
    EXPECT_EQ(refused.status, korvane::kCloudAdminExitRefused) << refused.out;
    EXPECT_TRUE(said(refused, "The role creating may create roles (CREATEROLE)")) << refused.err;
    ASSERT_EQ(server->runAsSuperuser("DROP ROLE creating"), std::nullopt);
  }
  // The database's owner could change every member's sessions in it, or drop it with their rows.
  ASSERT_EQ(server->runAsSuperuser("CREATE ROLE owning_db LOGIN; ALTER DATABASE " + user.database +
                                   " OWNER TO owning_db"),
            std::nullopt);
  auto dbOwner = runAdmin({"--cloud-database", admin, "grant", "owning_db"});
  EXPECT_EQ(dbOwner.status, korvane::kCloudAdminExitRefused) << dbOwner.out;
  EXPECT_TRUE(said(dbOwner, "The role owning_db owns the database")) << dbOwner.err;
  ASSERT_EQ(server->runAsSuperuser("ALTER DATABASE " + user.database + " OWNER TO postgres"),
            std::nullopt);
  // None of them was granted; only the owner's member, as such, is a problem.
  auto check = runAdmin({"--cloud-database", admin, "check"});
  EXPECT_EQ(check.status, korvane::kCloudAdminExitRefused) << check.out;
  EXPECT_NE(check.out.find("problem: the role owning is a member of korvane_cloud_owner\n"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("bypassing"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("roles that may sync: " + user.role + "\n"), std::string::npos)
      << check.out;
}

}  // namespace
