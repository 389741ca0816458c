#include "platform/cloud/cloud_record_store.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/cloud/cloud_schema.hpp"
#include "platform/cloud/pg_binary_array.hpp"
#include "platform/cloud/typed_fields_text.hpp"
#include "platform/foundation/uuid.hpp"

namespace platform {
namespace {

// What one record may hold, its texts together, before it is read: a point is a few hundred
// bytes and a header with the longest name a few thousand. A bigger record is set aside unread:
// its fields never leave the server (only a few small ones, to tell what it belongs to), and its
// long texts come cut.
constexpr std::int64_t kMaxRecordBytes = std::int64_t{1} << 20;
// What one page of changes may hold past its first record, its records' texts together (one past
// the limit counts as the limit), so a page's memory is bounded whatever its records hold.
constexpr std::int64_t kMaxPageBytes = std::int64_t{16} << 20;
// The longest text of a record past the limit that comes whole, and the longest field of it that
// comes (its name and value together).
constexpr int kMaxCutText = 256;
// How many fields of a record past the limit come, so that what it passes on is bounded in total
// however many small fields it has: a mirrored object has a few dozen attributes at most.
constexpr int kMaxPassedFields = 64;

// A record's texts together, as the server would send them, of the records row `r`.
constexpr const char* kRecordSize =
    "(pg_catalog.octet_length(r.record_type)::int8 + pg_catalog.octet_length(r.record_name) + "
    "pg_catalog.octet_length(r.fields::text) + pg_catalog.octet_length(r.change_tag) + "
    "pg_catalog.octet_length(r.modified_by))";

/// `column` of the sized row `p` as it is sent: whole, or cut when long in a record past the limit.
std::string boundedText(const std::string& column) {
  const std::string c = "p." + column;
  return "CASE WHEN p.size <= " + std::to_string(kMaxRecordBytes) + " OR pg_catalog.octet_length(" +
         c + ") <= " + std::to_string(kMaxCutText) + " THEN " + c + " ELSE pg_catalog.left(" + c +
         ", 64) || '... (' || pg_catalog.octet_length(" + c + ") || ' bytes)' END";
}

/// The columns recordFromRow() reads, of the sized row `p` (its record's columns and `size`).
/// Dates travel as seconds since 2001-01-01, the server keeps them as timestamps.
const std::string& recordColumns() {
  static const std::string limit = std::to_string(kMaxRecordBytes);
  static const std::string columns =
      boundedText("record_type") + ", " + boundedText("record_name") +
      ", p.zone, CASE WHEN p.size <= " + limit +
      " THEN p.fields::text END, "
      "extract(epoch FROM p.created_at)::float8 - 978307200, "
      "extract(epoch FROM p.modified_at)::float8 - 978307200, " +
      boundedText("change_tag") + ", " + boundedText("modified_by") +
      ", p.deleted, p.change_seq, p.size, CASE WHEN p.size > " + limit +
      " AND pg_catalog.jsonb_typeof(p.fields) = 'object' THEN (SELECT "
      "pg_catalog.jsonb_object_agg(f.key, f.value) FROM (SELECT f.key, f.value FROM "
      "pg_catalog.jsonb_each(p.fields) AS f WHERE pg_catalog.octet_length(f.key) + "
      "pg_catalog.octet_length(f.value::text) <= " +
      std::to_string(kMaxCutText) +
      // The fields a mirror names (an attribute's "CD_", its own "MIRROR_") tell where the record
      // belongs, so they come before any other; then the shortest names.
      " ORDER BY NOT (f.key LIKE 'CD\\_%' OR f.key LIKE 'MIRROR\\_%'), "
      "pg_catalog.octet_length(f.key), f.key LIMIT " +
      std::to_string(kMaxPassedFields) + ") AS f)::text END";
  return columns;
}

/// The records rows `r` that `where` picks, with their size, as the sized rows recordColumns()
/// reads.
std::string sizedRecords(const std::string& where) {
  return std::string(
             "(SELECT r.record_type, r.record_name, r.zone, r.fields, r.created_at, "
             "r.modified_at, r.change_tag, r.modified_by, r.deleted, r.change_seq, ") +
         kRecordSize + " AS size FROM korvane_cloud.records r WHERE " + where + ")";
}

// The owner's counter row, locked for the transaction, and its count: the server's triggers keep
// it.
constexpr const char* kLockOwner =
    "INSERT INTO korvane_cloud.owner_state AS s (owner) VALUES (current_user) "
    "ON CONFLICT (owner) DO UPDATE SET owner = s.owner RETURNING s.last_change";

// A batch travels as arrays in binary form, one element per record, and is written by one
// statement per kind: records the server does not have are plain inserts (every save takes the
// owner's lock before it looks, so nobody adds them in between), the others replace the server's
// copies. COPY cannot write a table with row-level security, and a staging table for it cost as
// much as the writing itself. A change tag is the batch's random identifier and the record's place
// in it: as unique as one random identifier per record, which cost a third of the writing. The
// server numbers each row it writes (its change sequence), and says which number it took.
constexpr const char* kInsertBatch =
    "INSERT INTO korvane_cloud.records AS r (zone, record_name, record_type, fields, created_at, "
    "modified_at, change_tag, modified_by, deleted) "
    "SELECT $1, i.name, i.type, i.fields::jsonb, pg_catalog.to_timestamp(i.modified + 978307200), "
    "pg_catalog.to_timestamp(i.modified + 978307200), i.tag, i.device, i.deleted "
    "FROM ROWS FROM (pg_catalog.unnest($2::text[]), pg_catalog.unnest($3::text[]), "
    "pg_catalog.unnest($4::text[]), pg_catalog.unnest($5::float8[]), "
    "pg_catalog.unnest($6::text[]), pg_catalog.unnest($7::text[]), "
    "pg_catalog.unnest($8::boolean[])) AS i(name, type, fields, modified, tag, device, deleted) ";
// A name the server has already (a resend of a save whose answer was lost) is left to the look-up
// that follows.
constexpr const char* kInserted =
    "ON CONFLICT (owner, zone, record_name) DO NOTHING RETURNING record_name, change_seq";
constexpr const char* kReplaceServerCopy =
    "ON CONFLICT (owner, zone, record_name) DO UPDATE SET record_type = EXCLUDED.record_type, "
    "fields = EXCLUDED.fields, modified_at = EXCLUDED.modified_at, "
    "change_tag = EXCLUDED.change_tag, modified_by = EXCLUDED.modified_by, "
    "deleted = EXCLUDED.deleted "
    "RETURNING record_name, change_seq, extract(epoch FROM created_at)::float8 - 978307200";

// A batch of new names is inserted plainly first: the server seldom has one of them, and a plain
// insert costs less than one that looks for a conflict on every row first (and logs the row's
// confirmation). When the server had a name after all (a resend whose answers were lost), the
// insert is undone to its savepoint and made again passing over the names the server has.
constexpr const char* kInsertedPlain = "RETURNING record_name, change_seq";
constexpr const char* kBeforeFreshNames = "SAVEPOINT fresh_names";
constexpr const char* kUndoFreshNames = "ROLLBACK TO SAVEPOINT fresh_names";

constexpr const char* kOwnerCounter =
    "SELECT last_change FROM korvane_cloud.owner_state WHERE owner = current_user";

// The changes of a zone after a token ($2), none of them by the device $4, of the records row r.
constexpr const char* kChangesAfter =
    "r.owner = current_user AND r.zone = $1 AND r.change_seq > $2::bigint "
    "AND r.modified_by IS DISTINCT FROM $4 ";

// A batch's statements are planned once per connection: with a plan for each batch's arrays, the
// first batches cost as much again as writing a short trip. Reads keep plans for their values.
constexpr const char* kPlanOnce = "SET LOCAL plan_cache_mode = force_generic_plan";

/// The records of a batch a statement writes, column by column.
class BatchColumns {
 public:
  void add(const CloudRecord& record, const std::string& changeTag) {
    names_.addText(record.recordName);
    types_.addText(record.recordType);
    fieldsText_.clear();
    if (record.deleted) {
      fieldsText_ = "{}";
    } else {
      appendFieldsText(fieldsText_, record.fields);
    }
    fields_.addText(fieldsText_);
    modified_.addFloat8(record.modificationDate.sinceReferenceDate);
    tags_.addText(changeTag);
    devices_.addText(record.modifiedByDevice);
    deleted_.addBoolean(record.deleted);
  }
  std::size_t size() const { return names_.size(); }
  /// The statement's parameters after the zone ($1).
  std::vector<std::string> parameters(const std::string& zone) && {
    return {zone,
            std::move(names_).take(),
            std::move(types_).take(),
            std::move(fields_).take(),
            std::move(modified_).take(),
            std::move(tags_).take(),
            std::move(devices_).take(),
            std::move(deleted_).take()};
  }

 private:
  using Element = pg::PgBinaryArray::Element;
  pg::PgBinaryArray names_{Element::text}, types_{Element::text}, fields_{Element::text};
  pg::PgBinaryArray modified_{Element::float8}, tags_{Element::text}, devices_{Element::text};
  pg::PgBinaryArray deleted_{Element::boolean};
  std::string fieldsText_;  // reused: one record's fields at a time
};

/// Inserts records named for their first save; the rows written come back (name, sequence),
/// without the names the server had already.
CloudResult<pg::PgResult> insertFresh(pg::PgConnection& c,
                                      const std::vector<std::string>& parameters) {
  if (auto saved = c.execute(kBeforeFreshNames); !saved) return saved.error();
  auto plain = c.queryBinary(std::string(kInsertBatch) + kInsertedPlain, parameters);
  // The connection tells every refused row as invalid arguments: a name the server has is
  // passed over by the second insert, and other refused data is refused there again.
  if (plain || plain.error().code != CloudError::invalidArguments) return plain;
  if (auto undone = c.execute(kUndoFreshNames); !undone) return undone.error();
  return c.queryBinary(std::string(kInsertBatch) + kInserted, parameters);
}

CloudResult<CloudRecord> recordFromRow(const pg::PgResult& rows, int row) {
  CloudRecord record;
  record.recordType = rows.text(row, 0);
  record.recordName = rows.text(row, 1);
  record.zone = rows.text(row, 2);
  const auto describe = [&] { return "record " + record.recordType + " " + record.recordName; };
  if (rows.isNull(row, 3)) {
    return CloudError{CloudError::serverRejected,
                      describe() + " holds " + rows.text(row, 10) + " bytes, more than a record " +
                          "may (" + std::to_string(kMaxRecordBytes) + "); not read"};
  }
  try {
    record.fields = parseFieldsText(rows.view(row, 3));
  } catch (const std::exception& e) {
    return CloudError{CloudError::serverRejected,
                      describe() + " holds unreadable fields: " + e.what()};
  }
  record.creationDate = Date{rows.real(row, 4)};
  record.modificationDate = Date{rows.real(row, 5)};
  if (!std::isfinite(record.creationDate.sinceReferenceDate) ||
      !std::isfinite(record.modificationDate.sinceReferenceDate)) {
    return CloudError{CloudError::serverRejected, describe() + " has a date that is no time"};
  }
  record.changeTag = rows.text(row, 6);
  record.modifiedByDevice = rows.text(row, 7);
  record.deleted = rows.boolean(row, 8);
  record.changeSequence = rows.int64(row, 9);
  return record;
}

/// What can be read of a row recordFromRow() cannot take: its type, name and change, and the
/// fields that can be read (of a record past the limit, the small ones that came).
CloudRecord readablePart(const pg::PgResult& rows, int row) {
  CloudRecord record;
  record.recordType = rows.text(row, 0);
  record.recordName = rows.text(row, 1);
  record.zone = rows.text(row, 2);
  record.changeTag = rows.text(row, 6);
  record.modifiedByDevice = rows.text(row, 7);
  record.deleted = rows.boolean(row, 8);
  record.changeSequence = rows.int64(row, 9);
  const int fields = rows.isNull(row, 3) ? 11 : 3;
  if (!rows.isNull(row, fields)) record.fields = parseReadableFieldsText(rows.view(row, fields));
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

}  // namespace

CloudRecordStore::CloudRecordStore(pg::ConnectionString target) : target_(std::move(target)) {}

CloudResult<pg::PgConnection*> CloudRecordStore::connection() {
  if (connection_ && connection_->isUsable()) return connection_.get();
  connection_.reset();
  auto connected = pg::PgConnection::connect(target_);
  if (!connected) return connected.error();
  {
    std::lock_guard lock(cancelMutex_);  // guards canceller_
    canceller_ = connected.value()->canceller();
  }
  if (auto error = cloud_schema::verify(*connected.value())) return *error;
  connection_ = std::move(connected.value());
  return connection_.get();
}

void CloudRecordStore::cancelRunning() {
  std::shared_ptr<pg::PgCanceller> canceller;
  {
    std::lock_guard lock(cancelMutex_);  // guards canceller_
    canceller = canceller_;
  }
  if (canceller) canceller->cancel();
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
    const std::vector<RecordSave>& batch, ChangeSpan* numbered) {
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
    if (auto planned = c.execute(kPlanOnce); !planned) return planned.error();
    auto locked = c.query(kLockOwner);
    if (!locked) return locked.error();
    // Until the commit no other save of the owner numbers a change: the numbers from the count
    // on are this batch's.
    ChangeSpan span{locked->int64(0, 0), locked->int64(0, 0)};
    const std::string& zone = batch.front().record.zone;

    // The server's copies of the named records. One look-up in the key per name (the limit
    // keeps the planner from flattening the lateral join): with "record_name = ANY(array)", or a
    // plain join, the server went through every record of the zone for each batch, and a batch
    // cost as much as the records already stored.
    std::map<std::string, CloudRecord> server;
    const auto lookUp = [&](pg::PgBinaryArray names) -> std::optional<CloudError> {
      if (names.size() == 0) return std::nullopt;
      auto found = c.queryBinary(
          "SELECT c.* FROM pg_catalog.unnest($2::text[]) AS n(name), LATERAL (SELECT " +
              recordColumns() + " FROM " +
              sizedRecords("r.owner = current_user AND r.zone = $1 AND r.record_name = n.name "
                           "LIMIT 1") +
              " AS p) AS c",
          {zone, std::move(names).take()});
      if (!found) return found.error();
      auto records = recordsFromRows(found.value());
      if (!records) return records.error();
      for (auto& r : records.value()) server.insert_or_assign(r.recordName, std::move(r));
      return std::nullopt;
    };
    // A name never sent before is not looked up: the server seldom has it.
    pg::PgBinaryArray known(pg::PgBinaryArray::Element::text);
    for (const auto& [name, index] : lastIndex) {
      if (!batch[index].newName) known.addText(name);
    }
    if (auto error = lookUp(std::move(known))) return *error;

    std::vector<RecordSaveResult> results(batch.size());
    BatchColumns fresh;     // records the server does not have
    BatchColumns replaced;  // records whose server copy they replace
    const std::string batchID = makeUUIDString();
    std::size_t stored = 0;
    std::unordered_map<std::string_view, std::size_t> resultIndex;
    // Decides the save of a record the server has (`copy`) or not.
    const auto decide = [&](std::size_t i, const CloudRecord* copy) {
      const RecordSave& save = batch[i];
      if (copy) {
        // A new name's copy is this install's own resend, or a deleted record of an object its
        // name was made for before: either is stored over. Anything else is a conflict.
        const bool ours = save.newName &&
                          (copy->deleted || copy->modifiedByDevice == save.record.modifiedByDevice);
        if (!ours && !save.overwrite && save.expectedChangeTag != copy->changeTag) {
          results[i].saved.reset();
          results[i].conflict = *copy;
          return;
        }
      } else if (save.record.deleted) {
        results[i].saved.emplace();  // nothing to delete: the server never had it
        return;
      }
      SavedRecord& saved = results[i].saved.emplace();
      saved.creationDate = save.record.modificationDate;
      saved.changeTag = batchID + '.' + std::to_string(++stored);
      (copy ? replaced : fresh).add(save.record, saved.changeTag);
      resultIndex.insert_or_assign(save.record.recordName, i);
    };
    for (std::size_t i = 0; i < batch.size(); ++i) {
      results[i].recordName = batch[i].record.recordName;
      if (lastIndex[batch[i].record.recordName] != i) continue;  // superseded within the batch
      auto it = server.find(batch[i].record.recordName);
      decide(i, it != server.end() ? &it->second : nullptr);
    }
    // New records are stored as they were sent (created when modified); the server's creation
    // date of a replaced one comes back. Answers the names the server had after all.
    const auto write = [&](BatchColumns& columns,
                           bool replacing) -> CloudResult<std::vector<std::size_t>> {
      if (columns.size() == 0) return std::vector<std::size_t>{};
      const std::size_t expected = columns.size();
      const std::vector<std::string> parameters = std::move(columns).parameters(zone);
      auto written = replacing
                         ? c.queryBinary(std::string(kInsertBatch) + kReplaceServerCopy, parameters)
                         : insertFresh(c, parameters);
      if (!written) return written.error();
      if (replacing && written->affectedRows() != expected) {  // the transaction rolls back
        return CloudError{CloudError::serverRejected,
                          "The server stored " + std::to_string(written->affectedRows()) + " of " +
                              std::to_string(expected) + " records of a batch"};
      }
      std::set<std::size_t> unwritten;
      for (const auto& [name, i] : resultIndex) {
        if (!replacing && !server.contains(std::string(name))) unwritten.insert(i);
      }
      for (int row = 0; row < written->rows(); ++row) {
        const std::size_t i = resultIndex.at(written->view(row, 0));
        SavedRecord& saved = *results[i].saved;
        saved.changeSequence = written->int64(row, 1);
        span.upTo = std::max(span.upTo, saved.changeSequence);
        if (replacing) saved.creationDate = Date{written->real(row, 2)};
        unwritten.erase(i);
      }
      return std::vector<std::size_t>(unwritten.begin(), unwritten.end());
    };
    auto taken = write(fresh, /*replacing=*/false);
    if (!taken) return taken.error();
    if (!taken->empty()) {
      // Names the server had although this install never heard back for them: decided again
      // against the server's copies.
      pg::PgBinaryArray names(pg::PgBinaryArray::Element::text);
      for (std::size_t i : taken.value()) names.addText(batch[i].record.recordName);
      if (auto error = lookUp(std::move(names))) return *error;
      for (std::size_t i : taken.value()) {
        auto it = server.find(batch[i].record.recordName);
        if (it == server.end()) {  // the transaction rolls back
          return CloudError{
              CloudError::serverRejected,
              "The server neither stored nor holds record " + batch[i].record.recordName};
        }
        decide(i, &it->second);
      }
    }
    if (auto error = write(replaced, /*replacing=*/true); !error) return error.error();
    if (auto error = transaction.commit()) return *error;
    if (numbered) *numbered = span;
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
    // That prices the sort of an oversized record's fields at a disabled plan's cost, far past
    // the JIT thresholds: every page then compiled its query first (0.4-0.7 s of a page of tens
    // of records), though the page itself takes milliseconds.
    if (auto interpreted = c.execute("SET LOCAL jit = off"); !interpreted) {
      return interpreted.error();
    }
    // A page is planned for its token and counter. After five pages of one connection PostgreSQL
    // took the plan made for no values, which guessed a few thousand of the member's changes past
    // any token: it read and sorted all of them (a bitmap scan of the change index, in parallel),
    // seconds a page beside a server of other installs' millions, where a walk of the index
    // from the token reads the page's records alone.
    if (auto custom = c.execute("SET LOCAL plan_cache_mode = force_custom_plan"); !custom) {
      return custom.error();
    }
    auto counted = c.query(kOwnerCounter);
    if (!counted) return counted.error();
    const std::int64_t counter = counted->rows() > 0 ? counted->int64(0, 0) : 0;
    // A token beyond the counter came from a number the server never gave (a member's, before
    // the server numbered the changes): only reading from the start misses nothing.
    if (sinceToken > counter) sinceToken = 0;
    const std::vector<pg::Param> page = {zone, std::to_string(sinceToken), std::to_string(limit),
                                         notBy, std::to_string(counter)};
    // A page holds records up to its byte budget; the running sum tells where it ends.
    const std::string bounded = "LEAST(s.size, " + std::to_string(kMaxRecordBytes) + ")";
    auto rows = c.query(
        "SELECT " + recordColumns() + ", p.running FROM (SELECT s.*, pg_catalog.sum(" + bounded +
            ") OVER (ORDER BY s.change_seq)::int8 AS running FROM " +
            sizedRecords(std::string(kChangesAfter) +
                         "AND r.change_seq <= $5::bigint ORDER BY r.change_seq LIMIT $3::integer") +
            " AS s) AS p WHERE p.running - LEAST(p.size, " + std::to_string(kMaxRecordBytes) +
            ") < " + std::to_string(kMaxPageBytes) + " ORDER BY p.change_seq",
        page);
    if (!rows) return rows.error();
    RecordChanges changes;
    // A record that cannot be read is set aside, not fetched again: one such record would
    // otherwise hold back every change after it.
    for (int i = 0; i < rows->rows(); ++i) {
      auto record = recordFromRow(rows.value(), i);
      if (record) {
        changes.records.push_back(std::move(record.value()));
      } else {
        changes.unreadable.push_back(
            UnreadableRecord{record.error().localizedDescription, readablePart(rows.value(), i)});
      }
    }
    const int last = rows->rows() - 1;
    changes.moreComing =
        rows->rows() == limit || (last >= 0 && rows->int64(last, 12) >= kMaxPageBytes);
    changes.token = rows->rows() == 0 ? sinceToken : rows->int64(rows->rows() - 1, 9);
    if (!changes.moreComing) {
      changes.token = std::max(changes.token, counter);
      auto beyond = c.query(
          "SELECT " + boundedText("record_type") + ", " + boundedText("record_name") +
              ", p.change_seq FROM " +
              sizedRecords(std::string(kChangesAfter) + "AND r.change_seq > $5::bigint ORDER BY "
                                                        "r.change_seq LIMIT $3::integer") +
              " AS p",
          page);
      if (!beyond) return beyond.error();
      for (int i = 0; i < beyond->rows(); ++i) {
        changes.unreadable.push_back({"record " + beyond->text(i, 0) + " " + beyond->text(i, 1) +
                                          " has the change sequence " + beyond->text(i, 2) +
                                          ", beyond its owner's counter",
                                      std::nullopt});
      }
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
    auto rows = db.value()->query(
        "SELECT " + recordColumns() + " FROM " +
            sizedRecords("r.owner = current_user AND r.zone = $1 AND r.record_name = $2") + " AS p",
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
      "ON CONFLICT (owner, device) DO UPDATE SET token = EXCLUDED.token, updated_at = "
      "pg_catalog.now()",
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

CloudResult<ServerHistory> CloudRecordStore::serverHistory() {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto run = [&]() -> CloudResult<ServerHistory> {
    auto db = connection();
    if (!db) return db.error();
    // Deleted records stay as tombstones, so an owner's newest number never goes down while the
    // server keeps what it stored; the change index answers it.
    auto rows = db.value()->query(
        "SELECT 'korvane_cloud.records'::pg_catalog.regclass::pg_catalog.oid::int8, "
        "coalesce((SELECT pg_catalog.max(change_seq) FROM korvane_cloud.records "
        "WHERE owner = current_user), 0)");
    if (!rows) return rows.error();
    return ServerHistory{rows->int64(0, 0), rows->int64(0, 1)};
  };
  return settle(run());
}

std::optional<CloudError> CloudRecordStore::checkAccess() {
  std::lock_guard lock(mutex_);  // one user of the connection
  auto db = connection();
  if (!db) return db.error();
  auto probe = db.value()->query("SELECT pg_catalog.count(*) FROM korvane_cloud.owner_state");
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
