#pragma once

// Who can reach the rows of the korvane_cloud schema, as the server's administrator sees it
// (korvane-cloud-admin grant and check, run as the server's superuser). Rights are taken as
// PostgreSQL applies them: a role has the rights of kUserRole when it is a member of it directly
// or through groups and inherits along the way; a member that does not inherit (NOINHERIT) has
// none of them in its own sessions.
//
// Invariants:
//   1. Every role with kUserRole's rights is vetted, not only the roles granted it: a superuser,
//      a role that bypasses row-level security or a member of kOwnerRole among them is a problem
//      check() names (with the group it comes through), and grantUse() refuses to open the way to
//      one.
//   2. Only the members' policy lets a role at the rows: inspect() names every other way in, each
//      by the role, policy or object it comes through (a right on the schema's objects held by any
//      role but kOwnerRole and kUserRole, or by kUserRole beyond what provisioning gives it; a
//      superuser or a role that bypasses row-level security among those holding one, directly or
//      through groups; a policy provisioning does not make; any object in or around the schema
//      that its description does not hold as it is, or any attribute of the schema's own objects
//      that differs from a fresh schema's; anything the schema's roles own or are granted outside
//      it, and any attribute or membership of theirs; the database owned by a member; a member's
//      own schema owned by another role; any member of kOwnerRole or of a role that syncs; a
//      membership of a predefined role that reaches the server's files or programs, or reads or
//      writes every table for a role that bypasses row-level security; CREATEROLE before PostgreSQL
//      16), which is a problem when provisioning takes it back, and a standing risk (a superuser, a
//      role that replicates, a publication of every table) when nothing in the database can.
//      grantUse() refuses what inspect() would call a problem of the role.
//   3. grantUse() is one transaction that checks its result: the role it grants gets the rights
//      in its own sessions, or nothing is granted and it says why.
//   4. What the app tells a role it refuses and what these tools tell the administrator come from
//      the same words (cloud_schema::noInheritanceAdvice).

#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/pg_connection.hpp"

namespace platform::cloud_schema {

struct GrantReport {
  bool canLogIn = false;             // the role syncs itself
  std::vector<std::string> members;  // the roles that log in and sync through it, by name
};

/// Lets `role` (an existing role) sync through the schema, and the roles that have its rights.
CloudResult<GrantReport> grantUse(pg::PgConnection& connection, const std::string& role);

struct SchemaReport {
  std::optional<int> version;         // none: no schema
  std::vector<std::string> members;   // the roles that log in and may sync, by name, with the
                                      // group they come through ("erin (through team)")
  std::vector<std::string> problems;  // empty: sound
  std::vector<std::string> risks;     // what reaches the rows and no init takes back (superusers)
  std::vector<std::string> notes;     // what keeps a member from syncing whole, though sound
};

/// What an administrator should know about the schema in the connected database.
CloudResult<SchemaReport> inspect(pg::PgConnection& connection);

}  // namespace platform::cloud_schema
