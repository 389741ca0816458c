#pragma once

// What a mirror keeps in the store file it mirrors: this install's device identifier, how far it
// has exported the store's history and imported the server's changes, and which record each
// mirrored object is.
//
// Tables (made on first use, in the store file; program text only, values always bound):
//   "_MirrorState" (key TEXT PRIMARY KEY, value)       deviceID, deviceFile, exportedToken,
//                                                      serverToken
//   "_MirrorRecord" (entity, objectID, recordName UNIQUE, changeTag, changeSequence)
// Invariants:
//   1. An object has at most one record and a record names at most one object.
//   2. changeTag and changeSequence are those of the last server copy this install saved or
//      applied; a server copy with a sequence at or below it is already known here.
//   3. The device identifier belongs to the store file it was made in (deviceFile names that
//      file): a copy of the file, as a copied data folder or a restored backup holds, makes one of
//      its own when it is opened, so two installs never name themselves alike, never pass over
//      each other's changes as their own and never give their new records one name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/database.hpp"

namespace platform {

struct MirroredRecord {
  std::string entity;
  std::int64_t objectID = 0;
  std::string recordName;
  std::string changeTag;            // empty while the server has no copy
  std::int64_t changeSequence = 0;  // 0 while the server has no copy
};

class MirrorMetadata {
 public:
  explicit MirrorMetadata(Database& db) : db_(db) {}

  struct DeviceIdentity {
    std::string deviceID;
    std::optional<std::string> replaced;  // the one the file held, when it was another file's
  };

  Result<void, StoreError> createTables();
  /// This install's identifier: made once for the store file and kept while it is that file.
  Result<DeviceIdentity, StoreError> deviceID();
  Result<std::int64_t, StoreError> token(const std::string& key);
  Result<void, StoreError> setToken(const std::string& key, std::int64_t value);

  Result<std::optional<MirroredRecord>, StoreError> recordFor(const std::string& entity,
                                                              std::int64_t objectID);
  Result<std::optional<MirroredRecord>, StoreError> recordNamed(const std::string& recordName);
  Result<void, StoreError> save(const MirroredRecord& record);
  Result<void, StoreError> remove(const std::string& recordName);

  /// Objects of the entity that have no record yet.
  Result<std::vector<std::int64_t>, StoreError> unmirroredObjects(const std::string& entity);
  /// Records of the entity whose object is gone.
  Result<std::vector<MirroredRecord>, StoreError> orphanedRecords(const std::string& entity);

  static constexpr const char* kExportedToken = "exportedToken";
  static constexpr const char* kServerToken = "serverToken";

 private:
  StoreError failed(const Statement& s) const;
  std::vector<MirroredRecord> readRecords(Statement& s);
  /// Runs `sql` with the record's fields bound as ?1..?5 in the order of the table's columns.
  Result<void, StoreError> run(const std::string& sql, const MirroredRecord& record);

  Database& db_;
};

}  // namespace platform
