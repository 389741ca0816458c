/*
 * Decides whether the connected role may sync through the korvane_cloud schema, and words the
 * refusal when it may not. verify() reads its facts about role and schema with one catalogue
 * query, then tests them in a fixed order in which later tests rely on earlier ones having passed.
 * The first failed test returns its error, and an empty result means that none failed. The
 * schema's own version row is read only once the role is known to have the group's rights.
 */
#include "platform/cloud/cloud_schema.hpp"

#include <algorithm>
#include <string>

namespace platform::cloud_schema {
namespace {

// What the connected role is and may do here, read from the catalogue in one round trip.
constexpr const char* kRoleAndSchema = R"SQL(
SELECT r.rolsuper, r.rolbypassrls, n.oid IS NOT NULL,
  coalesce(pg_catalog.pg_has_role(current_user, n.nspowner, 'MEMBER') OR EXISTS (
    SELECT 1 FROM pg_class c WHERE c.relnamespace = n.oid AND c.relkind = 'r'
      AND pg_catalog.pg_has_role(current_user, c.relowner, 'MEMBER')), false),
  (SELECT pg_catalog.pg_has_role(current_user, g.oid, 'USAGE') FROM pg_roles g
    WHERE g.rolname = 'korvane_cloud_user'),
  coalesce((SELECT pg_catalog.string_agg(c.relname, ', ' ORDER BY c.relname) FROM pg_class c
    WHERE c.relnamespace = n.oid AND c.relkind = 'r'
      AND NOT (c.relrowsecurity AND c.relforcerowsecurity)), ''),
  current_user, session_user,
  coalesce((SELECT pg_catalog.pg_has_role(current_user, g.oid, 'MEMBER') FROM pg_roles g
    WHERE g.rolname = 'korvane_cloud_user'), false),
  pg_catalog.current_setting('server_version_num')
FROM pg_roles r LEFT JOIN pg_namespace n ON n.nspname = 'korvane_cloud'
WHERE r.rolname = current_user
)SQL";

// `why` completes the words "it ...", so callers pass a verb phrase: "is a superuser" gives "it is
// a superuser, so it would not keep ...".
CloudError refusedRole(const std::string& role, const std::string& why) {
  return {CloudError::permissionFailure,
          "Cloud sync refuses the role " + role + ": it " + why +
              ", so it would not keep other users' trips apart; connect as a role granted "
              "korvane_cloud_user (\"korvane-cloud-admin grant ROLE\")"};
}

/// `task`: what "korvane-cloud-admin init" does about it ("provisions", "upgrades", "repairs").
CloudError unusableSchema(const std::string& what, const std::string& task) {
  // `what` is a full clause without closing punctuation, since a semicolon and the administrator's
  // command follow it.
  return {CloudError::schemaUnavailable,
          what + "; the server's administrator " + task + " it with \"korvane-cloud-admin init\""};
}

}  // namespace

// Returns a clause that starts in lower case, for the caller to put its own opening before. The
// connection is used only to quote the role name.
std::string noInheritanceAdvice(pg::PgConnection& connection, const std::string& role,
                                int serverVersionNumber, bool isMember) {
  const std::string why =
      (isMember ? "it is a member of " + std::string(kUserRole) +
                      " but does not inherit the rights of its roles (NOINHERIT), so its "
                      "sessions have none of them"
                : "it does not inherit the rights of its roles (NOINHERIT), so as a member of " +
                      std::string(kUserRole) + " its sessions would have none of them") +
      "; the server's administrator ";
  // The number is major version times 10000 plus minor: 160002 takes this branch, 150006 the ALTER
  // ROLE one.
  if (serverVersionNumber >= 160000) {
    return why + "grants them to it with \"korvane-cloud-admin grant " + role + "\"";
  }
  // Quoted only where SQL needs it, so the command reads as one would type it.
  const bool plain = !role.empty() && std::all_of(role.begin(), role.end(), [](char c) {
    // Capitals do not count as plain, because PostgreSQL folds unquoted names to lower case: App
    // would name the role app.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  }) && !(role[0] >= '0' && role[0] <= '9');
  return why + "lets it inherit them with \"ALTER ROLE " +
         (plain ? role : connection.quoteIdentifier(role)) +
         " INHERIT\" (before PostgreSQL 16 a grant cannot)";
}

std::optional<CloudError> verify(pg::PgConnection& connection) {
  auto facts = connection.execute(kRoleAndSchema);
  if (!facts) return facts.error();
  // The query left-joins the schema, so a missing schema still gives one row; no row means that
  // the role itself was not found.
  if (facts->rows() != 1) return CloudError{CloudError::serverRejected, "No such role"};
  const std::string role = facts->text(0, 6);
  // A member acting as another role (SET ROLE, or "-c role=" in the connection's options) would
  // write rows that role owns; as the group role, rows every member may reach.
  if (const std::string loggedIn = facts->text(0, 7); role != loggedIn) {
    return refusedRole(loggedIn, "acts as the role " + role + " instead of itself");
  }
  // Tested by name because a role counts as a member of itself, so the group role would pass the
  // membership test below.
  if (role == kUserRole || role == kOwnerRole) {
    return refusedRole(role, "is the group role the schema's users share");
  }
  // Comes before the ownership and membership tests, since pg_has_role() answers true to a
  // superuser for every role.
  if (facts->boolean(0, 0)) return refusedRole(role, "is a superuser");
  if (facts->boolean(0, 1)) return refusedRole(role, "may bypass row-level security (BYPASSRLS)");
  if (!facts->boolean(0, 2)) {
    return unusableSchema("The cloud database has no korvane_cloud schema", "provisions");
  }
  // Ownership is tested as MEMBER, so a role that could only reach the owner's rights through SET
  // ROLE is refused too.
  if (facts->boolean(0, 3)) return refusedRole(role, "owns the korvane_cloud schema or its tables");
  // Must come before column 4 is read as a boolean: its subquery gives null when the group role
  // does not exist.
  if (facts->isNull(0, 4)) {  // no group role: a schema the app made itself, before version 2
    return unusableSchema("The korvane_cloud schema was made by an app before version " +
                              std::to_string(kCompatibleVersion) + " and never provisioned",
                          "upgrades");
  }
  // MEMBER without USAGE: the role is in the group but does not inherit its rights, so granting
  // membership again is not always the answer.
  if (!facts->boolean(0, 4) && facts->boolean(0, 8)) {
    return CloudError{
        CloudError::permissionFailure,
        "The role " + role + " may not use the korvane_cloud schema: " +
            noInheritanceAdvice(connection, role, static_cast<int>(facts->int64(0, 9)),
                                /*isMember=*/true)};
  }
  if (!facts->boolean(0, 4)) {
    return CloudError{CloudError::permissionFailure,
                      "The role " + role +
                          " may not use the korvane_cloud schema; the server's administrator "
                          "grants it with \"korvane-cloud-admin grant " +
                          role + "\""};
  }
  // Asked only now, so that a role without rights gets the advice above instead of the server's
  // bare refusal.
  auto info =
      connection.execute("SELECT version, compatible_version FROM korvane_cloud.schema_info");
  if (!info) return info.error();
  if (info->rows() != 1)
    return unusableSchema("The korvane_cloud schema has no version", "repairs");
  const auto version = info->int64(0, 0);
  // compatible_version decides, not version: a schema of version 6 that still serves version 4
  // passes, while one that serves only 5 and up is refused.
  if (info->int64(0, 1) > kVersion) {
    return CloudError{CloudError::schemaUnavailable,
                      "The korvane_cloud schema is version " + std::to_string(version) +
                          ", written by a newer version of the app; update the app"};
  }
  if (version < kCompatibleVersion) {
    return unusableSchema("The korvane_cloud schema is version " + std::to_string(version) +
                              ", older than the version " + std::to_string(kCompatibleVersion) +
                              " this app needs",
                          "upgrades");
  }
  // Column 5 lists the tables whose row security is off or not forced, such as "channels,
  // records". It is tested last, so an outdated schema is reported as one to upgrade, not to
  // repair.
  if (const std::string unguarded = facts->text(0, 5); !unguarded.empty()) {
    return unusableSchema(
        "Row-level security is not forced on the korvane_cloud tables " + unguarded, "repairs");
  }
  return std::nullopt;
}

}  // namespace platform::cloud_schema
