#include "platform/cloud/cloud_schema.hpp"

namespace platform::cloud_schema {
namespace {

// Version 1, frozen: a later version adds an upgrade step below and never edits this text.
constexpr const char* kVersion1 = R"SQL(
CREATE SCHEMA IF NOT EXISTS korvane_cloud;
GRANT USAGE ON SCHEMA korvane_cloud TO PUBLIC;

CREATE TABLE korvane_cloud.schema_info (
  singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
  version integer NOT NULL,
  compatible_version integer NOT NULL);
GRANT SELECT ON korvane_cloud.schema_info TO PUBLIC;

CREATE TABLE korvane_cloud.records (
  owner name NOT NULL DEFAULT current_user,
  zone text NOT NULL,
  record_name text NOT NULL,
  record_type text NOT NULL,
  fields jsonb NOT NULL,
  created_at timestamptz NOT NULL,
  modified_at timestamptz NOT NULL,
  change_tag text NOT NULL,
  modified_by text NOT NULL,
  deleted boolean NOT NULL DEFAULT false,
  change_seq bigint NOT NULL,
  PRIMARY KEY (owner, zone, record_name));
CREATE INDEX records_changes ON korvane_cloud.records (owner, change_seq);

CREATE TABLE korvane_cloud.owner_state (
  owner name PRIMARY KEY DEFAULT current_user,
  last_change bigint NOT NULL DEFAULT 0);

CREATE TABLE korvane_cloud.subscriptions (
  owner name NOT NULL DEFAULT current_user,
  subscription_id text NOT NULL,
  record_type text NOT NULL,
  options integer NOT NULL,
  content_available boolean NOT NULL,
  PRIMARY KEY (owner, subscription_id));

CREATE TABLE korvane_cloud.device_tokens (
  owner name NOT NULL DEFAULT current_user,
  device text NOT NULL,
  token bigint NOT NULL,
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (owner, device));

DO $$
DECLARE t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['records', 'owner_state', 'subscriptions', 'device_tokens'] LOOP
    EXECUTE format('ALTER TABLE korvane_cloud.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE korvane_cloud.%I FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY own_rows ON korvane_cloud.%I USING (owner = current_user) '
                   'WITH CHECK (owner = current_user)', t);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON korvane_cloud.%I TO PUBLIC', t);
  END LOOP;
END $$;

CREATE FUNCTION korvane_cloud.channel() RETURNS text LANGUAGE sql STABLE
  AS $$ SELECT 'korvane_cloud_' || md5(current_user::text) $$;

CREATE FUNCTION korvane_cloud.notify_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE kind text;
BEGIN
  IF TG_OP = 'INSERT' THEN
    kind := CASE WHEN NEW.deleted THEN 'delete' ELSE 'create' END;
  ELSIF NEW.deleted AND NOT OLD.deleted THEN
    kind := 'delete';
  ELSIF OLD.deleted AND NOT NEW.deleted THEN
    kind := 'create';
  ELSIF NEW.deleted THEN
    RETURN NULL;
  ELSE
    kind := 'update';
  END IF;
  -- The type and the kind of change only: any role may listen on any channel.
  PERFORM pg_notify('korvane_cloud_' || md5(NEW.owner::text), NEW.record_type || ' ' || kind);
  RETURN NULL;
END $$;

CREATE TRIGGER records_notify AFTER INSERT OR UPDATE ON korvane_cloud.records
  FOR EACH ROW EXECUTE FUNCTION korvane_cloud.notify_change();

INSERT INTO korvane_cloud.schema_info (version, compatible_version) VALUES (1, 1);
)SQL";

}  // namespace

std::optional<CloudError> ensure(pg::PgConnection& connection) {
  pg::PgTransaction transaction(connection);
  if (auto error = transaction.begin()) return error;
  // Two installs may start together; the first makes the schema, the second then finds it.
  auto locked = connection.execute("SELECT pg_advisory_xact_lock(7138411)");
  if (!locked) return locked.error();
  auto exists = connection.execute("SELECT to_regclass('korvane_cloud.schema_info') IS NOT NULL");
  if (!exists) return exists.error();
  if (exists->boolean(0, 0)) {
    auto info =
        connection.execute("SELECT version, compatible_version FROM korvane_cloud.schema_info");
    if (!info) return info.error();
    if (info->rows() != 1) {
      return CloudError{CloudError::serverRejected, "The cloud database has no schema version"};
    }
    const auto version = info->int64(0, 0);
    const auto compatible = info->int64(0, 1);
    if (version > kVersion && compatible > kVersion) {
      return CloudError{CloudError::serverRejected,
                        "The cloud database was written by a newer version (schema " +
                            std::to_string(version) + ")"};
    }
    // Version 1 is the first; later versions add their upgrade steps here, oldest first.
    return transaction.commit();
  }
  auto created = connection.execute(kVersion1);
  if (!created) return created.error();
  return transaction.commit();
}

}  // namespace platform::cloud_schema
