/*
 * Keeps what mirroring has to remember inside the store's own database: named values such as the
 * device identity and the server tokens in one table, and in another a row pairing an object with
 * its record name, change tag and change sequence. createTables() has to run before the other
 * methods, since they query both tables unconditionally. Reads go through cached statements and
 * report failure from the statement they ran. The change tag links the methods:
 * forgetServerCopies() empties it, and unmirroredObjects() then lists those objects again although
 * their rows and names remain.
 */
#include "platform/cloud/mirror_metadata.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/foundation/uuid.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

/// What tells a store file from a copy of it: the file system's device and number for the file,
/// and when the file was made where the file system keeps that. A copy gets another number, or
/// on another file system at least another time of making.
std::string fileIdentity(const std::filesystem::path& file) {
  // An empty result means the file could not be examined. deviceID() relies on that to keep a
  // stored identity rather than take the file for a copy.
  struct statx info {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0) return {};
  std::string identity = std::to_string(info.stx_dev_major) + ":" +
                         std::to_string(info.stx_dev_minor) + ":" + std::to_string(info.stx_ino);
  if (info.stx_mask & STATX_BTIME) {
    identity +=
        "@" + std::to_string(info.stx_btime.tv_sec) + "." + std::to_string(info.stx_btime.tv_nsec);
  }
  return identity;
}

// readRecords() reads these columns by position and run() binds its values in the same order, so a
// change here must be made in both.
constexpr const char* kMirroredRecordColumns =
    "\"entity\", \"objectID\", \"recordName\", \"changeTag\", \"changeSequence\"";

}  // namespace

StoreError MirrorMetadata::failed(const Statement& s) const {
  return makeSqliteError(s.errorCode(), s.errorMessage(), db_.path());
}

Result<void, StoreError> MirrorMetadata::createTables() {
  // The value column has no declared type, so SQLite keeps text as text and integers as integers,
  // which the type checks in deviceID() and token() depend on. A record row is unique in two ways,
  // by object and by record name.
  if (!db_.execute("CREATE TABLE IF NOT EXISTS \"_MirrorState\" (\"key\" TEXT PRIMARY KEY NOT "
                   "NULL, \"value\");"
                   "CREATE TABLE IF NOT EXISTS \"_MirrorRecord\" (\"entity\" TEXT NOT NULL, "
                   "\"objectID\" INTEGER NOT NULL, \"recordName\" TEXT NOT NULL UNIQUE, "
                   "\"changeTag\" TEXT NOT NULL, \"changeSequence\" INTEGER NOT NULL, "
                   "PRIMARY KEY (\"entity\", \"objectID\"))")) {
    return db_.lastError();
  }
  return {};
}

Result<bool, StoreError> MirrorMetadata::hasDeviceID() {
  // SELECT EXISTS yields a row even when the key is absent, so any other step result is a failure.
  Statement s = db_.cachedStatement(
      "SELECT EXISTS (SELECT 1 FROM \"_MirrorState\" WHERE \"key\" = 'deviceID')");
  if (s.step() != StepResult::row) return failed(s);
  return s.columnInt64(0) != 0;
}

Result<MirrorMetadata::DeviceIdentity, StoreError> MirrorMetadata::deviceID(
    const Inheritance& inherit, const FirstIdentity& first) {
  const std::string file = fileIdentity(db_.path());
  // Reading the old identity, writing the new one and running the callback share one transaction,
  // and the commit comes only after the callback succeeded.
  Transaction transaction(db_);
  if (auto begun = transaction.begin(); !begun.ok()) return begun.error();
  // A missing key and a value that is not text both read as no value; only a failed statement is
  // an error.
  auto read = [this](const char* key) -> Result<std::optional<std::string>, StoreError> {
    Statement s = db_.cachedStatement("SELECT \"value\" FROM \"_MirrorState\" WHERE \"key\" = ?");
    s.bindText(0, key);
    if (s.step() == StepResult::row && s.columnIsText(0)) return std::optional(s.columnText(0));
    if (!s.succeeded()) return failed(s);
    return std::optional<std::string>();
  };
  auto stored = read("deviceID");
  if (!stored) return stored.error();
  auto storedFile = read("deviceFile");
  if (!storedFile) return storedFile.error();
  DeviceIdentity identity{stored.value().value_or(""), std::nullopt};
  // A file that cannot be told apart keeps what it has.
  if (!stored.value() || (!file.empty() && storedFile.value() != file)) {
    // Reached when no identity is stored, or when the file can be examined and differs from the
    // one noted, a missing note included. The old identity, if there was one, moves into
    // `replaced`, which decides the callback below: inherit for a copy, first for a store never
    // named.
    identity = {makeUUIDString(), stored.value()};
    Statement write = db_.cachedStatement(
        "INSERT OR REPLACE INTO \"_MirrorState\" (\"key\", \"value\") VALUES ('deviceID', ?1), "
        "('deviceFile', ?2)");
    write.bindText(0, identity.deviceID);
    write.bindText(1, file);
    if (!write.run()) return failed(write);
    if (identity.replaced && inherit) {
      if (auto inherited = inherit(*identity.replaced); !inherited.ok()) return inherited.error();
    }
    if (!identity.replaced && first) {
      if (auto named = first(); !named.ok()) return named.error();
    }
  }
  if (auto committed = transaction.commit(); !committed.ok()) return committed.error();
  return identity;
}

Result<std::int64_t, StoreError> MirrorMetadata::token(const std::string& key) {
  Statement s = db_.cachedStatement("SELECT \"value\" FROM \"_MirrorState\" WHERE \"key\" = ?");
  s.bindText(0, key);
  // A token never set, or not stored as an integer, reads as 0, the same value
  // forgetServerCopies() resets to.
  if (s.step() == StepResult::row && s.columnIsInteger(0)) return s.columnInt64(0);
  if (!s.isValid()) return failed(s);
  return std::int64_t{0};
}

Result<void, StoreError> MirrorMetadata::setToken(const std::string& key, std::int64_t value) {
  // Opens no transaction of its own, so forgetServerCopies() can make two of these writes part of
  // its own.
  Statement s = db_.cachedStatement(
      "INSERT OR REPLACE INTO \"_MirrorState\" (\"key\", \"value\") VALUES (?, ?)");
  s.bindText(0, key);
  s.bindInt64(1, value);
  if (!s.run()) return failed(s);
  return {};
}

Result<std::int64_t, StoreError> MirrorMetadata::acknowledgedChange() {
  auto token = this->token(kServerToken);
  if (!token) return token.error();
  // Either source may be ahead. With a token of 40 and records up to sequence 57 the answer is 57;
  // with no records, coalesce gives 0 and the token stands.
  Statement s =
      db_.cachedStatement("SELECT coalesce(max(\"changeSequence\"), 0) FROM \"_MirrorRecord\"");
  if (s.step() != StepResult::row) return failed(s);
  return std::max(token.value(), s.columnInt64(0));
}

Result<std::int64_t, StoreError> MirrorMetadata::forgetServerCopies(std::int64_t incarnation) {
  // Tags, sequences and both tokens change together. If the sequences were cleared but the server
  // token stayed at 40, acknowledgedChange() would still answer 40.
  Transaction transaction(db_);
  if (auto begun = transaction.begin(Transaction::Mode::immediate); !begun.ok()) {
    return begun.error();
  }
  // A record with no change tag is one the server has no copy of: the next export sends it
  // under its name (invariant 4).
  Statement forget = db_.cachedStatement(
      "UPDATE \"_MirrorRecord\" SET \"changeTag\" = '', \"changeSequence\" = 0");
  if (!forget.run()) return failed(forget);
  // Read before the tokens are written, because those inserts would replace the count. It covers
  // every record row, also those whose tag was already empty.
  const std::int64_t records = db_.changes();
  if (auto reset = setToken(kServerToken, 0); !reset.ok()) return reset.error();
  if (auto known = setToken(kServerIncarnation, incarnation); !known.ok()) return known.error();
  if (auto committed = transaction.commit(); !committed.ok()) return committed.error();
  return records;
}

std::vector<MirroredRecord> MirrorMetadata::readRecords(Statement& s) {
  std::vector<MirroredRecord> records;
  // The loop ends on an error just as it does at the end of the rows, so callers check succeeded()
  // before they use the list.
  while (s.step() == StepResult::row) {
    records.push_back(
        {s.columnText(0), s.columnInt64(1), s.columnText(2), s.columnText(3), s.columnInt64(4)});
  }
  return records;
}

Result<std::optional<MirroredRecord>, StoreError> MirrorMetadata::recordFor(
    const std::string& entity, std::int64_t objectID) {
  // Made once: an export asks for every object it sends.
  static const std::string sql = std::string("SELECT ") + kMirroredRecordColumns +
                                 " FROM \"_MirrorRecord\" WHERE \"entity\" = ? AND "
                                 "\"objectID\" = ?";
  Statement s = db_.cachedStatement(sql);
  s.bindText(0, entity);
  s.bindInt64(1, objectID);
  // The primary key allows at most one row here, so the front element is the whole answer.
  auto records = readRecords(s);
  if (!s.succeeded()) return failed(s);
  if (records.empty()) return std::optional<MirroredRecord>();
  return std::optional<MirroredRecord>(std::move(records.front()));
}

Result<std::optional<MirroredRecord>, StoreError> MirrorMetadata::recordNamed(
    const std::string& recordName) {
  static const std::string sql = std::string("SELECT ") + kMirroredRecordColumns +
                                 " FROM \"_MirrorRecord\" WHERE \"recordName\" = ?";
  Statement s = db_.cachedStatement(sql);
  s.bindText(0, recordName);
  auto records = readRecords(s);
  if (!s.succeeded()) return failed(s);
  // An unknown name is an empty optional, not an error.
  if (records.empty()) return std::optional<MirroredRecord>();
  return std::optional<MirroredRecord>(std::move(records.front()));
}

Result<void, StoreError> MirrorMetadata::run(const std::string& sql, const MirroredRecord& record) {
  // The SQL passed in must take its five parameters in exactly this order.
  Statement s = db_.cachedStatement(sql);
  s.bindText(0, record.entity);
  s.bindInt64(1, record.objectID);
  s.bindText(2, record.recordName);
  s.bindText(3, record.changeTag);
  s.bindInt64(4, record.changeSequence);
  if (!s.run()) return failed(s);
  return {};
}

Result<void, StoreError> MirrorMetadata::save(const MirroredRecord& record) {
  // REPLACE removes any row that conflicts by object or by record name. With object 1 named "x"
  // and object 2 named "y", saving object 1 as "y" leaves that single row, and object 2 has none.
  static const std::string sql = std::string("INSERT OR REPLACE INTO \"_MirrorRecord\" (") +
                                 kMirroredRecordColumns + ") VALUES (?1, ?2, ?3, ?4, ?5)";
  return run(sql, record);
}

Result<void, StoreError> MirrorMetadata::remove(const std::string& recordName) {
  // Removing a name that has no row succeeds and changes nothing.
  Statement s = db_.cachedStatement("DELETE FROM \"_MirrorRecord\" WHERE \"recordName\" = ?");
  s.bindText(0, recordName);
  if (!s.run()) return failed(s);
  return {};
}

Result<std::vector<std::int64_t>, StoreError> MirrorMetadata::objectsWithout(
    const std::string& entity, const std::string& recordCondition) {
  // The entity name comes from the compiled model and is quoted; values are bound.
  Statement s = db_.cachedStatement("SELECT o.\"objectID\" FROM " + quoteIdentifier(entity) +
                                    " o WHERE NOT EXISTS (SELECT 1 FROM \"_MirrorRecord\" m "
                                    "WHERE m.\"entity\" = ? AND m.\"objectID\" = o.\"objectID\"" +
                                    recordCondition + ") ORDER BY o.\"objectID\"");
  s.bindText(0, entity);
  std::vector<std::int64_t> objects;
  while (s.step() == StepResult::row) objects.push_back(s.columnInt64(0));
  if (!s.succeeded()) return failed(s);
  return objects;
}

Result<std::vector<std::int64_t>, StoreError> MirrorMetadata::unmirroredObjects(
    const std::string& entity) {
  // A row with an empty tag does not count here, so an object that has a name but no server copy
  // is listed along with those that have no row.
  return objectsWithout(entity, " AND m.\"changeTag\" <> ''");
}

Result<std::vector<MirroredRecord>, StoreError> MirrorMetadata::orphanedRecords(
    const std::string& entity) {
  // The reverse of objectsWithout(): rows whose object is no longer in the entity's table. The tag
  // is not looked at, so rows without a server copy are returned too.
  Statement s =
      db_.cachedStatement(std::string("SELECT ") + kMirroredRecordColumns +
                          " FROM \"_MirrorRecord\" m WHERE m.\"entity\" = ? AND NOT "
                          "EXISTS (SELECT 1 FROM " +
                          quoteIdentifier(entity) + " o WHERE o.\"objectID\" = m.\"objectID\")");
  s.bindText(0, entity);
  auto records = readRecords(s);
  if (!s.succeeded()) return failed(s);
  return records;
}

}  // namespace platform
