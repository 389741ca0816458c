#include "platform/cloud/cloud_provisioning.hpp"

#include <algorithm>
#include <functional>

#include "platform/cloud/cloud_schema.hpp"
#include "platform/cloud/cloud_schema_catalog.hpp"

namespace platform::cloud_schema {
namespace {

// The schema of the current version, written so that it may run on nothing, on versions 1 to 3
// or on itself. Roles belong to the whole server, so two databases provisioned at once may race to
// make them: the loser finds them made.
constexpr const char* kObjectsSql = R"SQL(
DO $$
BEGIN
  BEGIN
    CREATE ROLE korvane_cloud_owner NOLOGIN;
  EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
  END;
  BEGIN
    CREATE ROLE korvane_cloud_user NOLOGIN;
  EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
  END;
END $$;
ALTER ROLE korvane_cloud_owner NOLOGIN;
ALTER ROLE korvane_cloud_user NOLOGIN;

CREATE SCHEMA IF NOT EXISTS korvane_cloud;

CREATE TABLE IF NOT EXISTS korvane_cloud.schema_info (
  singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
  version integer NOT NULL,
  compatible_version integer NOT NULL);

CREATE TABLE IF NOT EXISTS korvane_cloud.records (
  owner name NOT NULL DEFAULT current_user,
  zone text NOT NULL,
  record_name text NOT NULL,
  record_type text NOT NULL,
  fields jsonb NOT NULL,
  created_at timestamptz NOT NULL,
  modified_at timestamptz NOT NULL,
  change_tag text NOT NULL,
  modified_by text NOT NULL,
  deleted boolean NOT NULL DEFAULT false,
  change_seq bigint NOT NULL,
  PRIMARY KEY (owner, zone, record_name));
CREATE INDEX IF NOT EXISTS records_changes ON korvane_cloud.records (owner, change_seq);

CREATE TABLE IF NOT EXISTS korvane_cloud.owner_state (
  owner name PRIMARY KEY DEFAULT current_user,
  last_change bigint NOT NULL DEFAULT 0);

CREATE TABLE IF NOT EXISTS korvane_cloud.subscriptions (
  owner name NOT NULL DEFAULT current_user,
  subscription_id text NOT NULL,
  record_type text NOT NULL,
  options integer NOT NULL,
  content_available boolean NOT NULL,
  PRIMARY KEY (owner, subscription_id));

CREATE TABLE IF NOT EXISTS korvane_cloud.device_tokens (
  owner name NOT NULL DEFAULT current_user,
  device text NOT NULL,
  token bigint NOT NULL,
  updated_at timestamptz NOT NULL DEFAULT pg_catalog.now(),
  PRIMARY KEY (owner, device));

-- Each role's notice channel is named after a random token only that role can read, so no other
-- role can listen in; version 1 named it after the role and told the record type and change.
CREATE TABLE IF NOT EXISTS korvane_cloud.channels (
  owner name PRIMARY KEY DEFAULT current_user,
  token text NOT NULL DEFAULT pg_catalog.replace(pg_catalog.gen_random_uuid()::text, '-', ''));

DROP TRIGGER IF EXISTS records_notify ON korvane_cloud.records;
DROP FUNCTION IF EXISTS korvane_cloud.notify_change();
DROP FUNCTION IF EXISTS korvane_cloud.channel();

-- Version 3: the server numbers the changes, and the owner's counter follows the rows, kept by
-- the schema's owner: neither a row's number nor the counter is a member's to choose. Version 4
-- numbers a new row by its column's default, as a trigger on every row cost as much again as the
-- insert itself: a member may insert every column but that one, and an update takes the next
-- number whatever it set.
CREATE SEQUENCE IF NOT EXISTS korvane_cloud.change_sequence;
{schema_routines}
-- The defaults and constraints as the schema describes them, whatever someone made of them.
DO $$
DECLARE
  made record;
BEGIN
  FOR made IN SELECT * FROM {schema_defaults} LOOP
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I ALTER COLUMN %I SET DEFAULT %s',
      made.table_name, made.column_name, made.expression);
  END LOOP;
  FOR made IN SELECT * FROM {schema_constraints} WHERE NOT EXISTS (SELECT 1 FROM pg_constraint k
      WHERE k.conrelid = pg_catalog.format('korvane_cloud.%I', made_constraint.table_name)::regclass
        AND k.conname = made_constraint.constraint_name) LOOP
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I ADD CONSTRAINT %I %s',
      made.table_name, made.constraint_name, made.definition);
  END LOOP;
END $$;

DROP TRIGGER IF EXISTS records_announce ON korvane_cloud.records;
CREATE TRIGGER records_announce AFTER INSERT OR UPDATE OR DELETE ON korvane_cloud.records
  FOR EACH STATEMENT EXECUTE FUNCTION korvane_cloud.announce_change();
DROP TRIGGER IF EXISTS records_stamp ON korvane_cloud.records;
CREATE TRIGGER records_stamp BEFORE UPDATE ON korvane_cloud.records
  FOR EACH ROW EXECUTE FUNCTION korvane_cloud.stamp_change();
DROP TRIGGER IF EXISTS records_count_inserts ON korvane_cloud.records;
CREATE TRIGGER records_count_inserts AFTER INSERT ON korvane_cloud.records
  REFERENCING NEW TABLE AS changed
  FOR EACH STATEMENT EXECUTE FUNCTION korvane_cloud.count_changes();
DROP TRIGGER IF EXISTS records_count_updates ON korvane_cloud.records;
CREATE TRIGGER records_count_updates AFTER UPDATE ON korvane_cloud.records
  REFERENCING NEW TABLE AS changed
  FOR EACH STATEMENT EXECUTE FUNCTION korvane_cloud.count_changes();

-- Everything in the schema is the owner's.
DO $$
DECLARE
  t text;
  f regprocedure;
BEGIN
  ALTER SCHEMA korvane_cloud OWNER TO korvane_cloud_owner;
  FOR t IN SELECT c.relname FROM pg_class c
      WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r' LOOP
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I OWNER TO korvane_cloud_owner', t);
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I FORCE ROW LEVEL SECURITY', t);
  END LOOP;
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
      WHERE p.pronamespace = 'korvane_cloud'::regnamespace LOOP
    EXECUTE pg_catalog.format('ALTER FUNCTION %s OWNER TO korvane_cloud_owner', f);
  END LOOP;
  ALTER SEQUENCE korvane_cloud.change_sequence OWNER TO korvane_cloud_owner;
END $$;
)SQL";

// The rights and policies are the ones given here and no others: every right anyone else holds
// is taken back with whatever was passed on from it (a grant another role made hangs from one the
// owner made, so CASCADE from the owner's reaches it), and every policy is made anew.
constexpr const char* kRightsSql = R"SQL(
DO $$
DECLARE
  held record;
BEGIN
  FOR held IN WITH {schema_grants}
      SELECT DISTINCT g.kind, g.object, g.grantee FROM schema_grants g
      WHERE g.grantor = g.owner AND g.grantee <> g.owner LOOP
    EXECUTE pg_catalog.format('REVOKE ALL ON %s %s FROM %s CASCADE', held.kind, held.object,
      CASE WHEN held.grantee = 0 THEN 'PUBLIC'
           ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(held.grantee)) END);
  END LOOP;
  FOR held IN SELECT p.polname, c.relname FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid
      WHERE c.relnamespace = 'korvane_cloud'::regnamespace LOOP
    EXECUTE pg_catalog.format('DROP POLICY %I ON korvane_cloud.%I', held.polname, held.relname);
  END LOOP;
  FOR held IN SELECT * FROM {schema_policies} LOOP
    EXECUTE pg_catalog.format('CREATE POLICY %I ON korvane_cloud.%I FOR %s TO %I USING (%s)',
        held.policy_name, held.table_name, held.command, held.role_name, held.using_expression)
      || coalesce(' WITH CHECK (' || held.check_expression || ')', '');
  END LOOP;
END $$;

DO $$
DECLARE
  t text;
  f regprocedure;
BEGIN
  GRANT USAGE ON SCHEMA korvane_cloud TO korvane_cloud_user;
  FOREACH t IN ARRAY ARRAY['records', 'owner_state', 'subscriptions', 'device_tokens', 'channels']
  LOOP
    EXECUTE pg_catalog.format('GRANT SELECT, INSERT, UPDATE, DELETE ON korvane_cloud.%I '
                              'TO korvane_cloud_user', t);
  END LOOP;
  GRANT SELECT ON korvane_cloud.schema_info TO korvane_cloud_user;
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
      WHERE p.pronamespace = 'korvane_cloud'::regnamespace LOOP
    EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION %s TO korvane_cloud_user', f);
  END LOOP;
  GRANT USAGE ON SEQUENCE korvane_cloud.change_sequence TO korvane_cloud_user;
  -- A member inserts her counter row and locks it (writing its owner), never sets the count.
  REVOKE INSERT, UPDATE, DELETE ON korvane_cloud.owner_state FROM korvane_cloud_user;
  GRANT INSERT (owner), UPDATE (owner) ON korvane_cloud.owner_state TO korvane_cloud_user;
  -- Nor does she name a change's number when she inserts it.
  REVOKE INSERT ON korvane_cloud.records FROM korvane_cloud_user;
  EXECUTE (SELECT pg_catalog.format('GRANT INSERT (%s) ON korvane_cloud.records TO '
                                    'korvane_cloud_user',
                                    pg_catalog.string_agg(pg_catalog.quote_ident(a.attname), ', '))
    FROM pg_attribute a WHERE a.attrelid = 'korvane_cloud.records'::regclass AND a.attnum > 0
      AND NOT a.attisdropped AND a.attname <> 'change_seq');
END $$;
)SQL";

/// A block that refuses its step, naming the first `named` of `relation` that `where` finds
/// (a part of the schema's description), with `because` after it.
std::string refusedWhile(const std::string& relation, const std::string& named,
                         const std::string& where, const std::string& because) {
  return "DO $$\nDECLARE\n  found text;\nBEGIN\n  WITH {" + relation + "} SELECT r." + named +
         " INTO found FROM " + relation + " r " + where + " LIMIT 1;\n  IF found IS NOT NULL " +
         "THEN\n    RAISE EXCEPTION '" + because + "', found;\n  END IF;\nEND $$;\n";
}

// The rows are written as the superuser, so nothing may stand that would run then and that the
// schema does not hold (a trigger, rule, default, constraint or index someone else wrote), nor a
// column or relation not as the schema makes it: the steps before took each away, and one still
// there refuses the step. A table is rewritten (a column's type, its storage) only while nothing
// stands that would run then.
const std::string kNothingRunsSql =
    refusedWhile("schema_strays", "label", "WHERE r.runs",
                 "the % is not one the schema makes: init rewrites no table while it stands");
const std::string kNoStraysSql =
    refusedWhile("schema_strays", "label", "",
                 "the % is not one the schema makes: init writes no rows while it stands");
const std::string kNoDifferencesSql =
    refusedWhile("schema_differences", "problem", "", "%: init writes no rows while it is so");

constexpr const char* kUpgradeRowsSql = R"SQL(
-- Version 2 took the members' numbers on trust: the sequence goes on past every number an
-- owner's counter vouches for, and a row beyond its owner's counter is numbered anew.
SELECT pg_catalog.setval('korvane_cloud.change_sequence', v.vouched) FROM (
  SELECT pg_catalog.max(r.change_seq) AS vouched FROM korvane_cloud.records r
    JOIN korvane_cloud.owner_state s ON s.owner = r.owner WHERE r.change_seq <= s.last_change) v
  WHERE v.vouched >= (SELECT last_value FROM korvane_cloud.change_sequence);
UPDATE korvane_cloud.records r SET change_seq = 0 WHERE r.change_seq > coalesce(
  (SELECT s.last_change FROM korvane_cloud.owner_state s WHERE s.owner = r.owner), 0);
-- A counter a member set beyond every number given would carry her installs' tokens past the
-- changes to come: it is brought back to her last row's.
UPDATE korvane_cloud.owner_state s SET last_change = coalesce(
  (SELECT pg_catalog.max(r.change_seq) FROM korvane_cloud.records r WHERE r.owner = s.owner), 0)
  WHERE s.last_change > (SELECT last_value FROM korvane_cloud.change_sequence);

INSERT INTO korvane_cloud.schema_info (version, compatible_version) VALUES (4, 3)
  ON CONFLICT (singleton) DO UPDATE SET version = 4, compatible_version = 3;
)SQL";

// No wait of init is without bound (invariant 7). A lock another session holds (a member's open
// transaction, say) ends the step that waits for it within seconds, as the server's lock_timeout
// does when it is shorter: while init waits for a table, every session that asks for it after init
// waits behind it. Another administrator's init is waited for as long as one statement may take.
constexpr const char* kBoundedWaits =
    "SELECT pg_catalog.set_config('statement_timeout', CASE WHEN pg_catalog.current_setting("
    "'statement_timeout')::interval BETWEEN '1ms' AND '10min' THEN pg_catalog.current_setting("
    "'statement_timeout') ELSE '10min' END, false)";
constexpr const char* kShortLockWaits =
    "SELECT pg_catalog.set_config('lock_timeout', CASE WHEN pg_catalog.current_setting("
    "'lock_timeout')::interval BETWEEN '1ms' AND '3s' THEN pg_catalog.current_setting("
    "'lock_timeout') ELSE '3s' END, false)";
// Back to the waits the caller's session had (its role's and database's settings).
constexpr const char* kUnboundedWaits =
    "RESET lock_timeout; RESET statement_timeout; RESET default_transaction_read_only";

/// Runs `sql` as one transaction, quietly: what IF NOT EXISTS skips is expected, not news.
std::optional<CloudError> runAtomically(
    pg::PgConnection& connection, const std::string& sql,
    const std::function<std::optional<CloudError>()>& first = nullptr) {
  pg::PgTransaction transaction(connection);
  if (auto error = transaction.begin()) return error;
  if (auto quiet = connection.execute("SET LOCAL client_min_messages = warning"); !quiet) {
    return quiet.error();
  }
  if (first) {
    if (auto error = first()) return error;
  }
  if (auto done = connection.execute(sql); !done) return done.error();
  return transaction.commit();
}

/// The schema, its rights and policies: one transaction, so the schema is never seen half made.
std::optional<CloudError> makeSchema(pg::PgConnection& connection) {
  static const std::string sql = withSchemaCatalog(std::string(kObjectsSql) + kRightsSql);
  return runAtomically(connection, sql);
}

/// Its rows brought up to the current version, once nothing stands that would run as the
/// superuser writing them.
std::optional<CloudError> upgradeRows(pg::PgConnection& connection) {
  static const std::string sql =
      withSchemaCatalog(kNoStraysSql + kNoDifferencesSql + kUpgradeRowsSql);
  return runAtomically(connection, sql);
}

/// Why the schema is to be left as it is: one written by a newer version.
std::optional<CloudError> newerSchema(pg::PgConnection& connection) {
  auto compatible = installedVersion(connection, /*compatible=*/true);
  if (!compatible) return compatible.error();
  if (compatible.value() && *compatible.value() > kVersion) {
    return CloudError{CloudError::schemaUnavailable,
                      "The korvane_cloud schema was written by a newer version (it needs " +
                          std::to_string(*compatible.value()) + "); it is left as it is"};
  }
  return std::nullopt;
}

/// One repair of its own: what it does, in words, and its SQL.
struct Repair {
  std::string what;
  std::string sql;
};

/// A look-up of repairs: what it finds, in words, and program SQL that answers one row per repair
/// (what it does, its SQL).
struct RepairLookUp {
  std::string finding;
  std::string sql;
};

// Everything in the schema and around it that the schema does not hold as it is goes, each its
// own step: what depends on another first, so none needs CASCADE, which could take the schema's
// own with it.
constexpr const char* kStrays = R"SQL(
WITH {schema_strays}
SELECT 'removing the ' || s.label, s.remedy FROM schema_strays s WHERE s.remedy IS NOT NULL
ORDER BY s.depth DESC, s.label
)SQL";

// What the schema's own relations and columns hold that their making does not give them, each put
// back as a step of its own; one that rewrites a table or writes rows waits for every stray that
// would run then to go (kNothingRunsSql, kNoStraysSql).
constexpr const char* kDifferences = R"SQL(
WITH {schema_differences}
SELECT d.step, d.remedy, d.stage >= 5 FROM schema_differences d ORDER BY d.stage, d.step
)SQL";

// Who holds CREATE on a schema the members' sessions search by default (public, and one named
// after a member), from its owner: what one plants there would run in the sessions of members.
// Revoked with CASCADE, it goes from those it was passed on to as well.
constexpr const char* kCreateHeldInSearchedSchemas = R"SQL(
SELECT 'taking CREATE on the schema ' || n.nspname || ' from ' || g.name,
  pg_catalog.format('REVOKE CREATE ON SCHEMA %I FROM %s CASCADE', n.nspname, g.name)
FROM pg_namespace n CROSS JOIN LATERAL pg_catalog.aclexplode(n.nspacl) a
  CROSS JOIN LATERAL (SELECT CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE pg_catalog.quote_ident(
    pg_catalog.pg_get_userbyid(a.grantee)) END) AS g(name)
WHERE (n.nspname = 'public' OR n.nspname IN (
    SELECT m.rolname FROM pg_roles m CROSS JOIN pg_roles g
    WHERE g.rolname = 'korvane_cloud_user' AND m.rolcanlogin AND NOT m.rolsuper
      AND pg_catalog.pg_has_role(m.oid, g.oid, 'USAGE')))
  AND a.privilege_type = 'CREATE' AND a.grantee <> n.nspowner AND a.grantor = n.nspowner
ORDER BY 1
)SQL";

// The direct members of `role` (a row source of one role: oid, rolname) to be taken from it, by
// whoever made them so (a grantor the server no longer knows is not named); the members through
// them go with them.
constexpr const char* kTakeMembership =
    "SELECT 'taking ' || r.rolname || ' from ' || m.rolname, pg_catalog.format("
    "'REVOKE %I FROM %I', r.rolname, m.rolname) || coalesce(' GRANTED BY ' || "
    "pg_catalog.quote_ident(granted_by.rolname), '') || ' CASCADE' "
    "FROM pg_auth_members am JOIN pg_roles m ON m.oid = am.member "
    "JOIN {role} ON r.oid = am.roleid LEFT JOIN pg_roles granted_by ON granted_by.oid = am.grantor "
    "WHERE {which} ORDER BY 1";

/// kTakeMembership of the roles `role` (a row source naming r) for the members `which` picks.
std::string takeMembership(const std::string& role, const std::string& which) {
  std::string sql = kTakeMembership;
  sql.replace(sql.find("{role}"), 6, role);
  sql.replace(sql.find("{which}"), 7, which);
  return sql;
}

/// What lets a role past the members' policy from outside the schema, as it stands now: each
/// look-up answers the repairs of one kind.
const std::vector<RepairLookUp>& repairsOutside() {
  static const std::vector<RepairLookUp> lookUps = {
      {"the ways to the rows the schema's roles, the database and the members' schemas open",
       withSchemaCatalog("WITH {schema_routes} SELECT r.step, r.remedy FROM schema_routes r "
                         "ORDER BY 1")},
      {"who may create objects in the schemas members search", kCreateHeldInSearchedSchemas},
      // A member of the owner could do as the owner does, and unguard every table.
      {"the members of korvane_cloud_owner",
       takeMembership("(SELECT oid, rolname FROM pg_roles WHERE rolname = 'korvane_cloud_owner') "
                      "AS r",
                      "true")},
      // A member of a member acts as it (SET ROLE), and reads its rows.
      {"the members of the roles that sync",
       takeMembership(
           "(SELECT t.oid, t.rolname FROM pg_roles t CROSS JOIN pg_roles g WHERE g.rolname = "
           "'korvane_cloud_user' AND t.rolcanlogin AND NOT t.rolsuper AND t.rolname NOT IN "
           "('korvane_cloud_user', 'korvane_cloud_owner') AND pg_catalog.pg_has_role(t.oid, "
           "g.oid, 'USAGE')) AS r",
           "true")},
      // What reads or writes every table, for a role that bypasses row-level security with it;
      // what reaches the server's files or programs, for anyone.
      {"the roles that reach the rows through a predefined role",
       withSchemaCatalog("WITH {predefined_routes} " +
                         takeMembership("pg_roles r",
                                        "(am.roleid, am.member) IN (SELECT x.roleid, x.member "
                                        "FROM predefined_route x)"))},
      // Before version 16 a role that may create roles may grant itself any but a superuser's.
      {"the roles that may create roles",
       withSchemaCatalog("WITH {role_makers} SELECT 'taking CREATEROLE from ' || r.rolname, "
                         "pg_catalog.format('ALTER ROLE %I NOCREATEROLE', r.rolname) FROM "
                         "role_maker r ORDER BY 1")},
  };
  return lookUps;
}

/// The repairs `lookUp` answers now; one that fails is put in `failed` and answers none.
std::vector<Repair> lookUpRepairs(pg::PgConnection& connection, const RepairLookUp& lookUp,
                                  std::vector<FailedStep>& failed) {
  std::vector<Repair> repairs;
  auto found = connection.execute(lookUp.sql);
  if (!found) {
    failed.push_back({"finding " + lookUp.finding, found.error()});
    return repairs;
  }
  for (int i = 0; i < found->rows(); ++i) repairs.push_back({found->text(i, 0), found->text(i, 1)});
  return repairs;
}

/// Runs each repair as a step of its own, naming in `failed` the ones that could not be done.
void runRepairs(pg::PgConnection& connection, std::vector<Repair> repairs,
                std::vector<FailedStep>& failed) {
  for (auto& step : repairs) {
    if (auto error = runAtomically(connection, step.sql)) {
      failed.push_back({std::move(step.what), *error});
    }
  }
}

/// The schema made as its description says, each repair a step of its own (invariant 6): what it
/// did not make goes, the schema with its rights and policies is made, each relation and column
/// is given back what its making gives it, what could not go while the schema's own depended on it
/// goes then, and the rows are brought up to the current version.
void repairSchema(pg::PgConnection& connection, std::vector<FailedStep>& failed) {
  static const RepairLookUp strays{"what the schema holds that it does not make",
                                   withSchemaCatalog(kStrays)};
  std::vector<FailedStep> notYet;
  runRepairs(connection, lookUpRepairs(connection, strays, failed), notYet);
  const auto unmade = makeSchema(connection);
  if (unmade) failed.push_back({"making the korvane_cloud schema", *unmade});
  auto differences = connection.execute(withSchemaCatalog(kDifferences));
  if (!differences) {
    failed.push_back({"finding what the schema's tables hold that their making does not give",
                      differences.error()});
  } else {
    static const std::string nothingRuns = withSchemaCatalog(kNothingRunsSql);
    static const std::string noStrays = withSchemaCatalog(kNoStraysSql);
    std::vector<Repair> repairs;
    for (int i = 0; i < differences->rows(); ++i) {
      repairs.push_back(
          {differences->text(i, 0),
           (differences->boolean(i, 2) ? noStrays : nothingRuns) + differences->text(i, 1)});
    }
    runRepairs(connection, std::move(repairs), failed);
  }
  // A stray the schema's own depended on (a column of a type someone made) may go now; the
  // others are tried no more.
  if (!notYet.empty()) {
    std::vector<Repair> again;
    for (auto& step : lookUpRepairs(connection, strays, failed)) {
      const bool failedBefore = std::any_of(
          notYet.begin(), notYet.end(), [&](const FailedStep& f) { return f.what == step.what; });
      if (failedBefore) again.push_back(std::move(step));
    }
    runRepairs(connection, std::move(again), failed);
  }
  // Rows of a schema not made as this version makes it are not this version's to write.
  if (unmade) return;
  if (auto error = upgradeRows(connection)) {
    failed.push_back({"writing the korvane_cloud schema's version and change numbers", *error});
  }
}

}  // namespace

CloudResult<std::optional<int>> installedVersion(pg::PgConnection& connection, bool compatible) {
  auto exists =
      connection.execute("SELECT pg_catalog.to_regclass('korvane_cloud.schema_info') IS NOT NULL");
  if (!exists) return exists.error();
  if (!exists->boolean(0, 0)) return std::optional<int>();
  auto info =
      connection.execute(compatible ? "SELECT compatible_version FROM korvane_cloud.schema_info"
                                    : "SELECT version FROM korvane_cloud.schema_info");
  if (!info) return info.error();
  if (info->rows() != 1) return std::optional<int>(0);
  return std::optional<int>(static_cast<int>(info->int64(0, 0)));
}

std::vector<FailedStep> provision(pg::PgConnection& connection) {
  // Two administrators at once: the second waits, then finds the first one's work done. Its
  // wait is bounded as every statement's is.
  if (auto bounded = connection.execute(kBoundedWaits); !bounded) {
    return {{"bounding how long init waits", bounded.error()}};
  }
  if (auto locked = connection.execute("SELECT pg_catalog.pg_advisory_lock(7138411)"); !locked) {
    connection.execute(kUnboundedWaits);
    return {{"waiting for another administrator's init", locked.error()}};
  }
  if (auto bounded = connection.execute(kShortLockWaits); !bounded) {
    connection.execute("SELECT pg_catalog.pg_advisory_unlock(7138411)");
    connection.execute(kUnboundedWaits);
    return {{"bounding how long init waits", bounded.error()}};
  }
  std::vector<FailedStep> failed;
  // A database its owner made read-only would refuse every step.
  if (auto writable = connection.execute("SET default_transaction_read_only = off"); !writable) {
    failed.push_back({"making init's session writable", writable.error()});
  }
  // What lets a role past the members' policy from outside the schema goes first: a member of the
  // owner could otherwise put back what the steps below take away while they run.
  std::vector<Repair> outside;
  for (const auto& lookUp : repairsOutside()) {
    auto found = lookUpRepairs(connection, lookUp, failed);
    outside.insert(outside.end(), found.begin(), found.end());
  }
  runRepairs(connection, std::move(outside), failed);
  if (auto newer = newerSchema(connection)) {
    failed.push_back({"making the korvane_cloud schema", *newer});
  } else {
    repairSchema(connection, failed);
  }
  // A connection the caller keeps must not hold it; one that fails here has lost its session,
  // which freed it.
  connection.execute("SELECT pg_catalog.pg_advisory_unlock(7138411)");
  connection.execute(kUnboundedWaits);
  return failed;
}

}  // namespace platform::cloud_schema
