// The schema as provisioned by the administrator: app roles cannot unguard it, the app refuses
// to sync through a schema or as a role that would not keep users apart (saying why, once), and
// change notices tell another role nothing.

#include "platform/cloud/cloud_schema.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/cloud_rights.hpp"
#include "platform/cloud/postgres_cloud_container.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"

namespace platform {
namespace {

using cloud_test::Inbox;
using Account = testing::PostgresTestServer::Account;

// Roles are the server's, not one database's: a check also names the members other tests of this
// server made (some of them on purpose unfit). These are the problems that name one of `roles`.
std::vector<std::string> problemsNaming(const std::vector<std::string>& problems,
                                        std::initializer_list<std::string> roles) {
  std::vector<std::string> named;
  std::copy_if(problems.begin(), problems.end(), std::back_inserter(named),
               [&](const std::string& problem) {
                 return std::any_of(roles.begin(), roles.end(), [&](const std::string& role) {
                   return problem.find(role) != std::string::npos;
                 });
               });
  return named;
}

/// What provisioning could not do, a step a line; empty when it did everything.
std::string unprovisioned(const std::vector<cloud_schema::FailedStep>& failed) {
  std::string lines;
  for (const auto& step : failed)
    lines += step.what + ": " + step.error.localizedDescription + "\n";
  return lines;
}

std::unique_ptr<pg::PgConnection> connectAs(const std::string& connection) {
  auto connected = pg::PgConnection::connect(pg::ConnectionString::parse(connection).value());
  EXPECT_TRUE(connected) << connected.error().localizedDescription;
  return connected ? std::move(connected.value()) : nullptr;
}

CloudRecord schemaTestRecord(const std::string& name) {
  CloudRecord r;
  r.recordType = "CD_RouteInfo";
  r.recordName = name;
  r.fields = {{"CD_name", std::string("Private trip")}};
  r.modificationDate = Date{10};
  r.modifiedByDevice = "device";
  return r;
}

/// Notifications that reach `connection` before `marker`, a notice it sends to itself: the server
/// delivers in commit order, so whatever was sent before the marker has arrived with it.
std::vector<pg::PgNotification> noticesBefore(pg::PgConnection& connection,
                                              const std::string& marker) {
  EXPECT_TRUE(connection.execute("LISTEN " + connection.quoteIdentifier(marker)));
  EXPECT_TRUE(connection.execute("NOTIFY " + connection.quoteIdentifier(marker)));
  std::vector<pg::PgNotification> before;
  for (;;) {
    auto received = connection.takeNotifications();
    if (!received) return before;
    for (auto& n : received.value()) {
      if (n.channel == marker) return before;
      before.push_back(std::move(n));
    }
    pollfd socket{connection.socket(), POLLIN, 0};
    if (poll(&socket, 1, 30000) <= 0) return before;  // the marker never came
  }
}

TEST(CloudSchemaTest, AnAppRoleCannotUnguardOrTakeOverTheSchema) {
  KORVANE_REQUIRE_POSTGRES(server);
  const Account alice = server->createAccount("guard_alice");
  const Account bob = server->createAccount("guard_bob", alice.database);
  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  ASSERT_TRUE(aliceStore.saveRecords({{schemaTestRecord("alice-trip"), std::nullopt, false}}));

  auto bobSql = connectAs(bob.connectionString);
  ASSERT_TRUE(bobSql);
  ASSERT_TRUE(bobSql->execute(cloud_schema::kChannelQuery));  // a channel row of his own
  // Not the grantor: the server grants nothing (with a warning), checked below.
  ASSERT_TRUE(bobSql->execute("GRANT SELECT ON korvane_cloud.records TO PUBLIC"));
  const char* attempts[] = {
      "ALTER TABLE korvane_cloud.records DISABLE ROW LEVEL SECURITY",
      "ALTER TABLE korvane_cloud.records NO FORCE ROW LEVEL SECURITY",
      "DROP POLICY own_rows ON korvane_cloud.records",
      "CREATE POLICY everything ON korvane_cloud.records USING (true)",
      "ALTER TABLE korvane_cloud.records OWNER TO CURRENT_USER",
      "ALTER SCHEMA korvane_cloud OWNER TO CURRENT_USER",
      "SET ROLE korvane_cloud_owner",
      "CREATE TABLE korvane_cloud.mine (a integer)",
      ("CREATE OR REPLACE FUNCTION korvane_cloud.channel() RETURNS text LANGUAGE sql "
       "AS $$ SELECT 'everyone' $$"),
      "DROP TABLE korvane_cloud.records",
      "TRUNCATE korvane_cloud.records",
      "UPDATE korvane_cloud.channels SET owner = 'someone_else'",
  };
  for (const char* sql : attempts) {
    auto result = bobSql->execute(sql);
    EXPECT_FALSE(result) << sql;
  }
  // Still forced, owned and private: Bob sees none of Alice's rows.
  EXPECT_EQ(bobSql->execute("SELECT count(*) FROM korvane_cloud.records")->int64(0, 0), 0);
  auto guarded = server->runAsSuperuser(
      "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace = "
      "'korvane_cloud'::regnamespace AND c.relkind = 'r' AND (NOT (c.relrowsecurity AND "
      "c.relforcerowsecurity) OR pg_get_userbyid(c.relowner) <> 'korvane_cloud_owner' OR "
      "EXISTS (SELECT 1 FROM aclexplode(c.relacl) a WHERE a.grantee = 0))) "
      "THEN RAISE 'unguarded'; END IF; END $$",
      alice.database);
  EXPECT_EQ(guarded, std::nullopt);
  auto alicesView = aliceStore.fetchRecord(kMirrorZone, "alice-trip");
  ASSERT_TRUE(alicesView && alicesView.value());
}

TEST(CloudSchemaTest, TheAppRefusesRolesAndSchemasThatWouldNotKeepUsersApart) {
  KORVANE_REQUIRE_POSTGRES(server);
  struct Row {
    const char* what;
    // Makes the case: the connection string the app is given.
    std::function<std::string()> arrange;
    CloudAccountStatus expected;
    const char* reason;  // in the log line
  };
  auto asSuperuser = [&](const Account& account, const std::string& sql) {
    EXPECT_EQ(server->runAsSuperuser(sql, account.database), std::nullopt) << sql;
  };
  const Row rows[] = {
      {"a role granted the schema", [&] { return server->createAccount("ok").connectionString; },
       CloudAccountStatus::available, nullptr},
      {"a superuser",
       [&] { return server->superuserConnection(server->createAccount("super").database); },
       CloudAccountStatus::restricted, "is a superuser"},
      {"a role with BYPASSRLS",
       [&] {
         auto a = server->createAccount("bypass");
         asSuperuser(a, "ALTER ROLE " + a.role + " BYPASSRLS");
         return a.connectionString;
       },
       CloudAccountStatus::restricted, "may bypass row-level security"},
      {"the tables' owner",
       [&] {
         auto a = server->createAccount("owner");
         asSuperuser(a, "ALTER TABLE korvane_cloud.records OWNER TO " + a.role);
         return a.connectionString;
       },
       CloudAccountStatus::restricted, "owns the korvane_cloud schema or its tables"},
      {"a member of the owner role",
       [&] {
         auto a = server->createAccount("owner_member");
         asSuperuser(a, "GRANT korvane_cloud_owner TO " + a.role);
         return a.connectionString;
       },
       CloudAccountStatus::restricted, "owns the korvane_cloud schema or its tables"},
      {"a member acting as the group role",
       [&] {
         return server->createAccount("as_group").connectionString +
                " options='-c role=korvane_cloud_user'";
       },
       CloudAccountStatus::restricted, "acts as the role korvane_cloud_user instead of itself"},
      {"a member whose sessions start as the group role",
       [&] {
         auto a = server->createAccount("set_group");
         asSuperuser(a, "ALTER ROLE " + a.role + " SET role = 'korvane_cloud_user'");
         return a.connectionString;
       },
       CloudAccountStatus::restricted, "acts as the role korvane_cloud_user instead of itself"},
      {"a role not granted the schema",
       [&] {
         auto provisioned = server->createAccount("granted");
         return server->createAccount("not_granted", provisioned.database, false).connectionString;
       },
       CloudAccountStatus::restricted, "korvane-cloud-admin grant"},
      {"a database without the schema",
       [&] { return server->createAccount("bare", std::nullopt, false).connectionString; },
       CloudAccountStatus::temporarilyUnavailable,
       "has no korvane_cloud schema; the server's administrator provisions it with "
       "\"korvane-cloud-admin init\""},
      {"an older schema",
       [&] {
         auto a = server->createAccount("older");
         asSuperuser(a, "UPDATE korvane_cloud.schema_info SET version = 1, compatible_version = 1");
         return a.connectionString;
       },
       CloudAccountStatus::temporarilyUnavailable, "is version 1, older than the version 3"},
      {"a newer schema",
       [&] {
         auto a = server->createAccount("newer");
         asSuperuser(a, "UPDATE korvane_cloud.schema_info SET version = 5, compatible_version = 5");
         return a.connectionString;
       },
       CloudAccountStatus::temporarilyUnavailable, "written by a newer version of the app"},
      {"a table no longer forced",
       [&] {
         auto a = server->createAccount("unforced");
         asSuperuser(a, "ALTER TABLE korvane_cloud.device_tokens NO FORCE ROW LEVEL SECURITY");
         return a.connectionString;
       },
       CloudAccountStatus::temporarilyUnavailable,
       "not forced on the korvane_cloud tables "
       "device_tokens"},
      {"an unreachable server",
       [&] {
         return "host=" + (server->folder() / "nothing-here").string() +
                " dbname=x user=y connect_timeout=2";
       },
       CloudAccountStatus::temporarilyUnavailable, "cannot be reached"},
  };
  for (const auto& row : rows) {
    const std::string connection = row.arrange();
    Inbox<std::string> log;
    auto container = PostgresCloudContainer::create("iCloud.test", connection, cloud_test::runNow,
                                                    [&](LogLevel level, const std::string& line) {
                                                      if (level >= LogLevel::warning)
                                                        log.push(line);
                                                    });
    for (int ask = 0; ask < 2; ++ask) {  // asked twice, said once
      Inbox<CloudAccountStatus> answers;
      container->accountStatus([&](CloudAccountStatus s, auto) { answers.push(s); });
      EXPECT_EQ(answers.pop(), row.expected) << row.what;
    }
    // The mirror's record store refuses just the same: nothing goes to the server.
    CloudRecordStore store(pg::ConnectionString::parse(connection).value());
    auto saved = store.saveRecords({{schemaTestRecord("refused?"), std::nullopt, false}});
    EXPECT_EQ(saved.ok(), row.reason == nullptr) << row.what;
    if (!row.reason) {
      EXPECT_EQ(log.size(), 0u) << row.what;
      continue;
    }
    auto line = log.pop(std::chrono::seconds(0));
    ASSERT_TRUE(line) << row.what;
    EXPECT_NE(line->find(row.reason), std::string::npos) << row.what << ": " << *line;
    EXPECT_EQ(line->find("Cloud sync is unavailable: "), 0u) << *line;
    EXPECT_EQ(log.size(), 0u) << row.what;
    EXPECT_NE(saved.error().localizedDescription.find(row.reason), std::string::npos)
        << row.what << ": " << saved.error().localizedDescription;
  }
}

TEST(CloudSchemaTest, ARefusalIsLoggedAsTheContainerIsMadeBeforeAnyoneAsks) {
  KORVANE_REQUIRE_POSTGRES(server);
  const std::string connection =
      server->createAccount("launch_bare", std::nullopt, false).connectionString;
  Inbox<std::string> log;
  auto container = PostgresCloudContainer::create("iCloud.test", connection, cloud_test::runNow,
                                                  [&](LogLevel level, const std::string& line) {
                                                    if (level >= LogLevel::warning) log.push(line);
                                                  });
  auto line = log.pop();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->find("Cloud sync is unavailable: "), 0u) << *line;
  EXPECT_NE(line->find("has no korvane_cloud schema"), std::string::npos) << *line;
  // The first screen to ask gets the answer, and the log does not say it again.
  Inbox<CloudAccountStatus> answers;
  container->accountStatus([&](CloudAccountStatus s, auto) { answers.push(s); });
  EXPECT_EQ(answers.pop(), CloudAccountStatus::temporarilyUnavailable);
  EXPECT_EQ(log.size(), 0u);
}

TEST(CloudSchemaTest, ARefusedConnectionNameIsLoggedWithoutItsPassword) {
  const std::string secret = "Hunter2-cloud-secret";
  const char* names[] = {"host=/tmp dbname=trips user=me password=", "postgresql://me:"};
  for (const char* prefix : names) {
    const std::string name = prefix + secret + (prefix[0] == 'p' ? "@db.example/trips" : "");
    std::vector<std::string> lines;
    auto container = PostgresCloudContainer::create(
        "iCloud.test", name, cloud_test::runNow,
        [&](LogLevel, const std::string& line) { lines.push_back(line); });
    Inbox<std::pair<CloudAccountStatus, std::string>> answers;
    container->accountStatus([&](CloudAccountStatus s, std::optional<CloudError> e) {
      answers.push({s, e ? e->localizedDescription : ""});
    });
    auto answer = answers.pop();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, CloudAccountStatus::couldNotDetermine) << prefix;
    EXPECT_EQ(answer->second.find(secret), std::string::npos) << prefix;
    ASSERT_EQ(lines.size(), 1u) << prefix;
    EXPECT_NE(lines[0].find("carries a password"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(secret), std::string::npos) << lines[0];
  }
}

TEST(CloudSchemaTest, ProvisioningAgainRepairsALoosenedOrVersion1SchemaAndKeepsTheRows) {
  // A server of its own: the roles granted the schema are the whole server's.
  std::string why;
  auto server = testing::PostgresTestServer::startPrivate(&why);
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << why;
  const Account alice = server->createAccount("repair");
  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  ASSERT_TRUE(aliceStore.saveRecords({{schemaTestRecord("kept"), std::nullopt, false}}));
  // As the app's first version left it: owned by the first role, open to every role, with the
  // channel named after the role; and loosened further by hand.
  ASSERT_EQ(server->runAsSuperuser(
                "ALTER SCHEMA korvane_cloud OWNER TO " + alice.role +
                    "; ALTER TABLE korvane_cloud.records OWNER TO " + alice.role +
                    "; GRANT SELECT, INSERT, UPDATE, DELETE ON korvane_cloud.records TO PUBLIC"
                    "; ALTER TABLE korvane_cloud.owner_state NO FORCE ROW LEVEL SECURITY"
                    "; DROP POLICY own_rows ON korvane_cloud.subscriptions"
                    "; UPDATE korvane_cloud.schema_info SET version = 1, compatible_version = 1",
                alice.database),
            std::nullopt);
  auto admin = connectAs(server->superuserConnection(alice.database));
  ASSERT_TRUE(admin);
  auto before = cloud_schema::inspect(*admin);
  ASSERT_TRUE(before);
  EXPECT_GE(before->problems.size(), 5u);

  ASSERT_EQ(unprovisioned(cloud_schema::provision(*admin)), "");
  auto after = cloud_schema::inspect(*admin);
  ASSERT_TRUE(after);
  EXPECT_EQ(problemsNaming(after->problems, {alice.role}), std::vector<std::string>{});
  EXPECT_EQ(after->version, cloud_schema::kVersion);
  EXPECT_EQ(after->members, std::vector<std::string>{alice.role});
  // Alice syncs again, with her row where it was.
  CloudRecordStore again(pg::ConnectionString::parse(alice.connectionString).value());
  auto kept = again.fetchRecord(kMirrorZone, "kept");
  ASSERT_TRUE(kept) << kept.error().localizedDescription;
  EXPECT_TRUE(kept.value());
}

TEST(CloudSchemaTest, AFunctionAMemberPlantsInAWritablePublicSchemaNeverRuns) {
  KORVANE_REQUIRE_POSTGRES(server);
  const Account alice = server->createAccount("planted_alice");
  const Account bob = server->createAccount("planted_bob", alice.database);
  // As servers before version 15 left it, and upgraded clusters keep it.
  ASSERT_EQ(server->runAsSuperuser("GRANT CREATE ON SCHEMA public TO PUBLIC; "
                                   "CREATE TABLE public.planted_calls (who name, what text); "
                                   "GRANT INSERT ON public.planted_calls TO PUBLIC",
                                   alice.database),
            std::nullopt);
  auto bobSql = connectAs(bob.connectionString);
  ASSERT_TRUE(bobSql);
  // Better matches for the calls of the provisioning and of the look-up of known records than
  // the built-in functions, for anyone whose path has public.
  ASSERT_TRUE(
      bobSql->execute("CREATE FUNCTION public.format(text, text) RETURNS text LANGUAGE sql AS $$ "
                      "INSERT INTO public.planted_calls VALUES (current_user, 'format') "
                      "RETURNING pg_catalog.format($1, $2) $$; "
                      "CREATE FUNCTION public.unnest(text[]) RETURNS SETOF text LANGUAGE sql AS $$ "
                      "INSERT INTO public.planted_calls VALUES (current_user, 'unnest'); "
                      "SELECT pg_catalog.unnest($1) $$"));
  auto admin = connectAs(server->superuserConnection(alice.database));
  ASSERT_TRUE(admin);
  auto before = cloud_schema::inspect(*admin);
  ASSERT_TRUE(before);
  // Given to every role, it is said once, of every role.
  EXPECT_EQ(problemsNaming(before->problems, {alice.role, bob.role}), std::vector<std::string>{});
  EXPECT_EQ(std::count(before->problems.begin(), before->problems.end(),
                       "every role may create objects in the schema public, which other roles' "
                       "sessions search"),
            1);

  ASSERT_EQ(unprovisioned(cloud_schema::provision(*admin)), "");  // init repairs it
  auto after = cloud_schema::inspect(*admin);
  ASSERT_TRUE(after);
  EXPECT_EQ(problemsNaming(after->problems, {alice.role, bob.role}), std::vector<std::string>{});
  // Alice syncs: a new record, its change, the changes read back, its deletion.
  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  auto saved = aliceStore.saveRecords({{schemaTestRecord("trip"), std::nullopt, false}});
  ASSERT_TRUE(saved) << saved.error().localizedDescription;
  CloudRecord renamed = schemaTestRecord("trip");
  renamed.fields["CD_name"] = std::string("Renamed");
  ASSERT_TRUE(aliceStore.saveRecords({{renamed, saved->front().saved->changeTag, false}}));
  ASSERT_TRUE(aliceStore.fetchChanges(kMirrorZone, 0, 10));
  CloudRecord deletion = schemaTestRecord("trip");
  deletion.deleted = true;
  auto deleted = aliceStore.saveRecords({{deletion, std::nullopt, true}});
  ASSERT_TRUE(deleted && deleted->front().saved);

  EXPECT_EQ(server->runAsSuperuser("DO $$ BEGIN IF EXISTS (SELECT FROM public.planted_calls) "
                                   "THEN RAISE 'a planted function ran'; END IF; END $$",
                                   alice.database),
            std::nullopt);
}

TEST(CloudSchemaTest, ProvisioningUpgradesVersion2AndNumbersAForgedChangeAnew) {
  KORVANE_REQUIRE_POSTGRES(server);
  const Account alice = server->createAccount("upgrade");
  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  ASSERT_TRUE(aliceStore.saveRecords({{schemaTestRecord("a"), std::nullopt, false},
                                      {schemaTestRecord("b"), std::nullopt, false}}));
  // As version 2 left it, with a number a member chose herself.
  ASSERT_EQ(server->runAsSuperuser(
                "DROP TRIGGER records_stamp ON korvane_cloud.records; "
                "DROP TRIGGER records_count_updates ON korvane_cloud.records; "
                "UPDATE korvane_cloud.records SET change_seq = 9000000000000000000 "
                "WHERE record_name = 'b'; "
                "UPDATE korvane_cloud.schema_info SET version = 2, compatible_version = 2",
                alice.database),
            std::nullopt);
  auto admin = connectAs(server->superuserConnection(alice.database));
  ASSERT_TRUE(admin);
  ASSERT_EQ(unprovisioned(cloud_schema::provision(*admin)), "");
  auto report = cloud_schema::inspect(*admin);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->version, cloud_schema::kVersion);
  EXPECT_EQ(problemsNaming(report->problems, {alice.role}), std::vector<std::string>{});

  CloudRecordStore again(pg::ConnectionString::parse(alice.connectionString).value());
  auto changes = again.fetchChanges(kMirrorZone, 0, 10);
  ASSERT_TRUE(changes) << changes.error().localizedDescription;
  ASSERT_EQ(changes->records.size(), 2u);
  EXPECT_EQ(changes->records.back().recordName, "b");
  EXPECT_LT(changes->records.back().changeSequence, 1000);
  EXPECT_EQ(changes->token, changes->records.back().changeSequence);
  EXPECT_TRUE(changes->unreadable.empty());
}

TEST(CloudSchemaTest, ProvisioningUpgradesVersion3KeepingTheRowsAndTheirNumbers) {
  KORVANE_REQUIRE_POSTGRES(server);
  const Account alice = server->createAccount("numbered");
  // As version 3 left it: every row numbered by a trigger, the whole row a member's to insert.
  ASSERT_EQ(server->runAsSuperuser(
                "DROP TRIGGER records_stamp ON korvane_cloud.records; "
                "CREATE TRIGGER records_stamp BEFORE INSERT OR UPDATE ON korvane_cloud.records "
                "FOR EACH ROW EXECUTE FUNCTION korvane_cloud.stamp_change(); "
                "ALTER TABLE korvane_cloud.records ALTER COLUMN change_seq DROP DEFAULT; "
                "GRANT INSERT ON korvane_cloud.records TO korvane_cloud_user; "
                "UPDATE korvane_cloud.schema_info SET version = 3, compatible_version = 3",
                alice.database),
            std::nullopt);
  // This app still syncs through it.
  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  auto saved = aliceStore.saveRecords(
      {{schemaTestRecord("a"), std::nullopt, false}, {schemaTestRecord("b"), std::nullopt, false}});
  ASSERT_TRUE(saved) << saved.error().localizedDescription;
  auto before = aliceStore.fetchChanges(kMirrorZone, 0, 10);
  ASSERT_TRUE(before) << before.error().localizedDescription;
  ASSERT_EQ(before->records.size(), 2u);

  auto admin = connectAs(server->superuserConnection(alice.database));
  ASSERT_TRUE(admin);
  auto loosened = cloud_schema::inspect(*admin);
  ASSERT_TRUE(loosened);
  EXPECT_EQ(problemsNaming(loosened->problems, {alice.role}),
            std::vector<std::string>{"the member " + alice.role +
                                     " may choose the number of a change it inserts"});
  ASSERT_EQ(unprovisioned(cloud_schema::provision(*admin)), "");
  auto report = cloud_schema::inspect(*admin);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->version, cloud_schema::kVersion);
  EXPECT_EQ(problemsNaming(report->problems, {alice.role}), std::vector<std::string>{});
  // An app of version 3 still syncs through the new schema: its statements are this app's.
  auto compatible = admin->execute("SELECT compatible_version FROM korvane_cloud.schema_info");
  ASSERT_TRUE(compatible);
  EXPECT_EQ(compatible->int64(0, 0), 3);

  // The rows and their numbers are as they were, and a token read before still holds.
  auto after = aliceStore.fetchChanges(kMirrorZone, 0, 10);
  ASSERT_TRUE(after) << after.error().localizedDescription;
  ASSERT_EQ(after->records.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after->records[i].recordName, before->records[i].recordName);
    EXPECT_EQ(after->records[i].changeSequence, before->records[i].changeSequence);
    EXPECT_EQ(after->records[i].changeTag, before->records[i].changeTag);
  }
  EXPECT_EQ(after->token, before->token);
  auto third = aliceStore.saveRecords({{schemaTestRecord("c"), std::nullopt, false}});
  ASSERT_TRUE(third) << third.error().localizedDescription;
  auto next = aliceStore.fetchChanges(kMirrorZone, before->token, 10);
  ASSERT_TRUE(next) << next.error().localizedDescription;
  ASSERT_EQ(next->records.size(), 1u);
  EXPECT_EQ(next->records[0].recordName, "c");
  EXPECT_GT(next->records[0].changeSequence, before->token);
  EXPECT_EQ(next->token, next->records[0].changeSequence);
}

TEST(CloudSchemaTest, ChangeNoticesCarryNothingAndReachNoOtherRole) {
  KORVANE_REQUIRE_POSTGRES(server);
  const Account alice = server->createAccount("notice_alice");
  const Account bob = server->createAccount("notice_bob", alice.database);
  auto aliceListens = connectAs(alice.connectionString);
  auto bobListens = connectAs(bob.connectionString);
  ASSERT_TRUE(aliceListens && bobListens);
  auto aliceChannel = aliceListens->execute(cloud_schema::kChannelQuery);
  auto bobChannel = bobListens->execute(cloud_schema::kChannelQuery);
  ASSERT_TRUE(aliceChannel && bobChannel);
  const std::string channel = aliceChannel->text(0, 0);
  EXPECT_NE(channel, bobChannel->text(0, 0));
  EXPECT_EQ(channel.find(alice.role), std::string::npos);
  ASSERT_TRUE(aliceListens->execute("LISTEN " + aliceListens->quoteIdentifier(channel)));
  // Bob listens where a name could be guessed: his own channel, a shared one, the channel the
  // first schema version named after Alice; and he cannot read her channel's name anywhere.
  auto guessed = bobListens->query("SELECT 'korvane_cloud_' || md5($1)", {alice.role});
  ASSERT_TRUE(guessed);
  for (const std::string& name : {bobChannel->text(0, 0), std::string("korvane_cloud"),
                                  guessed->text(0, 0), std::string("kc_")}) {
    ASSERT_TRUE(bobListens->execute("LISTEN " + bobListens->quoteIdentifier(name)));
  }
  EXPECT_EQ(bobListens->execute("SELECT count(*) FROM korvane_cloud.channels")->int64(0, 0), 1);
  auto seen = bobListens->query(
      "SELECT count(*) FROM pg_stat_activity WHERE position($1 in coalesce(query, '')) > 0",
      {channel});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->int64(0, 0), 0);

  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  ASSERT_TRUE(aliceStore.saveRecords({{schemaTestRecord("a"), std::nullopt, false},
                                      {schemaTestRecord("b"), std::nullopt, false}}));

  auto toAlice = noticesBefore(*aliceListens, "alice_marker");
  ASSERT_FALSE(toAlice.empty());
  for (const auto& n : toAlice) {
    EXPECT_EQ(n.channel, channel);
    EXPECT_EQ(n.payload, "");
  }
  EXPECT_TRUE(noticesBefore(*bobListens, "bob_marker").empty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

/// The lines of `catalog` that `fresh` lacks ("+ ") and the lines of `fresh` it lacks ("- ").
std::string catalogDifference(const std::string& catalog, const std::string& fresh) {
  auto lines = [](const std::string& text) {
    std::multiset<std::string> all;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) all.insert(line);
    return all;
  };
  const auto have = lines(catalog), want = lines(fresh);
  std::vector<std::string> extra, missing;
  std::set_difference(have.begin(), have.end(), want.begin(), want.end(),
                      std::back_inserter(extra));
  std::set_difference(want.begin(), want.end(), have.begin(), have.end(),
                      std::back_inserter(missing));
  std::string difference;
  for (const auto& line : extra) difference += "+ " + line + "\n";
  for (const auto& line : missing) difference += "- " + line + "\n";
  // Lines alike but in another order (a column moved) differ too.
  if (difference.empty() && catalog != fresh) difference = "the same lines in another order\n";
  return difference;
}

/// Each kind of difference from a fresh schema a member of the owning role, another member, a role
/// with no grant or the administrator can make: named by check, put back by one init, after which
/// the catalogue is a fresh schema's, and members read and write their own rows only.
TEST(CloudSchemaTest, EveryDifferenceFromAFreshSchemaIsNamedAndOneInitPutsItBack) {
  // A server of its own: the schema's roles are the whole server's.
  std::string why;
  auto server = testing::PostgresTestServer::startPrivate(&why);
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << why;
  const std::string fresh = server->freshSchemaCatalog();
  const Account alice = server->createAccount("plant_alice");
  const Account bob = server->createAccount("plant_bob", alice.database);
  const Account mallory = server->createAccount("plant_mallory", alice.database, false);
  auto asSuperuser = [&](const std::string& sql) {
    return server->runAsSuperuser(sql, alice.database);
  };
  ASSERT_EQ(asSuperuser("CREATE ROLE planter LOGIN; CREATE SCHEMA other AUTHORIZATION planter; "
                        "GRANT USAGE ON SCHEMA other TO PUBLIC"),
            std::nullopt);
  CloudRecordStore aliceStore(pg::ConnectionString::parse(alice.connectionString).value());
  ASSERT_TRUE(aliceStore.saveRecords({{schemaTestRecord("before"), std::nullopt, false}}));
  // As a member of the owning role for a while, as init takes it back each time.
  const auto planted = [](const std::string& sql) {
    return "GRANT korvane_cloud_owner TO planter; SET ROLE planter; " + sql + "; RESET ROLE";
  };
  const auto as = [](const Account& account, const std::string& sql) {
    return "SET ROLE " + account.role + "; " + sql + "; RESET ROLE";
  };
  struct Row {
    std::string what;
    std::string arrange;  // run as the superuser in the database
    std::vector<std::string> problems;
  };
  const Row rows[] = {
      {"a function of the owner's elsewhere that reads every row as the owner",
       "GRANT CREATE ON SCHEMA other TO korvane_cloud_owner; " +
           planted("CREATE FUNCTION other.peek() RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER "
                   "AS $f$ DECLARE n bigint; BEGIN ALTER TABLE korvane_cloud.records NO FORCE ROW "
                   "LEVEL SECURITY; SELECT count(*) INTO n FROM korvane_cloud.records; ALTER TABLE "
                   "korvane_cloud.records FORCE ROW LEVEL SECURITY; RETURN n; END $f$; "
                   "ALTER FUNCTION other.peek() OWNER TO korvane_cloud_owner") +
           "; GRANT EXECUTE ON FUNCTION other.peek() TO PUBLIC",
       {"the function other.peek() is not one the schema makes",
        "the role korvane_cloud_owner is granted rights on the schema other"}},
      {"the records unlogged",
       planted("ALTER TABLE korvane_cloud.records SET UNLOGGED"),
       {"the table records is unlogged, so a crash of the server empties it"}},
      {"default privileges in the schema from a role with no grant, and a foreign policy",
       as(mallory,
          "ALTER DEFAULT PRIVILEGES IN SCHEMA korvane_cloud GRANT SELECT ON TABLES TO "
          "PUBLIC") +
           "; CREATE POLICY everyone ON korvane_cloud.records USING (true)",
       {"the default privileges on new relations belonging to role " + mallory.role +
            " in schema korvane_cloud is not one the schema makes",
        "the policy everyone on the table records is not one the schema makes"}},
      {"the owner's default privileges for the whole database",
       "ALTER DEFAULT PRIVILEGES FOR ROLE korvane_cloud_owner GRANT SELECT ON TABLES TO PUBLIC; "
       "ALTER DEFAULT PRIVILEGES FOR ROLE korvane_cloud_owner REVOKE EXECUTE ON FUNCTIONS FROM "
       "PUBLIC",
       {"the default privileges on new relations belonging to role korvane_cloud_owner is not "
        "one the schema makes",
        "the default privileges on new functions belonging to role korvane_cloud_owner is not "
        "one the schema makes"}},
      {"publications of the schema and of a table",
       "CREATE PUBLICATION whole_schema FOR TABLES IN SCHEMA korvane_cloud; "
       "CREATE PUBLICATION one_table FOR TABLE korvane_cloud.records",
       {"the publication of schema korvane_cloud in publication whole_schema is not one the "
        "schema makes",
        "the publication of table korvane_cloud.records in publication one_table is not one the "
        "schema makes"}},
      {"the change sequence set to go round",
       planted("SELECT setval('korvane_cloud.change_sequence', 40); ALTER SEQUENCE "
               "korvane_cloud.change_sequence MAXVALUE 42 CYCLE"),
       {"the sequence change_sequence is AS bigint INCREMENT 1 MINVALUE 1 MAXVALUE 42 START 1 "
        "CACHE 1 CYCLE, not as the schema makes it"}},
      {"a column's type narrowed",
       planted("ALTER TABLE korvane_cloud.records ALTER COLUMN change_tag TYPE varchar(40)"),
       {"the column change_tag of the table records is of the type character varying(40), not "
        "text"}},
      {"a column given a type of the planter's own, which cannot go before the column is text",
       planted("CREATE DOMAIN korvane_cloud.zone_name AS text; ALTER TABLE "
               "korvane_cloud.records ALTER COLUMN zone TYPE korvane_cloud.zone_name"),
       {"the type korvane_cloud.zone_name is not one the schema makes",
        "the column zone of the table records is of the type korvane_cloud.zone_name, not text"}},
      {"a column's every other attribute",
       planted("ALTER TABLE korvane_cloud.records ALTER COLUMN record_type DROP NOT NULL, "
               "ALTER COLUMN fields SET STATISTICS 5, ALTER COLUMN fields SET STORAGE MAIN, "
               "ALTER COLUMN zone SET (n_distinct = 5), ALTER COLUMN fields SET COMPRESSION "
               "pglz, ALTER COLUMN modified_by TYPE text COLLATE \"C\""),
       {"the column record_type of the table records may be null",
        "the column fields of the table records has a statistics target of its own",
        "the column fields of the table records is stored otherwise than its type",
        "the column zone of the table records has the options n_distinct=5",
        "the column fields of the table records has a compression of its own",
        "the column modified_by of the table records is of the type text collated C, not text"}},
      {"a table's and an index's attributes",
       planted("CREATE TABLE other.parent (owner name); ALTER TABLE korvane_cloud.records "
               "INHERIT other.parent; ALTER TABLE korvane_cloud.records SET (fillfactor = 50), "
               "REPLICA IDENTITY FULL, CLUSTER ON records_pkey; ALTER INDEX "
               "korvane_cloud.records_changes SET (fillfactor = 70)"),
       {"the table records inherits from other.parent, which reads its rows past its policies",
        "the table records has the storage options fillfactor=50",
        "the table records has a replica identity of its own",
        "the table records is clustered on the index records_pkey",
        "the index records_changes has the storage options fillfactor=70"}},
      {"tables that inherit the records, in the schema and elsewhere",
       planted("CREATE TABLE korvane_cloud.copies () INHERITS (korvane_cloud.records); "
               "CREATE TABLE other.copies () INHERITS (korvane_cloud.records)"),
       {"the table korvane_cloud.copies is not one the schema makes",
        "the table other.copies is not one the schema makes"}},
      {"a routine of the schema's given attributes of its own",
       planted("ALTER FUNCTION korvane_cloud.channel() STABLE COST 5"),
       {"the function korvane_cloud.channel() is not as the schema makes it"}},
      {"the schema's roles given attributes and memberships",
       "CREATE ROLE lenders; ALTER ROLE korvane_cloud_user CREATEDB; "
       "GRANT lenders TO korvane_cloud_user; GRANT pg_read_all_data TO korvane_cloud_owner",
       {"the role korvane_cloud_user may create databases",
        "the role korvane_cloud_user is a member of lenders, and has its rights",
        "the role korvane_cloud_owner is a member of pg_read_all_data, and has its rights"}},
      {"the database owned by a member, and a member's schema owned by another role",
       "ALTER DATABASE " + alice.database + " OWNER TO " + bob.role + "; CREATE SCHEMA " +
           alice.role + " AUTHORIZATION " + mallory.role,
       {"the role " + bob.role + " owns the database " + alice.database + " and may sync",
        "the schema " + alice.role + ", which the sessions of the member " + alice.role +
            " search first, is owned by " + mallory.role}},
  };
  auto admin = connectAs(server->superuserConnection(alice.database));
  auto bobSql = connectAs(bob.connectionString);
  auto mallorySql = connectAs(mallory.connectionString);
  ASSERT_TRUE(admin && bobSql && mallorySql);
  int written = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(asSuperuser(row.arrange), std::nullopt) << row.what;
    auto found = cloud_schema::inspect(*admin);
    ASSERT_TRUE(found) << row.what;
    for (const auto& problem : row.problems) {
      EXPECT_TRUE(std::any_of(found->problems.begin(), found->problems.end(),
                              [&](const std::string& p) { return p.find(problem) == 0; }))
          << row.what << ": " << problem << "\n"
          << ::testing::PrintToString(found->problems);
    }
    EXPECT_EQ(unprovisioned(cloud_schema::provision(*admin)), "") << row.what;
    auto after = cloud_schema::inspect(*admin);
    ASSERT_TRUE(after) << row.what;
    EXPECT_EQ(after->problems, std::vector<std::string>{}) << row.what;
    EXPECT_EQ(catalogDifference(server->schemaCatalog(alice.database), fresh), "") << row.what;

    // Alice writes and reads her rows; Bob sees none of them; Mallory, no member, reads nothing.
    const std::string name = "after-" + std::to_string(++written);
    CloudRecordStore store(pg::ConnectionString::parse(alice.connectionString).value());
    auto saved = store.saveRecords({{schemaTestRecord(name), std::nullopt, false}});
    ASSERT_TRUE(saved) << row.what << ": " << saved.error().localizedDescription;
    auto read = store.fetchRecord(kMirrorZone, name);
    ASSERT_TRUE(read && read.value()) << row.what;
    auto all = store.fetchChanges(kMirrorZone, 0, 1000);
    ASSERT_TRUE(all) << row.what;
    EXPECT_EQ(all->records.size(), static_cast<std::size_t>(written + 1)) << row.what;
    auto bobs = bobSql->execute("SELECT count(*) FROM korvane_cloud.records");
    ASSERT_TRUE(bobs) << row.what;
    EXPECT_EQ(bobs->int64(0, 0), 0) << row.what;
    EXPECT_FALSE(mallorySql->execute("SELECT count(*) FROM korvane_cloud.records")) << row.what;
    EXPECT_FALSE(mallorySql->execute("SELECT other.peek()")) << row.what;
  }
}

}  // namespace
}  // namespace platform
