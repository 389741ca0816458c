#pragma once

// The administrator's side of the private cloud database (run by korvane-cloud-admin as the
// server's superuser): makes or upgrades the korvane_cloud schema, lets roles use it, and checks
// that it still keeps every role's rows to that role.
//
// Invariants:
//   1. provision() is one transaction and may run again at any time: it makes what is missing,
//      upgrades an older schema (versions 1 to 3) and puts right what someone loosened
//      (ownership, forced row-level security, privileges, policies), and leaves the rows alone
//      (a change's number included, but for one its owner's counter never vouched for).
//   2. Everything in the schema is owned by kOwnerRole, which cannot log in; the app's roles
//      reach the tables only as members of kUserRole, and the policies let them see and change
//      their own rows only.
//   3. A role that could unguard or read past the policies (a superuser, BYPASSRLS, a member of
//      the owner role) is never granted kUserRole, and check() reports one that was.

#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/pg_connection.hpp"

namespace platform::cloud_schema {

/// Makes or upgrades the schema and its two roles; an error when it cannot (a newer schema, no
/// privilege), with nothing changed.
std::optional<CloudError> provision(pg::PgConnection& connection);

/// Lets `role` (an existing role) sync through the schema.
std::optional<CloudError> grantUse(pg::PgConnection& connection, const std::string& role);

struct SchemaReport {
  std::optional<int> version;         // none: no schema
  std::vector<std::string> members;   // the roles granted kUserRole, by name
  std::vector<std::string> problems;  // empty: sound
};

/// What an administrator should know about the schema in the connected database.
CloudResult<SchemaReport> inspect(pg::PgConnection& connection);

}  // namespace platform::cloud_schema
