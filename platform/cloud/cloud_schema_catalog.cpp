#include "platform/cloud/cloud_schema_catalog.hpp"

namespace platform::cloud_schema {
namespace {

constexpr const char* kSchemaGrants = R"SQL(
schema_grants(kind, object, label, owner, grantor, grantee, privilege, grantable) AS (
    SELECT 'SCHEMA', 'korvane_cloud', 'the schema korvane_cloud', n.nspowner, a.grantor,
      a.grantee, a.privilege_type, a.is_grantable
    FROM pg_namespace n CROSS JOIN LATERAL pg_catalog.aclexplode(
      coalesce(n.nspacl, pg_catalog.acldefault('n'::"char", n.nspowner))) a
    WHERE n.nspname = 'korvane_cloud'
  UNION ALL
    SELECT CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END,
      'korvane_cloud.' || pg_catalog.quote_ident(c.relname),
      CASE WHEN c.relkind = 'S' THEN 'the sequence ' ELSE 'the table ' END || c.relname,
      c.relowner, a.grantor, a.grantee, a.privilege_type, a.is_grantable
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
      CROSS JOIN LATERAL pg_catalog.aclexplode(coalesce(c.relacl, pg_catalog.acldefault(
        (CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END)::"char", c.relowner))) a
    WHERE n.nspname = 'korvane_cloud' AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
  UNION ALL
    SELECT 'TABLE', 'korvane_cloud.' || pg_catalog.quote_ident(c.relname),
      'the column ' || t.attname || ' of the table ' || c.relname, c.relowner, a.grantor,
      a.grantee, a.privilege_type, a.is_grantable
    FROM pg_attribute t JOIN pg_class c ON c.oid = t.attrelid
      JOIN pg_namespace n ON n.oid = c.relnamespace
      CROSS JOIN LATERAL pg_catalog.aclexplode(t.attacl) a
    WHERE n.nspname = 'korvane_cloud' AND t.attnum > 0 AND NOT t.attisdropped
  UNION ALL
    SELECT 'ROUTINE', p.oid::pg_catalog.regprocedure::text,
      'the routine ' || p.oid::pg_catalog.regprocedure::text, p.proowner, a.grantor, a.grantee,
      a.privilege_type, a.is_grantable
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
      CROSS JOIN LATERAL pg_catalog.aclexplode(
        coalesce(p.proacl, pg_catalog.acldefault('f'::"char", p.proowner))) a
    WHERE n.nspname = 'korvane_cloud'
)
)SQL";

constexpr const char* kSchemaPolicies = R"SQL(
(VALUES
  ('records', 'own_rows', 'ALL', 'korvane_cloud_user', '(owner = CURRENT_USER)',
   '(owner = CURRENT_USER)'),
  ('owner_state', 'own_rows', 'ALL', 'korvane_cloud_user', '(owner = CURRENT_USER)',
   '(owner = CURRENT_USER)'),
  ('subscriptions', 'own_rows', 'ALL', 'korvane_cloud_user', '(owner = CURRENT_USER)',
   '(owner = CURRENT_USER)'),
  ('device_tokens', 'own_rows', 'ALL', 'korvane_cloud_user', '(owner = CURRENT_USER)',
   '(owner = CURRENT_USER)'),
  ('channels', 'own_rows', 'ALL', 'korvane_cloud_user', '(owner = CURRENT_USER)',
   '(owner = CURRENT_USER)'),
  -- The owner keeps each member's counter (count_changes() runs as the owner).
  ('owner_state', 'counted', 'ALL', 'korvane_cloud_owner', 'true', 'true'),
  ('schema_info', 'read_version', 'SELECT', 'korvane_cloud_user', 'true', NULL)
) AS made(table_name, policy_name, command, role_name, using_expression, check_expression)
)SQL";

void replace(std::string& text, std::string_view placeholder, std::string_view by) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + by.size())) {
    text.replace(at, placeholder.size(), by);
  }
}

}  // namespace

std::string withSchemaCatalog(std::string_view sql) {
  std::string text(sql);
  replace(text, "{schema_grants}", kSchemaGrants);
  replace(text, "{schema_policies}", kSchemaPolicies);
  return text;
}

}  // namespace platform::cloud_schema
