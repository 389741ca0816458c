/*
 * Describes in SQL how the korvane_cloud schema is made, and holds the queries that find where a
 * live database departs from it, along with statements that put such departures right.
 * withSchemaCatalog() is the way in: it copies the caller's SQL and swaps the placeholders it
 * knows for constants or for text built from kRoutines. Fragments name one another through the
 * same placeholders, so a fragment goes in before those it mentions. Columns, defaults,
 * constraints and routines are written down once, and serve both making and comparing. Nothing
 * here reaches a server or keeps state between calls.
 */
#include "platform/cloud/cloud_schema_catalog.hpp"

namespace platform::cloud_schema {
namespace {

// Lists the rights held on the schema, its relations, their columns and its routines, one row for
// each grantee and privilege. A null ACL means the built-in rights, not none, so acldefault()
// fills it in: without that, a new function would show no row although PUBLIC may execute it.
// Columns have no built-in rights, and aclexplode() gives no row for their null ACL. A column's
// `object` is its table, and only `label` names the column. Owner, grantor and grantee are role
// oids, with grantee 0 for PUBLIC.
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

// One row for each policy, with the expressions spelled as PostgreSQL prints them back, outer
// parentheses and capital CURRENT_USER included, so that they can be compared as text. Forced
// row-level security binds the tables' owner as well. count_changes() runs as that owner, so
// own_rows, which is for the group role, does not let it through, and it needs the policy
// `counted`. read_version has a NULL check because a SELECT policy takes no WITH CHECK expression.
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
  // Schema-qualified name with its argument types, of which these routines have none. It follows
  // CREATE OR REPLACE FUNCTION and is also matched against the identity that pg_identify_object()
  // gives, so types must be spelled as the server spells them. routineObjects() puts it between
  // single quotes, so it may hold none itself.
  const char* signature;
  // Must be the type as pg_get_function_result() prints it: "bool" would create the same function
  // as "boolean", but the comparison would then find it changed every time.
  const char* returns;
  // Compared with pg_language.lanname, so it is written in lower case as the catalogue has it.
  const char* language;
  // Adds SECURITY DEFINER to the head, under which current_user inside the body is the function's
  // owner and no longer the caller. A body that finds rows by current_user, as channel() and
  // announce_change() do, would then look for the owner's rows.
  bool securityDefiner;
  // Every character counts, the line break at the start and the blank at the end included, because
  // the text is compared with prosrc as a whole. It may not contain $body$, the tag that quotes it
  // in both uses.
  const char* body;  // as the server keeps it (prosrc)
};
// An insert takes its change_seq from the column default, an update from stamp_change().
// count_changes() then folds a statement's highest number into each owner's last_change, reading
// the transition table `changed` that the triggers in kSchemaObjects name. GREATEST keeps the
// counter from falling: with 12 stored, a late 9 leaves 12, and 15 makes it 15. channel() inserts
// a row only if the role has none, so asking again gives the same name; until a role has a row,
// announce_change() notifies nobody. With the fixed search path, the bodies must qualify what they
// use from korvane_cloud.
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
  // For stamp_change() this gives "RETURNS trigger LANGUAGE plpgsql SET search_path=pg_catalog,
  // pg_temp"; for count_changes() SECURITY DEFINER stands before SET. The same text serves as
  // clauses of CREATE FUNCTION and as the start of the definition that schema_strays builds from
  // pg_proc, so order, blanks and the bare equals sign must match that query exactly. A clause
  // added here has to be added there as well, or each routine would be reported as changed.
  return std::string("RETURNS ") + r.returns + " LANGUAGE " + r.language +
         (r.securityDefiner ? " SECURITY DEFINER" : "") + " SET search_path=pg_catalog, pg_temp";
}

/// CREATE OR REPLACE of every routine.
std::string routinesSql() {
  // The resulting script needs the tables to exist first: with PostgreSQL's default settings the
  // body of an SQL function is checked when it is created, and channel() names
  // korvane_cloud.channels. The PL/pgSQL bodies look their tables up only when they run.
  std::string sql;
  // None of the routines calls another, so their order in the array does not matter to the script.
  for (const Routine& r : kRoutines) {
    // OR REPLACE keeps the function's identity, so triggers that use it and rights granted on it
    // stay. It cannot change the return type, though: the server refuses that for an existing
    // function. Dollar quoting lets the bodies keep their single quotes, as in 'kc_', unescaped.
    sql += std::string("CREATE OR REPLACE FUNCTION ") + r.signature + " " + routineHead(r) +
           " AS $body$" + r.body + "$body$;\n";
  }
  return sql;
}

/// The routines as rows of schema_objects.
std::string routineObjects() {
  // Each row opens with UNION ALL, so this text can only follow a SELECT. It ends the list in
  // kSchemaObjects, just before the parenthesis that closes schema_objects, and needs the same
  // three columns as the rows above it: type, identity and definition.
  std::string rows;
  for (const Routine& r : kRoutines) {
    // stamp_change() becomes the type 'function', the identity 'korvane_cloud.stamp_change()' and
    // a definition of head, " AS " and body, which is how schema_strays puts together what it
    // finds. That query adds " (with attributes of its own)" when volatility, strictness, cost or
    // a similar attribute is not the default. A routine someone made IMMUTABLE therefore differs
    // from its row here even if its body is untouched.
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

// Definitions are spelled as pg_get_constraintdef() prints them. The keys of the members' tables
// begin with owner, so two members can each hold a record of the same zone and name without a
// clash. In schema_info the key on a boolean and the check that it is true together allow one row
// at most, and verify() refuses a schema that does not have exactly one. Nullability is not listed
// here: schema_differences reads it from the columns.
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

// The columns of the schema's tables in the order they are made, each with its type as
// format_type() prints it; every one is NOT NULL. A column holds nothing else of its own: no
// identity, expression, storage, statistics target, options, compression or collation but its
// type's.
constexpr const char* kSchemaColumns = R"SQL(
(VALUES
  ('schema_info', 1, 'singleton', 'boolean'),
  ('schema_info', 2, 'version', 'integer'),
  ('schema_info', 3, 'compatible_version', 'integer'),
  ('records', 1, 'owner', 'name'),
  ('records', 2, 'zone', 'text'),
  ('records', 3, 'record_name', 'text'),
  ('records', 4, 'record_type', 'text'),
  ('records', 5, 'fields', 'jsonb'),
  ('records', 6, 'created_at', 'timestamp with time zone'),
  ('records', 7, 'modified_at', 'timestamp with time zone'),
  ('records', 8, 'change_tag', 'text'),
  ('records', 9, 'modified_by', 'text'),
  ('records', 10, 'deleted', 'boolean'),
  ('records', 11, 'change_seq', 'bigint'),
  ('owner_state', 1, 'owner', 'name'),
  ('owner_state', 2, 'last_change', 'bigint'),
  ('subscriptions', 1, 'owner', 'name'),
  ('subscriptions', 2, 'subscription_id', 'text'),
  ('subscriptions', 3, 'record_type', 'text'),
  ('subscriptions', 4, 'options', 'integer'),
  ('subscriptions', 5, 'content_available', 'boolean'),
  ('device_tokens', 1, 'owner', 'name'),
  ('device_tokens', 2, 'device', 'text'),
  ('device_tokens', 3, 'token', 'bigint'),
  ('device_tokens', 4, 'updated_at', 'timestamp with time zone'),
  ('channels', 1, 'owner', 'name'),
  ('channels', 2, 'token', 'text')
) AS made_column(table_name, position, column_name, type)
)SQL";

// What the schema holds besides its rights and policies: each object as pg_identify_object()
// names it, with its definition as kSchemaStrays prints it (none: whatever it is).
constexpr const char* kSchemaObjects = R"SQL(
schema_objects(type, identity, definition) AS (
    SELECT 'schema', 'korvane_cloud', NULL
  UNION ALL SELECT DISTINCT 'table', 'korvane_cloud.' || table_name, NULL FROM {schema_columns}
  UNION ALL SELECT 'table column', 'korvane_cloud.' || table_name || '.' || column_name, NULL
    FROM {schema_columns}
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
schema_strays(label, changed, remedy, depth, runs) AS (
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
      -- What the schema's roles own elsewhere in the database runs as them, or holds what they
      -- may do there: a fresh schema has none of it.
      SELECT s.classid, s.objid, s.objsubid, 1 FROM pg_shdepend s JOIN pg_roles r
        ON s.refclassid = 'pg_authid'::regclass AND s.refobjid = r.oid
      WHERE s.deptype = 'o' AND r.rolname IN ('korvane_cloud_owner', 'korvane_cloud_user')
        AND s.dbid = (SELECT oid FROM pg_database WHERE datname = pg_catalog.current_database())
        AND NOT (s.classid = 'pg_namespace'::regclass AND s.objid IN (SELECT oid FROM home))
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
          || ' AS ' || p.prosrc || CASE WHEN p.provolatile <> 'v' OR p.proisstrict
            OR p.proleakproof OR p.procost <> 100 OR p.proparallel <> 'u' OR p.prorows <> 0
            OR p.prosupport <> 0 THEN ' (with attributes of its own)' ELSE '' END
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
  ), found AS (
    SELECT o.*, s.type IS NOT NULL AS changed
    FROM defined o LEFT JOIN schema_objects s ON s.type = o.type AND s.identity = o.identity
    WHERE s.type IS NULL OR s.definition IS DISTINCT FROM coalesce(o.definition, s.definition)
  )
  SELECT pg_catalog.pg_describe_object(o.classid, o.objid, o.objsubid), o.changed,
    -- What goes, for provisioning to make anew what the schema has of it; a routine of the
    -- schema's own is made anew in place, its triggers keeping it.
    CASE WHEN o.changed AND o.classid = 'pg_proc'::regclass THEN NULL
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
      -- Default privileges in the schema add to the built-in ones: each grant is taken back,
      -- and the entry goes once it holds none. A role's own entry for the whole database
      -- replaces the built-in ones, and goes once it is given them back.
      WHEN o.classid = 'pg_default_acl'::regclass THEN (SELECT pg_catalog.concat_ws('; ',
          (SELECT pg_catalog.string_agg(pg_catalog.format(
              'ALTER DEFAULT PRIVILEGES FOR ROLE %I%s REVOKE ALL ON %s FROM %s', r.rolname,
              x.scope, x.kind, CASE WHEN a.grantee = 0 THEN 'PUBLIC'
                ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee)) END), '; ')
            FROM pg_catalog.aclexplode(d.defaclacl) a),
          CASE WHEN n.oid IS NULL THEN pg_catalog.format(
            'ALTER DEFAULT PRIVILEGES FOR ROLE %I GRANT ALL ON %s TO %I', r.rolname, x.kind,
            r.rolname) END,
          CASE WHEN n.oid IS NULL AND d.defaclobjtype IN ('f', 'T') THEN pg_catalog.format(
            'ALTER DEFAULT PRIVILEGES FOR ROLE %I GRANT %s ON %s TO PUBLIC', r.rolname,
            CASE WHEN d.defaclobjtype = 'f' THEN 'EXECUTE' ELSE 'USAGE' END, x.kind) END)
        FROM pg_default_acl d JOIN pg_roles r ON r.oid = d.defaclrole
          LEFT JOIN pg_namespace n ON n.oid = d.defaclnamespace
          CROSS JOIN LATERAL (SELECT coalesce(' IN SCHEMA ' || pg_catalog.quote_ident(n.nspname),
              ''), CASE d.defaclobjtype WHEN 'r' THEN 'TABLES' WHEN 'S' THEN 'SEQUENCES'
              WHEN 'f' THEN 'FUNCTIONS' WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END) x(scope, kind)
        WHERE d.oid = o.objid)
      WHEN o.type = 'publication namespace' THEN (SELECT pg_catalog.format(
          'ALTER PUBLICATION %I DROP TABLES IN SCHEMA %I', x.object_args[1], x.object_names[1])
        FROM pg_catalog.pg_identify_object_as_address(o.classid, o.objid, o.objsubid) x)
      WHEN o.classid = 'pg_largeobject_metadata'::regclass THEN
        'SELECT pg_catalog.lo_unlink(' || o.objid || ')'
      ELSE 'DROP ' || pg_catalog.upper(o.type) || ' ' || o.identity END,
    o.depth,
    o.classid IN ('pg_trigger'::regclass, 'pg_rewrite'::regclass, 'pg_constraint'::regclass,
        'pg_attrdef'::regclass)
      OR (o.classid = 'pg_class'::regclass AND o.objsubid = 0 AND o.type = 'index')
  FROM found o
  -- What goes with a relation that goes whole (its columns, triggers, rules, constraints,
  -- indexes and defaults) is not a step of its own.
  WHERE NOT EXISTS (SELECT 1 FROM found p WHERE p.classid = 'pg_class'::regclass
      AND p.objsubid = 0 AND NOT p.changed AND p.type <> 'sequence'
      AND ((o.classid = p.classid AND o.objid = p.objid AND o.objsubid <> 0)
        OR EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = o.classid AND d.objid = o.objid
          AND d.objsubid = o.objsubid AND d.deptype = 'a' AND d.refclassid = p.classid
          AND d.refobjid = p.objid)))
)
)SQL";

// How the schema's own relations and columns differ from what its making gives them, each
// with what puts it back: a table kept unlogged (a crash of the server empties it), storage
// options, a tablespace, replica identity, clustering, inheritance; a column's type, collation,
// nullability, identity, expression, storage, statistics target, options or compression, or a
// column missing; the change sequence's parameters (one that cycles or stops hands out numbers
// installs have passed). `stage` orders the steps: what a column holds before its type, its type
// before its nullability.
constexpr const char* kSchemaDifferences = R"SQL(
schema_differences(problem, step, remedy, stage) AS (
  WITH own_relation AS (
    SELECT c.oid, c.relname, c.relkind, c.relpersistence, c.reloptions, c.reltablespace,
      c.relreplident, c.relispartition
    FROM pg_class c
    WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = 'korvane_cloud')
      AND (c.relname IN (SELECT table_name FROM {schema_columns})
        OR c.relname IN (SELECT constraint_name FROM {schema_constraints})
        OR c.relname IN ('change_sequence', 'records_changes'))
  ), relation_kind(oid, noun, statement) AS (
    SELECT r.oid, CASE r.relkind WHEN 'r' THEN 'table' WHEN 'S' THEN 'sequence' ELSE 'index' END,
      CASE r.relkind WHEN 'r' THEN 'TABLE' WHEN 'S' THEN 'SEQUENCE' ELSE 'INDEX' END
    FROM own_relation r
  )
    SELECT 'the ' || k.noun || ' ' || r.relname || ' is unlogged, so a crash of the server '
        || 'empties it', 'making the ' || k.noun || ' ' || r.relname || ' logged',
      pg_catalog.format('ALTER %s korvane_cloud.%I SET LOGGED', k.statement, r.relname), 2
    FROM own_relation r JOIN relation_kind k ON k.oid = r.oid
    WHERE r.relpersistence <> 'p' AND r.relkind IN ('r', 'S')
  UNION ALL
    SELECT 'the ' || k.noun || ' ' || r.relname || ' has the storage options '
        || pg_catalog.array_to_string(r.reloptions, ', '),
      'taking the storage options of the ' || k.noun || ' ' || r.relname,
      pg_catalog.format('ALTER %s korvane_cloud.%I RESET (%s)', k.statement, r.relname,
        (SELECT pg_catalog.string_agg(pg_catalog.quote_ident(pg_catalog.split_part(o, '=', 1)),
           ', ') FROM pg_catalog.unnest(r.reloptions) o)), 1
    FROM own_relation r JOIN relation_kind k ON k.oid = r.oid WHERE r.reloptions IS NOT NULL
  UNION ALL
    SELECT 'the ' || k.noun || ' ' || r.relname || ' lies in the tablespace ' || t.spcname,
      'moving the ' || k.noun || ' ' || r.relname || ' to the default tablespace',
      pg_catalog.format('ALTER %s korvane_cloud.%I SET TABLESPACE pg_default', k.statement,
        r.relname), 2
    FROM own_relation r JOIN relation_kind k ON k.oid = r.oid
      JOIN pg_tablespace t ON t.oid = r.reltablespace
  UNION ALL
    SELECT 'the table ' || r.relname || ' has a replica identity of its own',
      'giving the table ' || r.relname || ' its default replica identity',
      pg_catalog.format('ALTER TABLE korvane_cloud.%I REPLICA IDENTITY DEFAULT', r.relname), 1
    FROM own_relation r WHERE r.relkind = 'r' AND r.relreplident <> 'd'
  UNION ALL
    SELECT 'the table ' || t.relname || ' is clustered on the index ' || r.relname,
      'taking the clustering of the table ' || t.relname,
      pg_catalog.format('ALTER TABLE korvane_cloud.%I SET WITHOUT CLUSTER', t.relname), 1
    FROM own_relation r JOIN pg_index i ON i.indexrelid = r.oid AND i.indisclustered
      JOIN pg_class t ON t.oid = i.indrelid
  UNION ALL
    SELECT 'the table ' || r.relname || CASE WHEN r.relispartition THEN ' is a partition of '
        ELSE ' inherits from ' END || i.inhparent::regclass::text || ', which reads its rows '
        || 'past its policies', 'taking the table ' || r.relname || ' from '
        || i.inhparent::regclass::text,
      CASE WHEN r.relispartition THEN pg_catalog.format(
          'ALTER TABLE %s DETACH PARTITION korvane_cloud.%I', i.inhparent::regclass, r.relname)
        ELSE pg_catalog.format('ALTER TABLE korvane_cloud.%I NO INHERIT %s', r.relname,
          i.inhparent::regclass) END, 0
    FROM own_relation r JOIN pg_inherits i ON i.inhrelid = r.oid
  UNION ALL
    SELECT 'the table ' || made_column.table_name || ' has no column ' || made_column.column_name,
      'adding the column ' || made_column.column_name || ' to the table ' || made_column.table_name,
      pg_catalog.format('ALTER TABLE korvane_cloud.%I ADD COLUMN %I %s', made_column.table_name,
        made_column.column_name, made_column.type), 1
    FROM {schema_columns} JOIN own_relation r ON r.relname = made_column.table_name AND r.relkind = 'r'
    WHERE NOT EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = r.oid
      AND a.attname = made_column.column_name AND NOT a.attisdropped)
  UNION ALL
    SELECT 'the column ' || made_column.column_name || ' of the table ' || made_column.table_name || ' ' || d.what,
      d.step || ' the column ' || made_column.column_name || ' of the table ' || made_column.table_name,
      pg_catalog.format('ALTER TABLE korvane_cloud.%I ALTER COLUMN %I ', made_column.table_name,
        made_column.column_name) || d.remedy, d.stage
    FROM {schema_columns} JOIN own_relation r ON r.relname = made_column.table_name AND r.relkind = 'r'
      JOIN pg_attribute a ON a.attrelid = r.oid AND a.attname = made_column.column_name
        AND NOT a.attisdropped
      JOIN pg_type t ON t.oid = made_column.type::regtype
      CROSS JOIN LATERAL (VALUES
        (a.attidentity <> '', 'is an identity column', 'taking the identity of',
          'DROP IDENTITY', 0),
        (a.attgenerated <> '', 'is generated', 'taking the expression of', 'DROP EXPRESSION', 0),
        (pg_catalog.format_type(a.atttypid, a.atttypmod) <> made_column.type
            OR a.attcollation <> t.typcollation,
          'is of the type ' || pg_catalog.format_type(a.atttypid, a.atttypmod)
            || coalesce(' collated ' || (SELECT l.collname FROM pg_collation l
              WHERE l.oid = a.attcollation AND a.attcollation <> t.typcollation), '')
            || ', not ' || made_column.type, 'giving back the type of',
          pg_catalog.format('TYPE %s USING %I::%s', made_column.type, made_column.column_name, made_column.type), 3),
        (NOT a.attnotnull, 'may be null', 'making not null', 'SET NOT NULL', 4),
        (a.attstorage <> t.typstorage, 'is stored otherwise than its type',
          'giving back the storage of', 'SET STORAGE ' || CASE t.typstorage WHEN 'p' THEN 'PLAIN'
            WHEN 'e' THEN 'EXTERNAL' WHEN 'm' THEN 'MAIN' ELSE 'EXTENDED' END, 1),
        (a.attstattarget <> -1, 'has a statistics target of its own',
          'taking the statistics target of', 'SET STATISTICS -1', 1),
        (a.attoptions IS NOT NULL, 'has the options '
            || pg_catalog.array_to_string(a.attoptions, ', '), 'taking the options of',
          'RESET (' || (SELECT pg_catalog.string_agg(pg_catalog.quote_ident(
            pg_catalog.split_part(o, '=', 1)), ', ') FROM pg_catalog.unnest(a.attoptions) o)
            || ')', 1),
        (a.attcompression <> '', 'has a compression of its own', 'taking the compression of',
          'SET COMPRESSION DEFAULT', 1)) AS d(differs, what, step, remedy, stage)
    WHERE d.differs
  UNION ALL
    -- Numbers go on past every one given, so no install passes over a change; a sequence that
    -- went round, or was set back, gave some already: those rows are numbered anew.
    SELECT 'the sequence change_sequence is ' || pg_catalog.format('AS %s INCREMENT %s MINVALUE '
        || '%s MAXVALUE %s START %s CACHE %s', s.seqtypid::regtype, s.seqincrement, s.seqmin,
        s.seqmax, s.seqstart, s.seqcache) || CASE WHEN s.seqcycle THEN ' CYCLE' ELSE '' END
        || coalesce(' OWNED BY ' || (SELECT pg_catalog.pg_describe_object(d.refclassid,
          d.refobjid, d.refobjsubid) FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
          AND d.objid = s.seqrelid AND d.deptype = 'a' LIMIT 1), '')
        || ', not as the schema makes it, so it may give numbers installs have passed',
      'giving back the parameters of the sequence change_sequence and numbering the records anew',
      $sequence$DO $renumber$
DECLARE top bigint;
BEGIN
  SELECT pg_catalog.max(n) INTO top FROM (
      SELECT pg_catalog.max(change_seq) FROM korvane_cloud.records
    UNION ALL SELECT pg_catalog.max(last_change) FROM korvane_cloud.owner_state
    UNION ALL SELECT last_value FROM korvane_cloud.change_sequence) AS given(n);
  EXECUTE pg_catalog.format('ALTER SEQUENCE korvane_cloud.change_sequence AS bigint INCREMENT 1 '
    'MINVALUE 1 NO MAXVALUE START 1 RESTART %s CACHE 1 NO CYCLE OWNED BY NONE',
    GREATEST(coalesce(top, 0), 0) + 1);
  UPDATE korvane_cloud.records SET change_seq = 0;
END $renumber$ $sequence$, 5
    FROM pg_sequence s
    WHERE s.seqrelid = pg_catalog.to_regclass('korvane_cloud.change_sequence')
      AND (s.seqtypid <> 'bigint'::regtype OR s.seqincrement <> 1 OR s.seqmin <> 1
        OR s.seqmax <> 9223372036854775807 OR s.seqstart <> 1 OR s.seqcache <> 1 OR s.seqcycle
        OR EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
          AND d.objid = s.seqrelid AND d.deptype = 'a'))
)
)SQL";

// The ways to the rows that the schema's roles, the database and the members' own schemas open,
// each with what takes it back: an attribute either role was given (a fresh one can do nothing
// but be a member's group or the owner), either role made a member of another (its members would
// have that role's rights) or granted rights on anything outside the schema, the database owned by
// a member or the owner's member (who may change every session in it, or drop it with every
// member's rows), and a schema named after a member, which her sessions search first, owned by a
// role that is not she (who plants what runs there).
constexpr const char* kSchemaRoutes = R"SQL(
schema_routes(problem, step, remedy) AS (
    SELECT 'the role ' || r.rolname || ' ' || pg_catalog.array_to_string(ARRAY[
        CASE WHEN r.rolcanlogin THEN 'can log in' END,
        CASE WHEN r.rolsuper THEN 'is a superuser' END,
        CASE WHEN r.rolbypassrls THEN 'may bypass row-level security' END,
        CASE WHEN r.rolcreaterole THEN 'may create roles' END,
        CASE WHEN r.rolcreatedb THEN 'may create databases' END,
        CASE WHEN r.rolreplication THEN 'may replicate' END,
        CASE WHEN NOT r.rolinherit THEN 'does not inherit' END,
        CASE WHEN r.rolconnlimit <> -1 THEN 'has a connection limit' END], ', '),
      'giving the role ' || r.rolname || ' back the attributes it is made with',
      pg_catalog.format('ALTER ROLE %I NOSUPERUSER NOCREATEDB NOCREATEROLE INHERIT NOLOGIN '
        || 'NOREPLICATION NOBYPASSRLS CONNECTION LIMIT -1', r.rolname)
    FROM pg_roles r
    WHERE r.rolname IN ('korvane_cloud_owner', 'korvane_cloud_user') AND (r.rolcanlogin
      OR r.rolsuper OR r.rolbypassrls OR r.rolcreaterole OR r.rolcreatedb OR r.rolreplication
      OR NOT r.rolinherit OR r.rolconnlimit <> -1)
  UNION ALL
    SELECT 'the role ' || m.rolname || ' is a member of ' || g.rolname || ', and has its rights',
      'taking ' || g.rolname || ' from ' || m.rolname,
      pg_catalog.format('REVOKE %I FROM %I', g.rolname, m.rolname)
        || coalesce(' GRANTED BY ' || pg_catalog.quote_ident(b.rolname), '') || ' CASCADE'
    FROM pg_auth_members am JOIN pg_roles m ON m.oid = am.member
      JOIN pg_roles g ON g.oid = am.roleid LEFT JOIN pg_roles b ON b.oid = am.grantor
    WHERE m.rolname IN ('korvane_cloud_owner', 'korvane_cloud_user')
      AND g.rolname <> 'korvane_cloud_owner'
  UNION ALL
    SELECT DISTINCT 'the role ' || r.rolname || ' is granted rights on the '
        || pg_catalog.pg_describe_object(s.classid, s.objid, 0),
      'taking the rights of ' || r.rolname || ' on the '
        || pg_catalog.pg_describe_object(s.classid, s.objid, 0),
      pg_catalog.format('REVOKE ALL ON %s %s FROM %I CASCADE', CASE i.type
          WHEN 'sequence' THEN 'SEQUENCE' WHEN 'function' THEN 'FUNCTION'
          WHEN 'procedure' THEN 'PROCEDURE' WHEN 'schema' THEN 'SCHEMA' WHEN 'type' THEN 'TYPE'
          WHEN 'domain' THEN 'DOMAIN' WHEN 'language' THEN 'LANGUAGE'
          WHEN 'large object' THEN 'LARGE OBJECT' WHEN 'server' THEN 'FOREIGN SERVER'
          WHEN 'foreign-data wrapper' THEN 'FOREIGN DATA WRAPPER' ELSE 'TABLE' END,
        i.identity, r.rolname)
    FROM pg_shdepend s JOIN pg_roles r
        ON s.refclassid = 'pg_authid'::regclass AND s.refobjid = r.oid
      CROSS JOIN LATERAL pg_catalog.pg_identify_object(s.classid, s.objid, 0) i
    WHERE s.deptype = 'a' AND r.rolname IN ('korvane_cloud_owner', 'korvane_cloud_user')
      AND s.dbid = (SELECT oid FROM pg_database WHERE datname = pg_catalog.current_database())
      AND coalesce(i.schema, '') <> 'korvane_cloud'
      AND NOT (s.classid = 'pg_namespace'::regclass AND i.identity = 'korvane_cloud')
  UNION ALL
    SELECT 'the role ' || o.rolname || ' owns the database ' || d.datname || ' and '
        || CASE WHEN pg_catalog.pg_has_role(o.oid, g.oid, 'MEMBER') THEN 'may sync'
           ELSE 'is a member of korvane_cloud_owner' END
        || ': it may change every member''s sessions, or drop the database with every '
        || 'member''s rows',
      'giving the database ' || d.datname || ' to the role running init',
      pg_catalog.format('ALTER DATABASE %I OWNER TO CURRENT_USER', d.datname)
    FROM pg_database d JOIN pg_roles o ON o.oid = d.datdba
      CROSS JOIN pg_roles g CROSS JOIN pg_roles w
    WHERE d.datname = pg_catalog.current_database() AND NOT o.rolsuper
      AND g.rolname = 'korvane_cloud_user' AND w.rolname = 'korvane_cloud_owner'
      AND (pg_catalog.pg_has_role(o.oid, g.oid, 'MEMBER')
        OR pg_catalog.pg_has_role(o.oid, w.oid, 'MEMBER'))
  UNION ALL
    SELECT 'the schema ' || n.nspname || ', which the sessions of the member ' || m.rolname
        || ' search first, is owned by ' || o.rolname,
      'removing the schema ' || n.nspname,
      pg_catalog.format('DROP SCHEMA %I', n.nspname)
    FROM pg_namespace n JOIN pg_roles m ON m.rolname = n.nspname
      JOIN pg_roles o ON o.oid = n.nspowner CROSS JOIN pg_roles g
    WHERE g.rolname = 'korvane_cloud_user' AND m.rolcanlogin AND NOT m.rolsuper
      AND pg_catalog.pg_has_role(m.oid, g.oid, 'USAGE') AND NOT o.rolsuper
      AND NOT pg_catalog.pg_has_role(m.oid, o.oid, 'MEMBER')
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

// Swaps every occurrence of the placeholder in `text`, in place; text without one stays as it is.
// The placeholder must not be empty, because an empty one is found at every position and the loop
// would not end. `by` must not be a view into `text`, whose characters move while the loop runs.
void replace(std::string& text, std::string_view placeholder, std::string_view by) {
  // The search goes on behind the text just put in: a find at 10 with 500 characters inserted
  // continues at 510. A fragment that mentioned its own placeholder would therefore not be
  // expanded again without end. Other placeholders it brings along are left to later calls.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + by.size())) {
    // What follows moves by the difference of the two lengths, which is why the next position is
    // counted from the size of `by` and not from that of the placeholder.
    text.replace(at, placeholder.size(), by);
  }
}

}  // namespace

// Returns the caller's SQL with the catalogue's fragments in place. Three shapes exist, and the
// placeholder must stand where its shape fits: a named query for a WITH list, without the word
// WITH or a comma at its end; a VALUES list with its alias, for FROM; and, for {schema_routines},
// whole statements. A fragment used several times is pasted several times. Some fragments contain
// SQL comments that run to the end of the line, so the result must keep its line breaks.
std::string withSchemaCatalog(std::string_view sql) {
  // The replacements work on this one copy in turn, so each also searches what earlier ones
  // brought in. The first puts schema_objects before schema_strays, since a plain WITH query sees
  // only those listed ahead of it. schema_strays follows pg_depend outward from the schema, at
  // depth 1 for what lies directly in it and no further than 16, which also ends any cycle. A view
  // elsewhere that reads records is met through its rule at depth 2 and reported as the view.
  std::string text(sql);
  // Placeholders that hold placeholders first.
  replace(text, "{schema_strays}", std::string(kSchemaObjects) + "," + kSchemaStrays);
  // Must follow the line above, which brings this placeholder in. schema_strays joins on type and
  // identity: a function unknown here is reported with `changed` false and a DROP ROUTINE, while a
  // known one with another body has `changed` true and no remedy, as {schema_routines} replaces it
  // in place. For functions, triggers, constraints, defaults and indexes the query prints a
  // definition, so their rows in schema_objects need one too: NULL there would differ from any
  // text.
  replace(text, "{schema_routine_objects}", routineObjects());
  // The only fragment that changes the database when run as it stands; the others are parts of a
  // query, and the remedies they hold are text for someone to execute.
  replace(text, "{schema_routines}", routinesSql());
  // Grants, policies and routes mention no placeholder themselves, so their place in this sequence
  // is free.
  replace(text, "{schema_grants}", kSchemaGrants);
  // schema_strays leaves out the policies on the schema's own tables, so a departure there shows
  // only in a comparison with this list. A policy on a table elsewhere whose expression reads the
  // schema is still a stray, with DROP POLICY as its remedy.
  replace(text, "{schema_policies}", kSchemaPolicies);
  // Brings in {schema_columns} and {schema_constraints}, so it goes before both. A generated
  // column of the wrong type that may be null gives three rows: DROP EXPRESSION at stage 0, TYPE
  // at 3 and SET NOT NULL at 4. A missing column is added nullable, and its nullability is found
  // only when the query is run again. The sequence comes last, at 5: with 40, 45 and 42 as the
  // highest numbers it restarts at 46, then sets each change_seq to 0 and relies on the
  // records_stamp trigger to put a new number there.
  replace(text, "{schema_differences}", kSchemaDifferences);
  // In schema_routes a role with several odd attributes gives one row, because array_to_string()
  // skips the nulls of those that are in order, and one ALTER ROLE resets them all. Memberships
  // are revoked by grantor, since from PostgreSQL 16 on the same membership may have been granted
  // by several roles. A schema named after a member is dropped without CASCADE, so the server
  // refuses while anything is left in it.
  replace(text, "{schema_routes}", kSchemaRoutes);
  // Brought in by kSchemaObjects, so it follows the strays. The texts are what pg_get_expr()
  // prints, and that depends on the session: regclass shows the schema's name only when the search
  // path does not find the relation. With korvane_cloud in the path, the default of change_seq
  // would print without the prefix and be reported as changed.
  replace(text, "{schema_defaults}", kSchemaDefaults);
  // Used by schema_objects to compare definitions, and by schema_differences to pick out the
  // indexes of the primary keys, which bear the names of their constraints. That is how an index
  // moved to another tablespace or given storage options is noticed. The name of the check
  // constraint matches no relation there and adds nothing.
  replace(text, "{schema_constraints}", kSchemaConstraints);
  // Goes after both fragments that use it: twice in schema_objects and three times in
  // schema_differences. The tables are derived from these rows with SELECT DISTINCT, so a table
  // counts as the schema's own as soon as it has a column in the list. A table that is not in it
  // is reported as a stray, with a DROP TABLE for its remedy.
  replace(text, "{schema_columns}", kSchemaColumns);
  // The placeholder is plural but the query it defines is predefined_route, and that is the name
  // to select from. Suppose a role with BYPASSRLS inherits from a group that is a member of
  // pg_read_all_data: the row names the group, since that is the direct membership to take away. A
  // role with BYPASSRLS that is a direct member is found as well, because a role has its own
  // rights. Members that are superusers are left out.
  replace(text, "{predefined_routes}", kPredefinedRoutes);
  // Defines role_maker, in the singular. The version is tested inside the query, so the same SQL
  // runs on any server: at 150006 it lists the roles with CREATEROLE that are not superusers, at
  // 160001 it is empty. From version 16 on such a role may grant only roles it has the admin
  // option on.
  replace(text, "{role_makers}", kRoleMakers);
  // A placeholder that none of the calls above knows, such as a misspelt one, is still in the text
  // with its braces and is not reported here. A new fragment needs its own call, placed before the
  // calls for the placeholders it mentions.
  return text;
}

}  // namespace platform::cloud_schema
