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
///                      depth, runs): every object in the schema or depending on it (as DROP
///                      SCHEMA ... CASCADE finds them), every column of its tables, and every
///                      object the schema's roles own elsewhere in the database, that the
///                      schema's description does not hold, or (`changed`) not as it is; `label`
///                      as pg_describe_object() names it, `remedy` the program SQL that removes it
///                      (none: the schema's making puts it right), `depth` how far it is from the
///                      schema along what depends on what, `runs` whether it runs when rows are
///                      written or a table rewritten (a trigger, rule, constraint, default or
///                      index). What goes with a relation that goes whole is not listed.
///   {schema_differences} a common table expression, schema_differences(problem, step, remedy,
///                      stage): each attribute of the schema's own relations and columns, and of
///                      its change sequence, that differs from what the schema's making gives it;
///                      `problem` as check says it, `step` what init does about it, `remedy` its
///                      program SQL, `stage` the order of the steps (5: it writes rows).
///   {schema_routes}    a common table expression, schema_routes(problem, step, remedy): what the
///                      schema's two roles, the database's owner and the members' own schemas
///                      open to the rows (an attribute or membership of either role, a right of
///                      either outside the schema, the database owned by a member, a member's
///                      schema owned by another role), as check says it and init takes it back.
///   {schema_columns}   a row source, made_column(table_name, position, column_name, type): the
///                      columns of the schema's tables, every one NOT NULL.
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
