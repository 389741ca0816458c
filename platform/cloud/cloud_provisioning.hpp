#pragma once

// The administrator's side of the private cloud database (run by korvane-cloud-admin as the
// server's superuser): makes or upgrades the korvane_cloud schema. Who may use it, and whether it
// still keeps every role's rows to that role, is cloud_rights.hpp's.
//
// Invariants:
//   1. provision() is one transaction and may run again at any time: it makes what is missing,
//      upgrades an older schema (versions 1 to 3) and puts right what someone loosened
//      (ownership, forced row-level security, privileges, policies), and leaves the rows alone
//      (a change's number included, but for one its owner's counter never vouched for).
//   2. Everything in the schema is owned by kOwnerRole, which cannot log in; the app's roles
//      reach the tables only as members of kUserRole, and the policies let them see and change
//      their own rows only.
//   3. No role but the owners may create objects in a schema the members' sessions search
//      (public, and one named after a member): what one plants there would run in theirs.

#include <optional>

#include "platform/cloud/pg_connection.hpp"

namespace platform::cloud_schema {

/// Makes or upgrades the schema and its two roles; an error when it cannot (a newer schema, no
/// privilege), with nothing changed.
std::optional<CloudError> provision(pg::PgConnection& connection);

/// The version of the schema in the connected database (with `compatible`, the oldest app's it
/// serves); none when there is no schema.
CloudResult<std::optional<int>> installedVersion(pg::PgConnection& connection,
                                                 bool compatible = false);

}  // namespace platform::cloud_schema
