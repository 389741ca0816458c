#include "platform/cloud/cloud_rights.hpp"

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/cloud/cloud_schema.hpp"
#include "platform/cloud/cloud_schema_catalog.hpp"

namespace platform::cloud_schema {
namespace {

// What the queries below start from (spliced by withSchemaCatalog()):
//   membership  every role's members, directly or through groups (root: the role, oid: the
//               member, through: " (through team)" naming the direct members it comes through,
//               when it is not one)
//   reach       the members of korvane_cloud_user, each with whether it has the group's rights in
//               its own sessions (a superuser has every right, so counts by membership alone)
//   holder      every role granted a right on the schema's objects but their owners and
//               korvane_cloud_owner, and each of its members (grantee: the role granted)
//   searched    the schemas members' sessions search (public, and one named after a member),
//               with whether every role (PUBLIC) may create objects in it
constexpr const char* kRoles = R"SQL(
WITH RECURSIVE user_role AS (
  SELECT oid FROM pg_roles WHERE rolname = 'korvane_cloud_user'
), owner_role AS (
  SELECT oid FROM pg_roles WHERE rolname = 'korvane_cloud_owner'
), member_of(root, oid, via) AS (
    SELECT am.roleid, am.member, am.member FROM pg_auth_members am
  UNION
    SELECT m.root, am.member, m.via FROM pg_auth_members am JOIN member_of m ON am.roleid = m.oid
), membership AS (
  SELECT m.root, m.oid, CASE WHEN pg_catalog.bool_or(m.via = m.oid) THEN ''
      ELSE ' (through ' || pg_catalog.string_agg(DISTINCT v.rolname::text, ', '
        ORDER BY v.rolname::text) || ')' END AS through
  FROM member_of m JOIN pg_roles v ON v.oid = m.via GROUP BY m.root, m.oid
), reach AS (
  SELECT r.oid, r.rolname, r.rolsuper, r.rolbypassrls, r.rolcanlogin,
    NOT r.rolsuper AND pg_catalog.pg_has_role(r.oid, g.oid, 'USAGE') AS rights,
    NOT r.rolsuper AND EXISTS (SELECT 1 FROM owner_role o
      WHERE pg_catalog.pg_has_role(r.oid, o.oid, 'MEMBER')) AS owning,
    p.through
  FROM membership p JOIN user_role g ON p.root = g.oid JOIN pg_roles r ON r.oid = p.oid
), {schema_grants}, granted AS (
  SELECT DISTINCT g.grantee AS oid FROM schema_grants g
  WHERE g.grantee NOT IN (0, g.owner) AND g.grantee NOT IN (SELECT oid FROM owner_role)
), holder(oid, grantee) AS (
    SELECT oid, oid FROM granted
  UNION
    SELECT p.oid, p.root FROM membership p JOIN granted g ON g.oid = p.root
), {predefined_routes}, {role_makers}, {schema_strays}, {schema_routes},
{schema_differences}, searched AS (
  SELECT n.oid, n.nspname, n.nspowner, EXISTS (
      SELECT 1 FROM pg_catalog.aclexplode(n.nspacl) a
      WHERE a.grantee = 0 AND a.privilege_type = 'CREATE') AS every_role
  FROM pg_namespace n
  WHERE n.nspname = 'public' OR n.nspname IN (
    SELECT s.rolname FROM reach s WHERE s.rights AND s.rolcanlogin)
)
)SQL";

// One row per thing that would let a role past the members' policy.
constexpr const char* kSchemaProblems = R"SQL(
-- The schema's roles, the database and the members' own schemas as init leaves them.
SELECT r.problem FROM schema_routes r
UNION ALL
-- The schema's relations and columns as their making gives them.
SELECT d.problem FROM schema_differences d
UNION ALL
SELECT 'the schema is owned by ' || pg_catalog.pg_get_userbyid(n.nspowner) FROM pg_namespace n
  WHERE n.nspname = 'korvane_cloud' AND pg_catalog.pg_get_userbyid(n.nspowner) <> 'korvane_cloud_owner'
UNION ALL
SELECT 'the ' || pg_catalog.pg_describe_object('pg_class'::regclass, c.oid, 0) || ' is owned by '
    || pg_catalog.pg_get_userbyid(c.relowner)
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace
    AND pg_catalog.pg_get_userbyid(c.relowner) <> 'korvane_cloud_owner'
UNION ALL
SELECT 'the ' || pg_catalog.pg_describe_object('pg_proc'::regclass, f.oid, 0) || ' is owned by '
    || pg_catalog.pg_get_userbyid(f.proowner)
  FROM pg_proc f WHERE f.pronamespace = 'korvane_cloud'::regnamespace
    AND pg_catalog.pg_get_userbyid(f.proowner) <> 'korvane_cloud_owner'
UNION ALL
-- Everything in the schema and around it is the schema's own, as it makes it.
SELECT 'the ' || s.label || CASE WHEN s.changed THEN ' is not as the schema makes it'
    ELSE ' is not one the schema makes' END
  FROM schema_strays s
UNION ALL
SELECT 'row-level security is not forced on the table ' || c.relname
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r'
    AND NOT (c.relrowsecurity AND c.relforcerowsecurity)
UNION ALL
SELECT 'the table ' || c.relname || ' has no policy'
  FROM pg_class c WHERE c.relnamespace = 'korvane_cloud'::regnamespace AND c.relkind = 'r'
    AND NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid)
UNION ALL
-- The members' group holds what the provisioning gives it; every other role nothing.
SELECT CASE WHEN g.grantee = 0 THEN 'every role is granted '
    ELSE 'the role ' || pg_catalog.pg_get_userbyid(g.grantee) || ' is granted ' END
    || pg_catalog.string_agg(DISTINCT g.privilege
         || CASE WHEN g.grantable THEN ' (with grant option)' ELSE '' END, ', '
       ORDER BY g.privilege || CASE WHEN g.grantable THEN ' (with grant option)' ELSE '' END)
    || ' on ' || g.label
  FROM schema_grants g
  WHERE g.grantee <> g.owner AND g.grantee NOT IN (SELECT oid FROM owner_role)
    AND (g.grantee NOT IN (SELECT oid FROM user_role) OR g.grantable
      OR g.privilege NOT IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'USAGE', 'EXECUTE'))
  GROUP BY g.grantee, g.label
UNION ALL
SELECT 'the policy ' || p.policyname || ' on the table ' || p.tablename
    || ' is not one the schema makes: ' || p.permissive || ' FOR ' || p.cmd || ' TO '
    || pg_catalog.array_to_string(p.roles, ', ') || coalesce(' USING (' || p.qual || ')', '')
    || coalesce(' WITH CHECK (' || p.with_check || ')', '')
  FROM pg_policies p WHERE p.schemaname = 'korvane_cloud' AND NOT EXISTS (
    SELECT 1 FROM {schema_policies} WHERE made.table_name = p.tablename
      AND made.policy_name = p.policyname AND p.permissive = 'PERMISSIVE'
      AND made.command = p.cmd AND p.roles = ARRAY[made.role_name]::name[]
      AND made.using_expression IS NOT DISTINCT FROM p.qual
      AND made.check_expression IS NOT DISTINCT FROM p.with_check)
UNION ALL
SELECT 'the role ' || r.rolname || p.through || ' is a member of korvane_cloud_owner'
  FROM membership p JOIN owner_role o ON p.root = o.oid JOIN pg_roles r ON r.oid = p.oid
UNION ALL
-- A superuser among them is a standing risk (kStandingRisks).
SELECT 'the member ' || r.rolname || r.through || ' may bypass row-level security'
  FROM reach r WHERE r.rights AND r.rolbypassrls
UNION ALL
SELECT 'the role ' || m.rolname || ' is a member of ' || p.rolname || ', which '
    || CASE WHEN p.rolname = 'pg_read_all_data' THEN 'reads every table'
       WHEN p.rolname = 'pg_write_all_data' THEN 'writes every table'
       WHEN p.rolname = 'pg_execute_server_program' THEN 'runs programs as the server'
       ELSE 'reaches the server''s files, and the rows in them' END
    || coalesce((SELECT ', and ' || pg_catalog.string_agg(b.rolname::text, ', '
        ORDER BY b.rolname::text) || ' may bypass row-level security with its rights'
      FROM pg_roles b WHERE p.rolname IN ('pg_read_all_data', 'pg_write_all_data') AND b.rolbypassrls AND NOT b.rolsuper
        AND pg_catalog.pg_has_role(b.oid, m.oid, 'USAGE')), '')
  FROM predefined_route x JOIN pg_roles p ON p.oid = x.roleid JOIN pg_roles m ON m.oid = x.member
UNION ALL
SELECT 'the role ' || r.rolname || ' may create roles (CREATEROLE), which before PostgreSQL 16 '
    || 'lets it make itself a member of korvane_cloud_owner or of any member'
  FROM role_maker r
UNION ALL
SELECT 'the role ' || r.rolname || p.through || ' may act as the member ' || t.rolname
    || ' (a member of it, or one that may make itself one), and read its rows'
  FROM reach t JOIN membership p ON p.root = t.oid JOIN pg_roles r ON r.oid = p.oid
  WHERE t.rights AND t.rolcanlogin
UNION ALL
-- The group's members are vetted above, the group itself here.
SELECT 'the role ' || r.rolname
    || CASE WHEN r.rolsuper THEN ' is a superuser' ELSE ' may bypass row-level security' END
    || CASE WHEN h.grantee = r.oid THEN ' and is granted rights on the schema''s objects'
       ELSE ' and is a member of ' || pg_catalog.pg_get_userbyid(h.grantee)
         || ', which is granted rights on the schema''s objects' END
  FROM holder h JOIN pg_roles r ON r.oid = h.oid
  WHERE (h.grantee = h.oid OR h.grantee NOT IN (SELECT oid FROM user_role))
    AND (r.rolsuper OR (r.rolbypassrls AND pg_catalog.pg_has_role(r.oid, h.grantee, 'USAGE')))
UNION ALL
SELECT 'the member ' || r.rolname || r.through || ' may choose the number of a change it inserts'
  FROM reach r WHERE r.rights AND pg_catalog.has_column_privilege(
    r.oid, 'korvane_cloud.records'::regclass, 'change_seq', 'INSERT')
UNION ALL
-- Given to every role, it is said once, not of each.
SELECT 'every role may create objects in the schema ' || n.nspname
    || ', which other roles'' sessions search'
  FROM searched n WHERE n.every_role
UNION ALL
SELECT 'the role ' || w.rolname || ' may create objects in the schema ' || n.nspname
    || ', which other roles'' sessions search'
  FROM searched n CROSS JOIN pg_roles w
  WHERE NOT n.every_role AND NOT w.rolsuper AND w.rolname <> n.nspname
    AND pg_catalog.has_schema_privilege(w.oid, n.oid, 'CREATE')
    AND NOT pg_catalog.pg_has_role(w.oid, n.nspowner, 'MEMBER')
)SQL";

// What reaches every row whatever this schema holds, and that init does not take back: a
// superuser's power, and replication, which reads every change the server writes.
constexpr const char* kStandingRisks = R"SQL(
SELECT 'the role ' || r.rolname || CASE WHEN r.rolsuper
    THEN ' is a superuser: it reads and changes every row, and no init can take that from it'
    ELSE ' may replicate (REPLICATION): it reads every change the server writes, and init leaves '
      || 'the server''s replication as it is' END
  FROM pg_roles r WHERE r.rolsuper OR r.rolreplication
UNION ALL
-- Only a superuser makes one, and only its maker or a superuser takes it away.
SELECT 'the publication ' || p.pubname || ' publishes every table, the records included, to '
    || 'whoever subscribes to it with a role that may replicate'
  FROM pg_publication p WHERE p.puballtables
ORDER BY 1
)SQL";

// The roles that log in and may sync: the group's rights, and nothing past the policies.
constexpr const char* kSchemaMembers = R"SQL(
SELECT r.rolname || r.through FROM reach r
  WHERE r.rolcanlogin AND r.rights AND NOT r.rolbypassrls AND NOT r.owning ORDER BY r.rolname
)SQL";

// Members that log in without the group's rights in their sessions (NOINHERIT on the way).
constexpr const char* kUninheritingMembers = R"SQL(
SELECT r.rolname, r.through FROM reach r
  WHERE r.rolcanlogin AND NOT r.rolsuper AND NOT r.rights ORDER BY r.rolname
)SQL";

// Members whose sessions here start read-only: the most particular setting of the role and the
// database decides, as at connect.
constexpr const char* kReadOnlyMembers = R"SQL(
SELECT r.rolname || r.through FROM reach r
  WHERE r.rolcanlogin AND r.rights AND NOT r.rolbypassrls AND NOT r.owning
    AND pg_catalog.lower(coalesce((
      SELECT pg_catalog.split_part(c, '=', 2)
        FROM pg_db_role_setting s CROSS JOIN LATERAL pg_catalog.unnest(s.setconfig) c
        WHERE s.setrole IN (r.oid, 0) AND s.setdatabase IN (0, (SELECT d.oid FROM pg_database d
            WHERE d.datname = pg_catalog.current_database()))
          AND c LIKE 'default\_transaction\_read\_only=%'
        ORDER BY s.setrole = 0, s.setdatabase = 0 LIMIT 1), 'off')) IN ('on', 'true', 'yes', '1')
  ORDER BY r.rolname
)SQL";

// `role` and the roles through it (its members, directly or through groups), with what the
// grant's check needs of each.
constexpr const char* kGrantedReach = R"SQL(
WITH RECURSIVE below(oid) AS (
    SELECT r.oid FROM pg_roles r WHERE r.rolname = $1
  UNION
    SELECT am.member FROM pg_auth_members am JOIN below b ON am.roleid = b.oid
)
SELECT r.rolname, r.rolsuper, r.rolbypassrls,
  NOT r.rolsuper AND pg_catalog.pg_has_role(r.oid, o.oid, 'MEMBER'),
  NOT r.rolsuper AND pg_catalog.pg_has_role(r.oid, g.oid, 'USAGE'), r.rolcanlogin
FROM below b JOIN pg_roles r ON r.oid = b.oid
  CROSS JOIN pg_roles g CROSS JOIN pg_roles o
WHERE g.rolname = 'korvane_cloud_user' AND o.rolname = 'korvane_cloud_owner'
ORDER BY r.rolname <> $1, r.rolname
)SQL";

CloudResult<int> serverVersion(pg::PgConnection& connection) {
  auto version = connection.execute("SELECT pg_catalog.current_setting('server_version_num')");
  if (!version) return version.error();
  return static_cast<int>(version->int64(0, 0));
}

/// `sql`, a query of what kRoles gives, run.
CloudResult<pg::PgResult> queryRoles(pg::PgConnection& connection, const char* sql) {
  return connection.execute(withSchemaCatalog(std::string(kRoles) + sql));
}

/// The first column of every row of `sql` (a query of what kRoles gives).
CloudResult<std::vector<std::string>> firstColumn(pg::PgConnection& connection, const char* sql) {
  auto rows = queryRoles(connection, sql);
  if (!rows) return rows.error();
  std::vector<std::string> found;
  for (int i = 0; i < rows->rows(); ++i) found.push_back(rows->text(i, 0));
  return found;
}

CloudError refusedGrant(const std::string& role, const std::string& why) {
  return {
      CloudError::permissionFailure,
      "The role " + role + " " + why + ": the policies would not keep other users' rows from it"};
}

}  // namespace

CloudResult<GrantReport> grantUse(pg::PgConnection& connection, const std::string& role) {
  auto version = serverVersion(connection);
  if (!version) return version.error();
  pg::PgTransaction transaction(connection);
  if (auto error = transaction.begin()) return *error;
  // A membership granted again is news to the server, not to the administrator.
  if (auto quiet = connection.execute("SET LOCAL client_min_messages = warning"); !quiet) {
    return quiet.error();
  }
  auto found = connection.query(
      "SELECT r.rolsuper, r.rolbypassrls, pg_catalog.pg_has_role(r.oid, o.oid, 'MEMBER'), "
      "r.rolinherit, pg_catalog.pg_has_role(r.oid, g.oid, 'MEMBER'), r.rolcreaterole, "
      "EXISTS (SELECT 1 FROM pg_database d WHERE d.datname = pg_catalog.current_database() "
      "AND d.datdba = r.oid) FROM pg_roles r "
      "CROSS JOIN pg_roles o CROSS JOIN pg_roles g WHERE r.rolname = $1 "
      "AND o.rolname = 'korvane_cloud_owner' AND g.rolname = 'korvane_cloud_user'",
      {role});
  if (!found) return found.error();
  if (found->rows() == 0) {
    return CloudError{
        CloudError::unknownItem,
        "No role " + role + " (or no korvane_cloud_owner yet: run \"korvane-cloud-admin init\")"};
  }
  const char* why =
      found->boolean(0, 0)   ? "is a superuser"
      : found->boolean(0, 1) ? "may bypass row-level security"
      : found->boolean(0, 2) ? "is a member of korvane_cloud_owner"
      // Before version 16 it may grant itself any role but a superuser's.
      : found->boolean(0, 5) && version.value() < 160000
          ? "may create roles (CREATEROLE), which before PostgreSQL 16 lets it make "
            "itself a member of korvane_cloud_owner or of any member"
      // It could change every member's sessions, or drop the database.
      : found->boolean(0, 6)
          ? "owns the database, and may change every member's sessions in it or drop it "
            "with their rows (ALTER DATABASE ... OWNER TO another role first)"
          : nullptr;
  if (why) return refusedGrant(role, why);
  // Before version 16 a role inherits by its own flag, which a grant cannot change.
  if (version.value() < 160000 && !found->boolean(0, 3)) {
    return CloudError{CloudError::permissionFailure,
                      "The role " + role + " cannot sync: " +
                          noInheritanceAdvice(connection, role, version.value(),
                                              /*isMember=*/found->boolean(0, 4))};
  }
  // From version 16 on the membership itself carries the rights, whatever the role's flag, and
  // a member cannot SET ROLE to the group, whose rows every member could then reach; older
  // servers leave that to the app's check at connect.
  auto granted =
      connection.execute("GRANT korvane_cloud_user TO " + connection.quoteIdentifier(role) +
                         (version.value() >= 160000 ? " WITH INHERIT TRUE, SET FALSE" : ""));
  if (!granted) return granted.error();

  // What the grant did: the role and every role through it, as PostgreSQL applies the rights.
  auto reach = connection.query(kGrantedReach, {role});
  if (!reach) return reach.error();
  GrantReport report;
  for (int i = 0; i < reach->rows(); ++i) {
    const std::string name = reach->text(i, 0);
    const bool rights = reach->boolean(i, 4);
    const std::string who = name == role ? role : name + ", a member of " + role + ",";
    if (reach->boolean(i, 1)) return refusedGrant(who, "is a superuser");
    if (rights && reach->boolean(i, 2)) return refusedGrant(who, "may bypass row-level security");
    if (rights && reach->boolean(i, 3)) {
      return refusedGrant(who, "is a member of korvane_cloud_owner");
    }
    if (name == role) {
      if (!rights) {
        return CloudError{CloudError::permissionFailure,
                          "The role " + role +
                              " did not get the rights of korvane_cloud_user; "
                              "nothing was granted"};
      }
      report.canLogIn = reach->boolean(i, 5);
    } else if (rights && reach->boolean(i, 5)) {
      report.members.push_back(name);
    }
  }
  if (auto error = transaction.commit()) return *error;
  return report;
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
  auto problems = firstColumn(connection, kSchemaProblems);
  if (!problems) return problems.error();
  report.problems.insert(report.problems.end(), problems->begin(), problems->end());
  auto risks = firstColumn(connection, kStandingRisks);
  if (!risks) return risks.error();
  report.risks = std::move(risks.value());
  auto members = firstColumn(connection, kSchemaMembers);
  if (!members) return members.error();
  report.members = std::move(members.value());

  auto server = serverVersion(connection);
  if (!server) return server.error();
  auto uninheriting = queryRoles(connection, kUninheritingMembers);
  if (!uninheriting) return uninheriting.error();
  for (int i = 0; i < uninheriting->rows(); ++i) {
    const std::string role = uninheriting->text(i, 0);
    report.notes.push_back("the member " + role + uninheriting->text(i, 1) + " cannot sync: " +
                           noInheritanceAdvice(connection, role, server.value(),
                                               /*isMember=*/true));
  }
  auto readOnly = firstColumn(connection, kReadOnlyMembers);
  if (!readOnly) return readOnly.error();
  for (const auto& role : readOnly.value()) {
    report.notes.push_back("the sessions of the member " + role +
                           " are read-only (default_transaction_read_only): its installs take "
                           "trips in but cannot send theirs");
  }
  return report;
}

}  // namespace platform::cloud_schema
