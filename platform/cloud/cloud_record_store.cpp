#include "platform/cloud/cloud_record_store.hpp"

#include <charconv>
#include <map>

#include "platform/cloud/cloud_schema.hpp"

namespace platform {
namespace {

// Dates travel as seconds since 2001-01-01, the server keeps them as timestamps.
constexpr const char* kServerRecordColumns =
    "record_type, record_name, zone, fields::text, "
    "extract(epoch FROM created_at)::float8 - 978307200, "
    "extract(epoch FROM modified_at)::float8 - 978307200, "
    "change_tag, modified_by, deleted, change_seq";

constexpr const char* kLockOwner =
    "INSERT INTO korvane_cloud.owner_state AS s (last_change) VALUES (0) "
    "ON CONFLICT (owner) DO UPDATE SET last_change = s.last_change RETURNING last_change";

// A batch reaches the server by COPY into this session's staging table (COPY cannot write a
// table with row-level security itself), emptied by every commit. A change tag is the batch's
// random identifier and the record's place in it: as unique as one random identifier per record,
// which cost a third of the writing.
constexpr const char* kMakeStaging =
    "CREATE TEMP TABLE IF NOT EXISTS korvane_batch (ord bigint, zone text, name text, type text, "
    "fields jsonb, modified float8, device text, deleted boolean) ON COMMIT DELETE ROWS";

constexpr const char* kCopyBatch =
    "COPY pg_temp.korvane_batch (ord, zone, name, type, fields, modified, device, deleted) "
    "FROM STDIN";

// Moves the owner's counter past the batch ($1 records) in the same statement that writes it.
constexpr const char* kWriteBatch =
    "WITH advanced AS (UPDATE korvane_cloud.owner_state SET last_change = last_change + $1::bigint "
    "WHERE owner = current_user RETURNING last_change - $1::bigint AS base) "
    "INSERT INTO korvane_cloud.records AS r (zone, record_name, record_type, fields, created_at, "
    "modified_at, change_tag, modified_by, deleted, change_seq) "
    "SELECT b.zone, b.name, b.type, b.fields, to_timestamp(b.modified + 978307200), "
    "to_timestamp(b.modified + 978307200), batch.id || '.' || b.ord, b.device, b.deleted, "
    "advanced.base + b.ord FROM pg_temp.korvane_batch b, advanced, "
    "(SELECT gen_random_uuid()::text AS id) batch "
    "ON CONFLICT (owner, zone, record_name) DO UPDATE SET record_type = EXCLUDED.record_type, "
    "fields = EXCLUDED.fields, modified_at = EXCLUDED.modified_at, "
    "change_tag = EXCLUDED.change_tag, modified_by = EXCLUDED.modified_by, "
    "deleted = EXCLUDED.deleted, change_seq = EXCLUDED.change_seq "
    "RETURNING record_name, change_tag, change_seq, "
    "extract(epoch FROM created_at)::float8 - 978307200";

CloudResult<CloudRecord> recordFromRow(const pg::PgResult& rows, int row) {
  CloudRecord record;
  record.recordType = rows.text(row, 0);
  record.recordName = rows.text(row, 1);
  record.zone = rows.text(row, 2);
  try {
    record.fields = decodeFields(json::parse(rows.text(row, 3)));
  } catch (const std::exception& e) {
    return CloudError{CloudError::serverRejected,
                      "Record " + record.recordName + " holds unreadable fields: " + e.what()};
  }
  record.creationDate = Date{rows.real(row, 4)};
  record.modificationDate = Date{rows.real(row, 5)};
  record.changeTag = rows.text(row, 6);
  record.modifiedByDevice = rows.text(row, 7);
  record.deleted = rows.boolean(row, 8);
  record.changeSequence = rows.int64(row, 9);
  return record;
}

CloudResult<std::vector<CloudRecord>> recordsFromRows(const pg::PgResult& rows) {
  std::vector<CloudRecord> records;
  records.reserve(static_cast<std::size_t>(rows.rows()));
  for (int i = 0; i < rows.rows(); ++i) {
    auto record = recordFromRow(rows, i);
    if (!record) return record.error();
    records.push_back(std::move(record.value()));
  }
  return records;
}

/// Appends `text` as one column of COPY's text form.
void appendCopyText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
}

/// One staged row: ord, zone, name, type, fields, modified, device, deleted.
void appendStagedRow(std::string& out, std::int64_t ord, const CloudRecord& record) {
  out += std::to_string(ord);
  for (const std::string* column : {&record.zone, &record.recordName, &record.recordType}) {
    out += '\t';
    appendCopyText(out, *column);
  }
  out += '\t';
  appendCopyText(out, record.deleted ? std::string("{}") : json::dump(encodeFields(record.fields)));
  out += '\t';
  char modified[32];
  auto end = std::to_chars(modified, modified + sizeof modified,
                           record.modificationDate.sinceReferenceDate)
                 .ptr;
  out.append(modified, end);
  out += '\t';
  appendCopyText(out, record.modifiedByDevice);
  out += record.deleted ? "\tt\n" : "\tf\n";
}

/// The postgres text form of an array of texts, each element quoted.
std::string textArray(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

}  // namespace

CloudRecordStore::CloudRecordStore(pg::ConnectionString target) : target_(std::move(target)) {}

CloudResult<pg::PgConnection*> CloudRecordStore::connection() {
  if (connection_ && connection_->isUsable()) return connection_.get();
  connection_.reset();
  auto connected = pg::PgConnection::connect(target_);
  if (!connected) return connected.error();
  if (auto error = cloud_schema::verify(*connected.value())) return *error;
  if (auto staging = connected.value()->execute(kMakeStaging); !staging) return staging.error();
  connection_ = std::move(connected.value());
  return connection_.get();
}

template <typename T>
CloudResult<T> CloudRecordStore::settle(CloudResult<T> result) {
  if (!result && connection_ && !connection_->isUsable()) connection_.reset();
  return result;
}

std::optional<CloudError> CloudRecordStore::settle(std::optional<CloudError> error) {
  if (error && connection_ && !connection_->isUsable()) connection_.reset();
  return error;
}

CloudResult<std::vector<RecordSaveResult>> CloudRecordStore::saveRecords(
    std::vector<RecordSave> batch) {
  // A name given twice keeps its last save (one row can change once per statement).
  std::map<std::string, std::size_t> lastIndex;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].record.zone != batch.front().record.zone) {
      return CloudError{CloudError::invalidArguments, "A batch of saves is of one zone"};
    }
    lastIndex[batch[i].record.recordName] = i;
  }

  std::lock_guard lock(mutex_);  // one user of the connection
  auto run = [&]() -> CloudResult<std::vector<RecordSaveResult>> {
    auto db = connection();
    if (!db) return db.error();
    pg::PgConnection& c = *db.value();
    pg::PgTransaction transaction(c);
    if (auto error = transaction.begin()) return *error;
    auto locked = c.query(kLockOwner);
    if (!locked) return locked.error();

    std::vector<std::string> names;
    for (const auto& [name, index] : lastIndex) names.push_back(name);
    std::map<std::string, CloudRecord> server;
    if (!names.empty()) {
      // One look-up in the key per name (the limit keeps the planner from flattening the
      // lateral join): with "record_name = ANY(array)", or a plain join, the server went through
      // every record of the zone for each batch, and a batch cost as much as the records
      // already stored.
      auto found = c.query(std::string("SELECT r.* FROM unnest($2::text[]) AS n(name), LATERAL "
                                       "(SELECT ") +
                               kServerRecordColumns +
                               " FROM korvane_cloud.records WHERE owner = current_user AND "
                               "zone = $1 AND record_name = n.name LIMIT 1) AS r",
                           {std::string(batch.front().record.zone), textArray(names)});
      if (!found) return found.error();
      auto records = recordsFromRows(found.value());
      if (!records) return records.error();
      for (auto& r : records.value()) server.emplace(r.recordName, std::move(r));
    }

    std::vector<RecordSaveResult> results(batch.size());
    std::string staged;
    std::int64_t rows = 0;
    std::map<std::string, std::size_t> resultIndex;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const RecordSave& save = batch[i];
      results[i].recordName = save.record.recordName;
      if (lastIndex[save.record.recordName] != i) continue;  // superseded within the batch
      auto it = server.find(save.record.recordName);
      const bool known = it != server.end();
      if (known && !save.overwrite && save.expectedChangeTag != it->second.changeTag) {
        results[i].conflict = it->second;
        continue;
      }
      if (!known && save.record.deleted) {
        results[i].saved = save.record;  // nothing to delete: the server never had it
        continue;
      }
      resultIndex[save.record.recordName] = i;
      results[i].saved = save.record;
      appendStagedRow(staged, ++rows, save.record);
    }
    if (rows > 0) {
      if (auto error = c.copyIn(kCopyBatch, staged)) return *error;
      auto written = c.query(kWriteBatch, {std::to_string(rows)});
      if (!written) return written.error();
      if (written->rows() != rows) {  // the transaction rolls back
        return CloudError{CloudError::serverRejected,
                          "The server stored " + std::to_string(written->rows()) + " of " +
                              std::to_string(rows) + " records of a batch"};
      }
      for (int row = 0; row < written->rows(); ++row) {
        CloudRecord& saved = *results[resultIndex.at(written->text(row, 0))].saved;
        saved.changeTag = written->text(row, 1);
        saved.changeSequence = written->int64(row, 2);
        saved.creationDate = Date{written->real(row, 3)};
        if (saved.deleted) saved.fields.clear();
      }
    }
    if (auto error = transaction.commit()) return *error;
    return results;
  };
  return settle(run());
}

CloudResult<RecordChanges> CloudRecordStore::fetchChanges(const std::string& zone,
                                                          std::int64_t sinceToken, int limit,
                                                          const std::optional<std::string>& notBy) {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto run = [&]() -> CloudResult<RecordChanges> {
    auto db = connection();
    if (!db) return db.error();
    pg::PgConnection& c = *db.value();
    // One snapshot for the page and the owner's last change: a page that passes over records
    // ends its token there, and no change below it can commit later (sequences follow commits).
    pg::PgTransaction transaction(c);
    if (auto error = transaction.begin("ISOLATION LEVEL REPEATABLE READ READ ONLY")) return *error;
    // A page walks the change index from the token on. Without statistics (a new database, or an
    // owner the table's statistics do not tell apart) the planner took the zone's records for one
    // and sorted all of them for every page, so an import's pages cost as much as what was left.
    if (auto ordered = c.execute("SET LOCAL enable_sort = off"); !ordered) return ordered.error();
    auto rows = c.query(std::string("SELECT ") + kServerRecordColumns +
                            " FROM korvane_cloud.records WHERE owner = current_user "
                            "AND zone = $1 AND change_seq > $2::bigint "
                            "AND modified_by IS DISTINCT FROM $4 "
                            "ORDER BY change_seq LIMIT $3::integer",
                        {zone, std::to_string(sinceToken), std::to_string(limit), notBy});
    if (!rows) return rows.error();
    auto records = recordsFromRows(rows.value());
    if (!records) return records.error();
    RecordChanges changes;
    changes.records = std::move(records.value());
    changes.moreComing = static_cast<int>(changes.records.size()) == limit;
    changes.token = changes.records.empty() ? sinceToken : changes.records.back().changeSequence;
    if (!changes.moreComing) {
      auto last =
          c.query("SELECT last_change FROM korvane_cloud.owner_state WHERE owner = current_user");
      if (!last) return last.error();
      if (last->rows() > 0) changes.token = std::max(changes.token, last->int64(0, 0));
    }
    if (auto error = transaction.commit()) return *error;
    return changes;
  };
  return settle(run());
}

CloudResult<std::optional<CloudRecord>> CloudRecordStore::fetchRecord(
    const std::string& zone, const std::string& recordName) {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto run = [&]() -> CloudResult<std::optional<CloudRecord>> {
    auto db = connection();
    if (!db) return db.error();
    auto rows = db.value()->query(std::string("SELECT ") + kServerRecordColumns +
                                      " FROM korvane_cloud.records WHERE owner = current_user "
                                      "AND zone = $1 AND record_name = $2",
                                  {zone, recordName});
    if (!rows) return rows.error();
    if (rows->rows() == 0) return std::optional<CloudRecord>();
    auto record = recordFromRow(rows.value(), 0);
    if (!record) return record.error();
    return std::optional<CloudRecord>(std::move(record.value()));
  };
  return settle(run());
}

std::optional<CloudError> CloudRecordStore::saveDeviceToken(const std::string& device,
                                                            std::int64_t token) {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto db = connection();
  if (!db) return db.error();
  auto saved = db.value()->query(
      "INSERT INTO korvane_cloud.device_tokens AS t (device, token) VALUES ($1, $2::bigint) "
      "ON CONFLICT (owner, device) DO UPDATE SET token = EXCLUDED.token, updated_at = now()",
      {device, std::to_string(token)});
  return settle(saved ? std::nullopt : std::optional(saved.error()));
}

std::optional<CloudError> CloudRecordStore::saveSubscription(
    const QuerySubscription& subscription) {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto db = connection();
  if (!db) return db.error();
  auto saved = db.value()->query(
      "INSERT INTO korvane_cloud.subscriptions AS s (subscription_id, record_type, options, "
      "content_available) VALUES ($1, $2, $3::integer, $4::boolean) "
      "ON CONFLICT (owner, subscription_id) DO UPDATE SET record_type = EXCLUDED.record_type, "
      "options = EXCLUDED.options, content_available = EXCLUDED.content_available",
      {subscription.subscriptionID, subscription.recordType, std::to_string(subscription.options),
       subscription.notificationInfo.shouldSendContentAvailable ? "true" : "false"});
  return settle(saved ? std::nullopt : std::optional(saved.error()));
}

CloudResult<std::vector<QuerySubscription>> CloudRecordStore::subscriptions() {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto run = [&]() -> CloudResult<std::vector<QuerySubscription>> {
    auto db = connection();
    if (!db) return db.error();
    auto rows = db.value()->query(
        "SELECT subscription_id, record_type, options, content_available "
        "FROM korvane_cloud.subscriptions WHERE owner = current_user ORDER BY subscription_id");
    if (!rows) return rows.error();
    std::vector<QuerySubscription> result;
    for (int i = 0; i < rows->rows(); ++i) {
      QuerySubscription s;
      s.subscriptionID = rows->text(i, 0);
      s.recordType = rows->text(i, 1);
      s.options = static_cast<unsigned>(rows->int64(i, 2));
      s.notificationInfo.shouldSendContentAvailable = rows->boolean(i, 3);
      result.push_back(std::move(s));
    }
    return result;
  };
  return settle(run());
}

std::optional<CloudError> CloudRecordStore::checkAccess() {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto db = connection();
  if (!db) return db.error();
  auto probe = db.value()->query("SELECT count(*) FROM korvane_cloud.owner_state");
  return settle(probe ? std::nullopt : std::optional(probe.error()));
}

CloudResult<std::string> CloudRecordStore::notificationChannel() {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto run = [&]() -> CloudResult<std::string> {
    auto db = connection();
    if (!db) return db.error();
    auto rows = db.value()->query(cloud_schema::kChannelQuery);
    if (!rows) return rows.error();
    return rows->text(0, 0);
  };
  return settle(run());
}

}  // namespace platform
