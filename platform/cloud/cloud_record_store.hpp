#pragma once

// Record operations on the private cloud database, as a mirror needs them. Calls block on the
// network: they belong on a worker queue, never on the main thread.
//
// Invariants:
//   1. One connection, opened on first use and after it broke; each new one is checked against
//      the schema (cloud_schema::verify) before it is used. `mutex_` serialises every call, so the
//      connection has one user at a time.
//   2. A batch of saves is one transaction: either every accepted record of it is stored, or
//      none (an error answers the whole batch). A record whose server copy changed since the
//      saving install saw it (its change tag differs) is not stored; it comes back as a conflict
//      with the server's copy, and the rest of the batch goes on.
//   3. Each stored record gets a new change tag (the batch's random identifier and the record's
//      place in it) and a change sequence the server assigns. The owner's counter row is locked
//      for the whole transaction, so an owner's sequences are handed out in commit order and a
//      reader that has seen sequence N never later finds a new change below N; and the owner's
//      changes numbered between the count a batch found and its last number are that batch's.
//   4. A read of changes takes none beyond the owner's counter (the server keeps it, no member
//      sets it): such a record is set aside with a line, so that it cannot carry the token past
//      the changes that come after it.
//   5. What a read holds is bounded before it is parsed: a record whose texts pass
//      kMaxRecordBytes comes without its fields (but a bounded few of the small ones, whatever
//      its number of fields) and with its long texts cut, and is set aside; a page of changes ends
//      once its records pass kMaxPageBytes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/cloud/cloud_container.hpp"
#include "platform/cloud/cloud_record.hpp"
#include "platform/cloud/pg_connection.hpp"

namespace platform {

struct RecordSave {
  CloudRecord record;  // type, name, zone, fields, modificationDate, modifiedByDevice, deleted
  /// The tag of the server copy the saving install last saw; none when it knows of none.
  std::optional<std::string> expectedChangeTag;
  /// Store it whatever the server holds (the install resolved a conflict in its own favour).
  bool overwrite = false;
  /// The saving install never heard back for this name: it is inserted without a look-up. A
  /// server copy found after all is stored over when it is the same install's (a save whose
  /// answer was lost) or deleted (an object the name was made for before); any other is a
  /// conflict.
  bool newName = false;
};

/// What the server keeps about a stored save besides the save itself.
struct SavedRecord {
  std::string changeTag;            // empty for a deletion the server never needed
  std::int64_t changeSequence = 0;  // 0 for a deletion the server never needed
  Date creationDate;                // of the server's first copy
};

struct RecordSaveResult {
  std::string recordName;
  std::optional<SavedRecord> saved;     // stored (fields as saved; no copy of them comes back)
  std::optional<CloudRecord> conflict;  // the server's copy, when the save met a newer one
};

/// A stretch of an owner's change sequence: the numbers above `after`, up to `upTo`.
struct ChangeSpan {
  std::int64_t after = 0;
  std::int64_t upTo = 0;
};

/// A record a read of changes set aside.
struct UnreadableRecord {
  std::string why;  // one line naming the record and why
  /// What could be read of it (its type, name, change and the fields that could be read), when the
  /// token passes over it; none for one it stops before.
  std::optional<CloudRecord> readable;
};

struct RecordChanges {
  std::vector<CloudRecord> records;  // in change order; deleted ones are tombstones
  /// Records that cannot be read (a newer app's kind of field, a number no double holds, a date
  /// that is no time, more than a record may hold), each with why; the token passes over them.
  std::vector<UnreadableRecord> unreadable;
  std::int64_t token = 0;  // the server change token to ask from next time
  bool moreComing = false;
};

/// What the server holds of an owner's changes, to tell whether it still holds what it
/// acknowledged.
struct ServerHistory {
  std::int64_t incarnation = 0;   // the records table's identity: another once the schema is made
                                  // anew or restored into a new database
  std::int64_t newestChange = 0;  // the highest change number of the owner's records (0: none)
};

class CloudRecordStore {
 public:
  explicit CloudRecordStore(pg::ConnectionString target);

  /// Saves (or, for records marked deleted, deletes) a batch of one zone in one transaction. The
  /// answers come in the order of the batch; a name given twice keeps its last save. `numbered`,
  /// when given, is set to the span of the owner's changes the batch holds alone: none of the
  /// owner's changes in it is another save's.
  CloudResult<std::vector<RecordSaveResult>> saveRecords(const std::vector<RecordSave>& batch,
                                                         ChangeSpan* numbered = nullptr);
  /// Changes of a zone after a server change token (0: from the start), at most `limit` and as
  /// many as a page may hold (invariant 5). With `notBy`, the records whose last save came from
  /// that device are passed over (the token still moves past them): an install need not take
  /// back what it sent itself.
  CloudResult<RecordChanges> fetchChanges(const std::string& zone, std::int64_t sinceToken,
                                          int limit,
                                          const std::optional<std::string>& notBy = std::nullopt);
  /// A record by name (also a tombstone); none when the server never had it.
  CloudResult<std::optional<CloudRecord>> fetchRecord(const std::string& zone,
                                                      const std::string& recordName);
  /// The server's incarnation and the connected owner's newest change.
  CloudResult<ServerHistory> serverHistory();
  /// Remembers how far a device has read the changes.
  std::optional<CloudError> saveDeviceToken(const std::string& device, std::int64_t token);

  std::optional<CloudError> saveSubscription(const QuerySubscription& subscription);
  CloudResult<std::vector<QuerySubscription>> subscriptions();
  /// Cancels the statement a call runs now, from any thread: that call fails at once. A call that
  /// starts later runs as usual.
  void cancelRunning();
  /// Checks that the server answers and the role may sync through the schema.
  std::optional<CloudError> checkAccess();
  /// The channel this role's change notifications arrive on.
  CloudResult<std::string> notificationChannel();

 private:
  CloudResult<pg::PgConnection*> connection();
  /// Drops a broken connection, so the next call connects anew.
  template <typename T>
  CloudResult<T> settle(CloudResult<T> result);
  std::optional<CloudError> settle(std::optional<CloudError> error);

  const pg::ConnectionString target_;
  std::mutex mutex_;  // guards connection_ and every use of it
  std::unique_ptr<pg::PgConnection> connection_;
  std::mutex cancelMutex_;  // guards canceller_, set with each new connection
  std::shared_ptr<pg::PgCanceller> canceller_;
};

}  // namespace platform
