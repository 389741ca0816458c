#pragma once

// What a mirror keeps in the store file it mirrors: this install's device identifier, how far it
// has exported the store's history and imported the server's changes, and which record each
// mirrored object is.
//
// Tables (made on first use, in the store file; program text only, values always bound):
//   "_MirrorState" (key TEXT PRIMARY KEY, value)       deviceID, deviceFile, exportedToken,
//                                                      serverToken, serverIncarnation
//   "_MirrorRecord" (entity, objectID, recordName UNIQUE, changeTag, changeSequence)
// Invariants:
//   1. An object has at most one record and a record names at most one object.
//   2. changeTag and changeSequence are those of the last server copy this install saved or
//      applied; a server copy with a sequence at or below it is already known here.
//   3. The device identifier belongs to the store file it was made in (deviceFile names that
//      file), and is given to the file before anything is written to it or sent from it,
//      whether or not it is mirrored (giveMirrorIdentity()): a copy of the file, as a copied data
//      folder or a restored backup holds, makes one of its own before it holds or sends anything
//      of its own, so two installs never name themselves alike, never pass over each other's
//      changes as their own and never give their new records one name.
//   4. What a copy held when it named itself anew and had not sent yet keeps the names the
//      identifier it copied gives it, so the two copies send it under one name and the server
//      keeps one record of it, whichever sends first. What a file held when it got its first
//      identifier (one made before files had one from the start) is named by what it is, alike in
//      every copy. Both are derived from a few rows when first needed (MirrorNames): an object
//      has a record row once the server has its record.
//   5. What the server acknowledged (the server token and every record's change sequence) is
//      trusted only while the server still holds it: a server whose records table is another
//      (the schema made anew, a restore into a new database) or whose newest change of the
//      owner is below what this install acknowledged (records emptied by a crash, a restore from
//      an older dump) had its history reset, and the install forgets every server copy
//      (forgetServerCopies()), so it sends again whatever it holds and reads the server from the
//      start, as a sync engine does when the server's change history is reset.

#include <cstdint>
#include <functional>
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

  /// Runs with the identifier a copied store file held, in the transaction that names the copy
  /// anew.
  using Inheritance = std::function<Result<void, StoreError>(const std::string& previous)>;
  /// Runs in the transaction that gives a store file that never had one its identifier.
  using FirstIdentity = std::function<Result<void, StoreError>()>;

  Result<void, StoreError> createTables();
  /// Whether the store file holds an identifier (its own, or the one of the file it copies).
  Result<bool, StoreError> hasDeviceID();
  /// This install's identifier: made once for the store file and kept while it is that file. When
  /// the file is a copy, `inherit` takes over what it held under the identifier it held; when it
  /// never had one, `first` names what it holds.
  Result<DeviceIdentity, StoreError> deviceID(const Inheritance& inherit = {},
                                              const FirstIdentity& first = {});
  Result<std::int64_t, StoreError> token(const std::string& key);
  Result<void, StoreError> setToken(const std::string& key, std::int64_t value);

  Result<std::optional<MirroredRecord>, StoreError> recordFor(const std::string& entity,
                                                              std::int64_t objectID);
  Result<std::optional<MirroredRecord>, StoreError> recordNamed(const std::string& recordName);
  Result<void, StoreError> save(const MirroredRecord& record);
  Result<void, StoreError> remove(const std::string& recordName);

  /// The highest change this install holds as acknowledged by the server: its server token or
  /// the change sequence of a record it saved or applied.
  Result<std::int64_t, StoreError> acknowledgedChange();
  /// The server lost what it acknowledged (invariant 5): every record keeps its name and loses
  /// its server copy, the server token goes back to the start, and `incarnation` is the server's
  /// from now on. The number of records that will be sent again.
  Result<std::int64_t, StoreError> forgetServerCopies(std::int64_t incarnation);

  /// Objects of the entity the server has no record of yet (a named one included).
  Result<std::vector<std::int64_t>, StoreError> unmirroredObjects(const std::string& entity);
  /// Records of the entity whose object is gone.
  Result<std::vector<MirroredRecord>, StoreError> orphanedRecords(const std::string& entity);

  static constexpr const char* kExportedToken = "exportedToken";
  static constexpr const char* kServerToken = "serverToken";
  static constexpr const char* kServerIncarnation = "serverIncarnation";

 private:
  StoreError failed(const Statement& s) const;
  /// The objects of the entity with no record row that meets `recordCondition` (SQL on "m").
  Result<std::vector<std::int64_t>, StoreError> objectsWithout(const std::string& entity,
                                                               const std::string& recordCondition);
  std::vector<MirroredRecord> readRecords(Statement& s);
  /// Runs `sql` with the record's fields bound as ?1..?5 in the order of the table's columns.
  Result<void, StoreError> run(const std::string& sql, const MirroredRecord& record);

  Database& db_;
};

}  // namespace platform
