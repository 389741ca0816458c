#include "platform/cloud/cloud_provisioning.hpp"

#include "platform/cloud/cloud_schema.hpp"

namespace platform::cloud_schema {
namespace {

// The schema of the current version, written so that it may run on nothing, on versions 1 to 3
// or on itself. Roles belong to the whole server, so two databases provisioned at once may race to
// make them: the loser finds them made.
constexpr const char* kProvisionSql = R"SQL(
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

-- Every function searches the system catalogue only, whoever calls it from whatever path.
CREATE FUNCTION korvane_cloud.channel() RETURNS text LANGUAGE sql VOLATILE
  SET search_path = pg_catalog, pg_temp AS $$
  INSERT INTO korvane_cloud.channels DEFAULT VALUES ON CONFLICT (owner) DO NOTHING;
  SELECT 'kc_' || token FROM korvane_cloud.channels WHERE owner = current_user;
$$;

-- Once per statement and without payload: the listener reads what changed through the policies.
CREATE OR REPLACE FUNCTION korvane_cloud.announce_change() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp AS $$
DECLARE target text;
BEGIN
  SELECT 'kc_' || token INTO target FROM korvane_cloud.channels WHERE owner = current_user;
  IF target IS NOT NULL THEN
    PERFORM pg_catalog.pg_notify(target, '');
  END IF;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS records_announce ON korvane_cloud.records;
CREATE TRIGGER records_announce AFTER INSERT OR UPDATE OR DELETE ON korvane_cloud.records
  FOR EACH STATEMENT EXECUTE FUNCTION korvane_cloud.announce_change();

-- Version 3: the server numbers the changes, and the owner's counter follows the rows, kept by
-- the schema's owner: neither a row's number nor the counter is a member's to choose. Version 4
-- numbers a new row by its column's default, as a trigger on every row cost as much again as the
-- insert itself: a member may insert every column but that one, and an update takes the next
-- number whatever it set.
CREATE SEQUENCE IF NOT EXISTS korvane_cloud.change_sequence;
ALTER TABLE korvane_cloud.records ALTER COLUMN change_seq
  SET DEFAULT pg_catalog.nextval('korvane_cloud.change_sequence');
CREATE OR REPLACE FUNCTION korvane_cloud.stamp_change() RETURNS trigger LANGUAGE plpgsql
  SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  NEW.change_seq := pg_catalog.nextval('korvane_cloud.change_sequence');
  RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS records_stamp ON korvane_cloud.records;
CREATE TRIGGER records_stamp BEFORE UPDATE ON korvane_cloud.records
  FOR EACH ROW EXECUTE FUNCTION korvane_cloud.stamp_change();
CREATE OR REPLACE FUNCTION korvane_cloud.count_changes() RETURNS trigger LANGUAGE plpgsql
  SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO korvane_cloud.owner_state AS s (owner, last_change)
    SELECT c.owner, pg_catalog.max(c.change_seq) FROM changed c GROUP BY c.owner
    ON CONFLICT (owner) DO UPDATE SET last_change = GREATEST(s.last_change, EXCLUDED.last_change);
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS records_count_inserts ON korvane_cloud.records;
CREATE TRIGGER records_count_inserts AFTER INSERT ON korvane_cloud.records
  REFERENCING NEW TABLE AS changed
  FOR EACH STATEMENT EXECUTE FUNCTION korvane_cloud.count_changes();
DROP TRIGGER IF EXISTS records_count_updates ON korvane_cloud.records;
CREATE TRIGGER records_count_updates AFTER UPDATE ON korvane_cloud.records
  REFERENCING NEW TABLE AS changed
  FOR EACH STATEMENT EXECUTE FUNCTION korvane_cloud.count_changes();

DO $$
DECLARE
  t text;
  f regprocedure;
BEGIN
  ALTER SCHEMA korvane_cloud OWNER TO korvane_cloud_owner;
  REVOKE ALL ON SCHEMA korvane_cloud FROM PUBLIC;
  GRANT USAGE ON SCHEMA korvane_cloud TO korvane_cloud_user;
  FOR t IN SELECT c.relname FROM pg_class c
      WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r' LOOP
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I OWNER TO korvane_cloud_owner', t);
    EXECUTE pg_catalog.format('REVOKE ALL ON korvane_cloud.%I FROM PUBLIC', t);
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE pg_catalog.format('ALTER TABLE korvane_cloud.%I FORCE ROW LEVEL SECURITY', t);
  END LOOP;
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
      WHERE p.pronamespace = 'korvane_cloud'::regnamespace LOOP
    EXECUTE pg_catalog.format('ALTER FUNCTION %s OWNER TO korvane_cloud_owner', f);
    EXECUTE pg_catalog.format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION %s TO korvane_cloud_user', f);
  END LOOP;
  FOREACH t IN ARRAY ARRAY['records', 'owner_state', 'subscriptions', 'device_tokens', 'channels']
  LOOP
    EXECUTE pg_catalog.format('DROP POLICY IF EXISTS own_rows ON korvane_cloud.%I', t);
    EXECUTE pg_catalog.format('CREATE POLICY own_rows ON korvane_cloud.%I TO korvane_cloud_user '
                              'USING (owner = current_user) WITH CHECK (owner = current_user)', t);
    EXECUTE pg_catalog.format('GRANT SELECT, INSERT, UPDATE, DELETE ON korvane_cloud.%I '
                              'TO korvane_cloud_user', t);
  END LOOP;
  ALTER SEQUENCE korvane_cloud.change_sequence OWNER TO korvane_cloud_owner;
  REVOKE ALL ON SEQUENCE korvane_cloud.change_sequence FROM PUBLIC;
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
DROP POLICY IF EXISTS counted ON korvane_cloud.owner_state;
CREATE POLICY counted ON korvane_cloud.owner_state TO korvane_cloud_owner
  USING (true) WITH CHECK (true);
-- A schema the members' sessions search by default (public, and one named after a member) is
-- no place a member may create in: what she plants there would run in the sessions of others.
DO $$
DECLARE
  s text;
  r text;
BEGIN
  FOR s IN SELECT n.nspname FROM pg_namespace n WHERE n.nspname = 'public' OR n.nspname IN (
      SELECT m.rolname FROM pg_auth_members am JOIN pg_roles m ON m.oid = am.member
        WHERE am.roleid = 'korvane_cloud_user'::regrole) LOOP
    EXECUTE pg_catalog.format('REVOKE CREATE ON SCHEMA %I FROM PUBLIC, korvane_cloud_user', s);
    FOR r IN SELECT m.rolname FROM pg_auth_members am JOIN pg_roles m ON m.oid = am.member
        WHERE am.roleid = 'korvane_cloud_user'::regrole AND m.rolname <> s LOOP
      EXECUTE pg_catalog.format('REVOKE CREATE ON SCHEMA %I FROM %I', s, r);
    END LOOP;
  END LOOP;
END $$;

DROP POLICY IF EXISTS read_version ON korvane_cloud.schema_info;
CREATE POLICY read_version ON korvane_cloud.schema_info FOR SELECT TO korvane_cloud_user
  USING (true);
GRANT SELECT ON korvane_cloud.schema_info TO korvane_cloud_user;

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

// One row per thing that would let a role past the policies; the kind and the object named.
constexpr const char* kSchemaProblems = R"SQL(
SELECT 'the role ' || r.rolname || ' can log in' FROM pg_roles r
  WHERE r.rolname IN ('korvane_cloud_owner', 'korvane_cloud_user') AND r.rolcanlogin
UNION ALL
SELECT 'the schema is owned by ' || pg_catalog.pg_get_userbyid(n.nspowner) FROM pg_namespace n
  WHERE n.nspname = 'korvane_cloud' AND pg_catalog.pg_get_userbyid(n.nspowner) <> 'korvane_cloud_owner'
UNION ALL
SELECT 'the table ' || c.relname || ' is owned by ' || pg_catalog.pg_get_userbyid(c.relowner)
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r'
    AND pg_catalog.pg_get_userbyid(c.relowner) <> 'korvane_cloud_owner'
UNION ALL
SELECT 'row-level security is not forced on the table ' || c.relname
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r'
    AND NOT (c.relrowsecurity AND c.relforcerowsecurity)
UNION ALL
SELECT 'every role may use the table ' || c.relname
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r'
    AND EXISTS (SELECT 1 FROM pg_catalog.aclexplode(c.relacl) a WHERE a.grantee = 0)
UNION ALL
SELECT 'the table ' || c.relname || ' has no policy'
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r'
    AND NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid)
UNION ALL
SELECT 'the member ' || m.rolname || CASE
    WHEN m.rolsuper THEN ' is a superuser'
    WHEN m.rolbypassrls THEN ' may bypass row-level security'
    ELSE ' is a member of korvane_cloud_owner' END
  FROM pg_auth_members am JOIN pg_roles g ON g.oid = am.roleid
    JOIN pg_roles m ON m.oid = am.member
  WHERE g.rolname = 'korvane_cloud_user' AND (m.rolsuper OR m.rolbypassrls OR EXISTS (
    SELECT 1 FROM pg_roles o WHERE o.rolname = 'korvane_cloud_owner'
      AND pg_catalog.pg_has_role(m.oid, o.oid, 'MEMBER')))
UNION ALL
SELECT 'the member ' || m.rolname || ' may choose the number of a change it inserts'
  FROM pg_auth_members am JOIN pg_roles g ON g.oid = am.roleid JOIN pg_roles m ON m.oid = am.member
  WHERE g.rolname = 'korvane_cloud_user' AND NOT m.rolsuper AND pg_catalog.has_column_privilege(
    m.oid, 'korvane_cloud.records'::regclass, 'change_seq', 'INSERT')
UNION ALL
SELECT 'the role ' || m.rolname || ' may create objects in the schema ' || n.nspname
    || ', which other roles'' sessions search'
  FROM pg_namespace n CROSS JOIN pg_auth_members am JOIN pg_roles g ON g.oid = am.roleid
    JOIN pg_roles m ON m.oid = am.member
  WHERE g.rolname = 'korvane_cloud_user' AND (n.nspname = 'public' OR n.nspname IN (
      SELECT r.rolname FROM pg_auth_members a JOIN pg_roles r ON r.oid = a.member
        WHERE a.roleid = g.oid AND r.oid <> m.oid))
    AND pg_catalog.has_schema_privilege(m.oid, n.oid, 'CREATE')
    AND NOT pg_catalog.pg_has_role(m.oid, n.nspowner, 'MEMBER')
)SQL";

constexpr const char* kSchemaMembers =
    "SELECT m.rolname FROM pg_auth_members am JOIN pg_roles g ON g.oid = am.roleid "
    "JOIN pg_roles m ON m.oid = am.member WHERE g.rolname = 'korvane_cloud_user' "
    "ORDER BY m.rolname";

/// The version of the schema in the database; none when there is no schema.
CloudResult<std::optional<int>> installedVersion(pg::PgConnection& connection,
                                                 bool compatible = false) {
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

}  // namespace

std::optional<CloudError> provision(pg::PgConnection& connection) {
  pg::PgTransaction transaction(connection);
  if (auto error = transaction.begin()) return error;
  // What IF NOT EXISTS skips is expected, not news. As the superuser, the provisioning must not
  // find a member's function in a schema she may create in.
  if (auto quiet = connection.execute(
          "SET LOCAL client_min_messages = warning; SET LOCAL search_path = pg_catalog, pg_temp");
      !quiet) {
    return quiet.error();
  }
  // Two administrators at once: the second finds the first one's schema.
  if (auto locked = connection.execute("SELECT pg_catalog.pg_advisory_xact_lock(7138411)");
      !locked) {
    return locked.error();
  }
  auto compatible = installedVersion(connection, /*compatible=*/true);
  if (!compatible) return compatible.error();
  if (compatible.value() && *compatible.value() > kVersion) {
    return CloudError{CloudError::schemaUnavailable,
                      "The korvane_cloud schema was written by a newer version (it needs " +
                          std::to_string(*compatible.value()) + "); it is left as it is"};
  }
  if (auto made = connection.execute(kProvisionSql); !made) return made.error();
  return transaction.commit();
}

std::optional<CloudError> grantUse(pg::PgConnection& connection, const std::string& role) {
  auto found = connection.query(
      "SELECT r.rolsuper, r.rolbypassrls, pg_catalog.pg_has_role(r.oid, o.oid, 'MEMBER') "
      "FROM pg_roles r CROSS JOIN pg_roles o WHERE r.rolname = $1 "
      "AND o.rolname = 'korvane_cloud_owner'",
      {role});
  if (!found) return found.error();
  if (found->rows() == 0) {
    return CloudError{
        CloudError::unknownItem,
        "No role " + role + " (or no korvane_cloud_owner yet: run \"korvane-cloud-admin init\")"};
  }
  const char* why = found->boolean(0, 0)   ? "is a superuser"
                    : found->boolean(0, 1) ? "may bypass row-level security"
                    : found->boolean(0, 2) ? "is a member of korvane_cloud_owner"
                                           : nullptr;
  if (why) {
    return CloudError{
        CloudError::permissionFailure,
        "The role " + role + " " + why + ": the policies would not keep other users' rows from it"};
  }
  // Where the server can (version 16 on), a member cannot SET ROLE to the group, whose rows
  // every member could then reach; older servers leave that to the app's check at connect.
  auto version = connection.execute("SELECT pg_catalog.current_setting('server_version_num')");
  if (!version) return version.error();
  const bool setFalse = version->int64(0, 0) >= 160000;
  auto granted =
      connection.execute("GRANT korvane_cloud_user TO " + connection.quoteIdentifier(role) +
                         (setFalse ? " WITH SET FALSE" : ""));
  if (!granted) return granted.error();
  return std::nullopt;
}

CloudResult<SchemaReport> inspect(pg::PgConnection& connection) {
  SchemaReport report;
  auto version = installedVersion(connection);
  if (!version) return version.error();
  report.version = version.value();
  if (!report.version) {
    report.problems.push_back("there is no korvane_cloud schema");
    return report;
  }
  if (*report.version != kVersion) {
    report.problems.push_back("the schema is version " + std::to_string(*report.version) +
                              ", not " + std::to_string(kVersion));
  }
  auto problems = connection.execute(kSchemaProblems);
  if (!problems) return problems.error();
  for (int i = 0; i < problems->rows(); ++i) report.problems.push_back(problems->text(i, 0));
  auto members = connection.execute(kSchemaMembers);
  if (!members) return members.error();
  for (int i = 0; i < members->rows(); ++i) report.members.push_back(members->text(i, 0));
  return report;
}

}  // namespace platform::cloud_schema
