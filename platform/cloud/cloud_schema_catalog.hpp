#pragma once

// The description of the korvane_cloud schema in the catalogue's terms: its objects as it makes
// them, the rights on them and the policies. The provisioning (cloud_provisioning.hpp) and the
// administrator's check (cloud_rights.hpp) read the same description, so check names exactly what
// provisioning takes back.

#include <string>
#include <string_view>

namespace platform::cloud_schema {

/// `sql` (program text) with each placeholder replaced by its SQL:
///   {schema_grants}    a common table expression, schema_grants(kind, object, label, owner,
///                      grantor, grantee, privilege, grantable): one row per privilege held on the
///                      schema, its tables, sequences, columns and routines, as the server applies
///                      them (an object that records none has its kind's defaults). `kind` and
///                      `object` are what GRANT and REVOKE take ("TABLE", "korvane_cloud.records"),
///                      `label` how a sentence names it ("the column fields of the table
///                      records"), `owner` the object's owner, whose own rights these are not, and
///                      grantee 0 is PUBLIC.
///   {schema_policies}  a row source, made(table_name, policy_name, command, role_name,
///                      using_expression, check_expression): the policies the schema has and no
///                      others, every one permissive and for one role, as pg_policies shows them
///                      (the server reads its printed expressions back as they are).
///   {schema_strays}    common table expressions ending in schema_strays(label, changed, remedy,
///                      depth): every object in the schema or depending on it (as DROP SCHEMA
///                      ... CASCADE finds them), and every column of its tables, that the
///                      schema's description does not hold, or (`changed`) not as it is; `label`
///                      as pg_describe_object() names it, `remedy` the program SQL that removes it
///                      (none: the schema's making puts it right), `depth` how far it is from the
///                      schema along what depends on what.
///   {schema_routines}  CREATE OR REPLACE of the schema's functions.
///   {schema_defaults}  a row source, made_default(table_name, column_name, expression): the
///                      column defaults, and {schema_constraints}, made_constraint(table_name,
///                      constraint_name, definition), the table constraints, as the server prints
///                      them.
///   {predefined_routes} a common table expression, predefined_route(roleid, member): the direct
///                      memberships of a predefined role that reach the rows past the members'
///                      policy, which check names and provisioning takes back.
///   {role_makers}      a common table expression, role_maker(oid, rolname): the roles whose
///                      CREATEROLE reaches the rows (before PostgreSQL 16), which check names and
///                      provisioning takes back.
std::string withSchemaCatalog(std::string_view sql);

}  // namespace platform::cloud_schema
