#pragma once

// The administrator's side of the private cloud database (run by korvane-cloud-admin as the
// server's superuser): makes or upgrades the korvane_cloud schema. Who may use it, and whether it
// still keeps every role's rows to that role, is cloud_rights.hpp's.
//
// Invariants:
//   1. provision() may run again at any time: it makes what is missing, upgrades an older schema
//      (versions 1 to 3) and puts right what someone loosened (ownership, forced row-level
//      security, rights, policies), and leaves the rows alone (a change's number included, but
//      for one its owner's counter never vouched for).
//   2. Everything in the schema is owned by kOwnerRole, which cannot log in and has no members;
//      the app's roles reach the tables only as members of kUserRole, and the policies let them
//      see and change their own rows only. No other role holds a right on the schema's objects
//      and the schema has no other policy: provisioning takes back what it did not give (with
//      what was passed on from it) and drops what it did not make.
//   3. The schema and what depends on it hold what its description (cloud_schema_catalog.hpp)
//      holds and nothing else, as it describes it, to the last attribute (a table's persistence,
//      storage, replica identity, clustering and inheritance; a column's type, collation,
//      nullability and storage; the change sequence's parameters; a routine's attributes;
//      default privileges in the schema; the publications that take it): what a fresh init makes
//      is what a later init leaves. Anything else goes, what depends on another first and never
//      with CASCADE (which could take the schema's own with it), and what the schema's roles own
//      or are granted elsewhere in the database goes too. No table is rewritten while a stray
//      that would run then stands, and no row is written as the superuser while any stray or
//      difference does.
//   4. No role reaches the rows past the members' policy from outside the schema: provisioning
//      gives kOwnerRole and kUserRole back the attributes they are made with and takes back their
//      memberships of other roles, gives the database to the role running init when a member or
//      the owner's member owns it, removes a schema named after a member that another role owns,
//      takes back the memberships of kOwnerRole and of every role that syncs (a member of one
//      acts as it), of a predefined role that reaches the server's files or programs, or reads or
//      writes every table for a role that bypasses row-level security, and, before PostgreSQL 16,
//      CREATEROLE. A superuser's power it cannot take; cloud_rights names it as a standing risk.
//   5. No role but the owners may create objects in a schema the members' sessions search
//      (public, and one named after a member): what one plants there would run in theirs.
//   6. Each repair is a step of its own, done whole or not at all, and one that cannot be done
//      keeps none of the others from being done: each route of 4 and 5 taken back, each object
//      that is not the schema's, the schema with its rights and policies (one transaction), each
//      attribute of its relations and columns given back, each object that could not go before
//      tried again, then its rows (a newer schema is left as it is). A step whose object went with
//      another's is no step. The steps that failed are named.
//   7. No wait is without bound: a lock held elsewhere (a member's open transaction) ends the
//      step that waits for it within seconds, since every session that asks for the same table
//      after it waits behind it; any statement, another administrator's init included, within
//      minutes.

#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/pg_connection.hpp"

namespace platform::cloud_schema {

/// A repair provision() could not make: what it was, in words ("taking CREATE on the schema public
/// from mallory"), and why.
struct FailedStep {
  std::string what;
  CloudError error;
};

/// Makes or upgrades the schema and its two roles and repairs what lets a role past the policies;
/// the steps that could not be done (none: everything is right).
std::vector<FailedStep> provision(pg::PgConnection& connection);

/// The version of the schema in the connected database (with `compatible`, the oldest app's it
/// serves); none when there is no schema.
CloudResult<std::optional<int>> installedVersion(pg::PgConnection& connection,
                                                 bool compatible = false);

}  // namespace platform::cloud_schema
