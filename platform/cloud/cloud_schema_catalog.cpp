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

// The functions of the schema: each searches the system catalogue only, whoever calls it from
// whatever path, and none but count_changes() runs as its owner.
struct Routine {
  const char* signature;
  const char* returns;
  const char* language;
  bool securityDefiner;
  const char* body;  // as the server keeps it (prosrc)
};
constexpr Routine kRoutines[] = {
    {"korvane_cloud.channel()", "text", "sql", false, R"SQL(
  INSERT INTO korvane_cloud.channels DEFAULT VALUES ON CONFLICT (owner) DO NOTHING;
  SELECT 'kc_' || token FROM korvane_cloud.channels WHERE owner = current_user;
)SQL"},
    // Once per statement and without payload: the listener reads what changed through the
    // policies.
    {"korvane_cloud.announce_change()", "trigger", "plpgsql", false, R"SQL(
DECLARE target text;
BEGIN
  SELECT 'kc_' || token INTO target FROM korvane_cloud.channels WHERE owner = current_user;
  IF target IS NOT NULL THEN
    PERFORM pg_catalog.pg_notify(target, '');
  END IF;
  RETURN NULL;
END )SQL"},
    {"korvane_cloud.stamp_change()", "trigger", "plpgsql", false, R"SQL(
BEGIN
  NEW.change_seq := pg_catalog.nextval('korvane_cloud.change_sequence');
  RETURN NEW;
END )SQL"},
    {"korvane_cloud.count_changes()", "trigger", "plpgsql", true, R"SQL(
BEGIN
  INSERT INTO korvane_cloud.owner_state AS s (owner, last_change)
    SELECT c.owner, pg_catalog.max(c.change_seq) FROM changed c GROUP BY c.owner
    ON CONFLICT (owner) DO UPDATE SET last_change = GREATEST(s.last_change, EXCLUDED.last_change);
  RETURN NULL;
END )SQL"},
};

/// How a routine is made, before its body, as kSchemaStrays prints it.
std::string routineHead(const Routine& r) {
  return std::string("RETURNS ") + r.returns + " LANGUAGE " + r.language +
         (r.securityDefiner ? " SECURITY DEFINER" : "") + " SET search_path=pg_catalog, pg_temp";
}

/// CREATE OR REPLACE of every routine.
std::string routinesSql() {
  std::string sql;
  for (const Routine& r : kRoutines) {
    sql += std::string("CREATE OR REPLACE FUNCTION ") + r.signature + " " + routineHead(r) +
           " AS $body$" + r.body + "$body$;\n";
  }
  return sql;
}

/// The routines as rows of schema_objects.
std::string routineObjects() {
  std::string rows;
  for (const Routine& r : kRoutines) {
    rows += std::string("  UNION ALL SELECT 'function', '") + r.signature + "', $body$" +
            routineHead(r) + " AS " + r.body + "$body$\n";
  }
  return rows;
}

// The column defaults and constraints of the schema's tables, as the server prints them:
// provisioning makes them from these rows, and check compares what it finds with them.
constexpr const char* kSchemaDefaults = R"SQL(
(VALUES
  ('schema_info', 'singleton', 'true'),
  ('records', 'owner', 'CURRENT_USER'),
  ('records', 'deleted', 'false'),
  ('records', 'change_seq', 'nextval(''korvane_cloud.change_sequence''::regclass)'),
  ('owner_state', 'owner', 'CURRENT_USER'),
  ('owner_state', 'last_change', '0'),
  ('subscriptions', 'owner', 'CURRENT_USER'),
  ('device_tokens', 'owner', 'CURRENT_USER'),
  ('device_tokens', 'updated_at', 'now()'),
  ('channels', 'owner', 'CURRENT_USER'),
  ('channels', 'token', 'replace((gen_random_uuid())::text, ''-''::text, ''''::text)')
) AS made_default(table_name, column_name, expression)
)SQL";

constexpr const char* kSchemaConstraints = R"SQL(
(VALUES
  ('schema_info', 'schema_info_pkey', 'PRIMARY KEY (singleton)'),
  ('schema_info', 'schema_info_singleton_check', 'CHECK (singleton)'),
  ('records', 'records_pkey', 'PRIMARY KEY (owner, zone, record_name)'),
  ('owner_state', 'owner_state_pkey', 'PRIMARY KEY (owner)'),
  ('subscriptions', 'subscriptions_pkey', 'PRIMARY KEY (owner, subscription_id)'),
  ('device_tokens', 'device_tokens_pkey', 'PRIMARY KEY (owner, device)'),
  ('channels', 'channels_pkey', 'PRIMARY KEY (owner)')
) AS made_constraint(table_name, constraint_name, definition)
)SQL";

// What the schema holds besides its rights and policies: each object as pg_identify_object()
// names it, with its definition as kSchemaStrays prints it (none: whatever it is).
constexpr const char* kSchemaObjects = R"SQL(
schema_objects(type, identity, definition) AS (
    SELECT 'table', 'korvane_cloud.' || t.name, NULL FROM (VALUES ('schema_info'), ('records'),
      ('owner_state'), ('subscriptions'), ('device_tokens'), ('channels')) AS t(name)
  UNION ALL SELECT 'table column', 'korvane_cloud.' || t.name || '.' || c.name, NULL
    FROM (VALUES
      ('schema_info', ARRAY['singleton', 'version', 'compatible_version']),
      ('records', ARRAY['owner', 'zone', 'record_name', 'record_type', 'fields', 'created_at',
        'modified_at', 'change_tag', 'modified_by', 'deleted', 'change_seq']),
      ('owner_state', ARRAY['owner', 'last_change']),
      ('subscriptions', ARRAY['owner', 'subscription_id', 'record_type', 'options',
        'content_available']),
      ('device_tokens', ARRAY['owner', 'device', 'token', 'updated_at']),
      ('channels', ARRAY['owner', 'token'])) AS t(name, columns)
    CROSS JOIN LATERAL pg_catalog.unnest(t.columns) AS c(name)
  UNION ALL SELECT 'sequence', 'korvane_cloud.change_sequence', NULL
  UNION ALL SELECT 'index', 'korvane_cloud.records_changes',
    'CREATE INDEX records_changes ON korvane_cloud.records USING btree (owner, change_seq)'
  UNION ALL SELECT 'trigger', t.name || ' on korvane_cloud.records', 'O CREATE TRIGGER ' || t.name
      || ' ' || t.definition || ' ON korvane_cloud.records ' || t.scope
      || ' EXECUTE FUNCTION korvane_cloud.' || t.function || '()'
    FROM (VALUES
      ('records_announce', 'AFTER INSERT OR DELETE OR UPDATE', 'FOR EACH STATEMENT',
       'announce_change'),
      ('records_stamp', 'BEFORE UPDATE', 'FOR EACH ROW', 'stamp_change'),
      ('records_count_inserts', 'AFTER INSERT', 'REFERENCING NEW TABLE AS changed FOR EACH '
       'STATEMENT', 'count_changes'),
      ('records_count_updates', 'AFTER UPDATE', 'REFERENCING NEW TABLE AS changed FOR EACH '
       'STATEMENT', 'count_changes')) AS t(name, definition, scope, function)
  UNION ALL SELECT 'default value', 'for korvane_cloud.' || table_name || '.' || column_name,
      expression FROM {schema_defaults}
  UNION ALL SELECT 'table constraint', constraint_name || ' on korvane_cloud.' || table_name,
      definition FROM {schema_constraints}
{schema_routine_objects})
)SQL";

// Every object in the schema and around it (what depends on the schema or on anything in it, as
// DROP SCHEMA ... CASCADE finds it, and every column of its tables), each taken whole (a table's
// row type and the index of a constraint are parts of them, an extension's members of the
// extension), that schema_objects does not hold as it is. The policies of its tables are compared
// on their own ({schema_policies}).
constexpr const char* kSchemaStrays = R"SQL(
schema_strays(label, changed, remedy, depth) AS (
  WITH RECURSIVE home(oid) AS (
    SELECT oid FROM pg_namespace WHERE nspname = 'korvane_cloud'
  ), reached(classid, objid, objsubid, depth) AS (
      SELECT d.classid, d.objid, d.objsubid, 1 FROM pg_depend d JOIN home h
        ON d.refclassid = 'pg_namespace'::regclass AND d.refobjid = h.oid
    UNION
      SELECT 'pg_class'::regclass, a.attrelid, a.attnum, 1 FROM pg_attribute a
        JOIN pg_class c ON c.oid = a.attrelid JOIN home h ON c.relnamespace = h.oid
      WHERE c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped
    UNION
      SELECT d.classid, d.objid, d.objsubid, r.depth + 1 FROM pg_depend d JOIN reached r
        ON d.refclassid = r.classid AND d.refobjid = r.objid
          AND (r.objsubid = 0 OR d.refobjsubid = r.objsubid)
      WHERE r.depth < 16
  ), whole(classid, objid, objsubid, depth) AS (
      SELECT * FROM reached
    UNION
      SELECT d.refclassid, d.refobjid, 0, w.depth FROM whole w JOIN pg_depend d
        ON d.classid = w.classid AND d.objid = w.objid AND d.objsubid = w.objsubid
      WHERE d.deptype IN ('i', 'e')
  ), named AS (
    SELECT w.classid, w.objid, w.objsubid, pg_catalog.max(w.depth) AS depth,
      (pg_catalog.pg_identify_object(w.classid, w.objid, w.objsubid)).type,
      (pg_catalog.pg_identify_object(w.classid, w.objid, w.objsubid)).identity
    FROM whole w
    WHERE NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = w.classid
        AND d.objid = w.objid AND d.objsubid = w.objsubid AND d.deptype IN ('i', 'e'))
      AND NOT (w.classid = 'pg_class'::regclass AND w.objid IN (
        SELECT c.oid FROM pg_class c WHERE c.relnamespace = 'pg_toast'::regnamespace))
      AND NOT (w.classid = 'pg_policy'::regclass AND w.objid IN (
        SELECT p.oid FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid
          JOIN home h ON c.relnamespace = h.oid))
    GROUP BY w.classid, w.objid, w.objsubid
  ), defined AS (
    SELECT o.*, CASE
      WHEN o.classid = 'pg_proc'::regclass THEN (SELECT 'RETURNS '
          || pg_catalog.pg_get_function_result(p.oid) || ' LANGUAGE ' || l.lanname
          || CASE WHEN p.prosecdef THEN ' SECURITY DEFINER' ELSE '' END
          || coalesce(' SET ' || pg_catalog.array_to_string(p.proconfig, ' SET '), '')
          || ' AS ' || p.prosrc
        FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang WHERE p.oid = o.objid)
      WHEN o.classid = 'pg_trigger'::regclass THEN (SELECT t.tgenabled::text || ' '
          || pg_catalog.pg_get_triggerdef(t.oid) FROM pg_trigger t WHERE t.oid = o.objid)
      WHEN o.classid = 'pg_constraint'::regclass THEN pg_catalog.pg_get_constraintdef(o.objid)
      WHEN o.classid = 'pg_attrdef'::regclass THEN (SELECT pg_catalog.pg_get_expr(d.adbin,
          d.adrelid) FROM pg_attrdef d WHERE d.oid = o.objid)
      WHEN o.classid = 'pg_class'::regclass AND o.objsubid = 0 THEN (SELECT
          pg_catalog.pg_get_indexdef(i.indexrelid) FROM pg_index i WHERE i.indexrelid = o.objid)
      END AS definition
    FROM named o
  )
  SELECT pg_catalog.pg_describe_object(o.classid, o.objid, o.objsubid), s.type IS NOT NULL,
    -- What goes, for provisioning to make anew what the schema has of it; a routine of the
    -- schema's own is made anew in place, its triggers keeping it.
    CASE WHEN s.type IS NOT NULL AND o.classid = 'pg_proc'::regclass THEN NULL
      WHEN o.classid = 'pg_class'::regclass AND o.objsubid <> 0 THEN (SELECT pg_catalog.format(
        'ALTER TABLE %s DROP COLUMN %I', o.objid::regclass, a.attname) FROM pg_attribute a
        WHERE a.attrelid = o.objid AND a.attnum = o.objsubid)
      WHEN o.classid = 'pg_class'::regclass THEN (SELECT 'DROP ' || CASE c.relkind
          WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'i' THEN 'INDEX'
          WHEN 'I' THEN 'INDEX' WHEN 'S' THEN 'SEQUENCE' WHEN 'f' THEN 'FOREIGN TABLE'
          WHEN 'c' THEN 'TYPE' ELSE 'TABLE' END || ' ' || o.objid::regclass::text
        FROM pg_class c WHERE c.oid = o.objid)
      WHEN o.classid = 'pg_proc'::regclass THEN 'DROP ROUTINE ' || o.objid::regprocedure::text
      WHEN o.classid = 'pg_type'::regclass THEN (SELECT CASE WHEN t.typtype = 'd'
          THEN 'DROP DOMAIN ' ELSE 'DROP TYPE ' END || o.objid::regtype::text
        FROM pg_type t WHERE t.oid = o.objid)
      WHEN o.classid = 'pg_constraint'::regclass THEN (SELECT CASE WHEN c.conrelid <> 0
          THEN pg_catalog.format('ALTER TABLE %s DROP CONSTRAINT %I', c.conrelid::regclass,
            c.conname)
          ELSE pg_catalog.format('ALTER DOMAIN %s DROP CONSTRAINT %I', c.contypid::regtype,
            c.conname) END FROM pg_constraint c WHERE c.oid = o.objid)
      WHEN o.classid = 'pg_trigger'::regclass THEN (SELECT pg_catalog.format(
        'DROP TRIGGER %I ON %s', t.tgname, t.tgrelid::regclass) FROM pg_trigger t
        WHERE t.oid = o.objid)
      WHEN o.classid = 'pg_rewrite'::regclass THEN (SELECT pg_catalog.format(
        'DROP RULE %I ON %s', r.rulename, r.ev_class::regclass) FROM pg_rewrite r
        WHERE r.oid = o.objid)
      WHEN o.classid = 'pg_policy'::regclass THEN (SELECT pg_catalog.format(
        'DROP POLICY %I ON %s', p.polname, p.polrelid::regclass) FROM pg_policy p
        WHERE p.oid = o.objid)
      WHEN o.classid = 'pg_attrdef'::regclass THEN (SELECT pg_catalog.format(
        'ALTER TABLE %s ALTER COLUMN %I DROP DEFAULT', d.adrelid::regclass, a.attname)
        FROM pg_attrdef d JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum
        WHERE d.oid = o.objid)
      WHEN o.classid = 'pg_statistic_ext'::regclass THEN 'DROP STATISTICS ' || o.identity
      WHEN o.classid = 'pg_publication_rel'::regclass THEN (SELECT pg_catalog.format(
        'ALTER PUBLICATION %I DROP TABLE %s', p.pubname, r.prrelid::regclass)
        FROM pg_publication_rel r JOIN pg_publication p ON p.oid = r.prpubid WHERE r.oid = o.objid)
      ELSE 'DROP ' || pg_catalog.upper(o.type) || ' ' || o.identity END,
    o.depth
  FROM defined o LEFT JOIN schema_objects s ON s.type = o.type AND s.identity = o.identity
  WHERE s.type IS NULL OR s.definition IS DISTINCT FROM coalesce(o.definition, s.definition)
)
)SQL";

// The direct memberships of a predefined role that reach the rows past the policies: one that
// reads or writes every table, for a role that bypasses row-level security through it; one that
// reaches the server's files or programs, for anyone.
constexpr const char* kPredefinedRoutes = R"SQL(
predefined_route(roleid, member) AS (
  SELECT am.roleid, am.member FROM pg_auth_members am JOIN pg_roles p ON p.oid = am.roleid
    JOIN pg_roles m ON m.oid = am.member
  WHERE NOT m.rolsuper AND (p.rolname IN ('pg_read_server_files', 'pg_write_server_files',
      'pg_execute_server_program') OR (p.rolname IN ('pg_read_all_data', 'pg_write_all_data')
      AND EXISTS (SELECT 1 FROM pg_roles b WHERE b.rolbypassrls AND NOT b.rolsuper
        AND pg_catalog.pg_has_role(b.oid, m.oid, 'USAGE'))))
)
)SQL";

// Before version 16 a role that may create roles may grant itself any but a superuser's.
constexpr const char* kRoleMakers = R"SQL(
role_maker(oid, rolname) AS (
  SELECT oid, rolname FROM pg_roles WHERE rolcreaterole AND NOT rolsuper
    AND pg_catalog.current_setting('server_version_num')::int < 160000
)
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
  // Placeholders that hold placeholders first.
  replace(text, "{schema_strays}", std::string(kSchemaObjects) + "," + kSchemaStrays);
  replace(text, "{schema_routine_objects}", routineObjects());
  replace(text, "{schema_routines}", routinesSql());
  replace(text, "{schema_grants}", kSchemaGrants);
  replace(text, "{schema_policies}", kSchemaPolicies);
  replace(text, "{schema_defaults}", kSchemaDefaults);
  replace(text, "{schema_constraints}", kSchemaConstraints);
  replace(text, "{predefined_routes}", kPredefinedRoutes);
  replace(text, "{role_makers}", kRoleMakers);
  return text;
}

}  // namespace platform::cloud_schema
