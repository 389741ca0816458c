#pragma once

// The private cloud database's schema as the app finds it: provisioned by the server's
// administrator (korvane-cloud-admin, see cloud_provisioning.hpp), never made or changed by the
// app, which only checks at connect that it may safely use it.
//
// Versions (the row in korvane_cloud.schema_info says which one a database has):
//   1 (2025-06) made by the app itself on first use, owned by the first role that connected.
//   2 (2026-12) owned by a role that cannot log in; row-level security forced on every table and
//     open to members of the group role only; change notices without payload on a channel per
//     role whose name is a secret of that role.
//   3 (2026-12) change sequences assigned by the server (a sequence and triggers no member can
//     bypass), and each owner's counter kept by the schema's owner.
//   4 (2026-12) a new row numbered by its column's default, which no member may insert, instead
//     of a trigger on every row; the app's statements are those of version 3.
//
// Invariants:
//   1. The app syncs only as a role that neither owns the schema nor bypasses row-level security
//      (no superuser, no BYPASSRLS): such a role would see or could unguard other users' rows.
//      It syncs as the role that logged in, never as another one it set (the group role's rows
//      every member could reach).
//   2. A schema older than kCompatibleVersion is refused with the command that upgrades it; one
//      written by a newer version (compatible_version above kVersion) is refused and left alone.

#include <optional>
#include <string>

#include "platform/cloud/pg_connection.hpp"

namespace platform::cloud_schema {

inline constexpr int kVersion = 4;
/// The oldest schema this app syncs through, and the oldest app a schema of kVersion serves.
inline constexpr int kCompatibleVersion = 3;
inline constexpr const char* kSchema = "korvane_cloud";
/// Owns the schema and its tables; cannot log in.
inline constexpr const char* kOwnerRole = "korvane_cloud_owner";
/// The group whose members (the app's roles) may use their own rows.
inline constexpr const char* kUserRole = "korvane_cloud_user";

/// Answers one row: the channel the connected role's change notices go to (made on first ask).
/// One the role has is read without a write, so a session that may only read still listens.
inline constexpr const char* kChannelQuery =
    "SELECT coalesce((SELECT 'kc_' || token FROM korvane_cloud.channels WHERE owner = "
    "current_user), korvane_cloud.channel())";

/// Why `role`, which does not inherit the rights of its roles (NOINHERIT), cannot sync (as a
/// member of kUserRole, when `isMember`; else once it is one), and what the server's
/// administrator does about it on a server of `serverVersionNumber` (server_version_num): from
/// version 16 on a grant gives the rights to the membership itself; before, the role must
/// inherit. The app and korvane-cloud-admin say the same.
std::string noInheritanceAdvice(pg::PgConnection& connection, const std::string& role,
                                int serverVersionNumber, bool isMember);

/// Checks that the connected role may sync here; an error saying why not (and what an
/// administrator does about it) when it may not: schemaUnavailable for a missing, older, newer
/// or unguarded schema, permissionFailure for a role that owns it, bypasses row-level security
/// or was not granted it.
std::optional<CloudError> verify(pg::PgConnection& connection);

}  // namespace platform::cloud_schema
