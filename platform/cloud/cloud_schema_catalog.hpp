#pragma once

// What the korvane_cloud schema holds beyond its tables, in the catalogue's terms: the rights on
// its objects and the policies it makes. The provisioning (cloud_provisioning.hpp) and the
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
std::string withSchemaCatalog(std::string_view sql);

}  // namespace platform::cloud_schema
