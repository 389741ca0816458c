#pragma once

// A scratch pad over the stores: fetch objects, insert, change and delete them, save.
//
// A context's changes form one SQLite transaction:
//   clean      -- no pending change, no open transaction (start; after save() or rollback())
//   pending    -- objects inserted/changed/deleted in memory (insertNewObject, setters,
//                 deleteObject)
//   writing    -- pending changes written inside an open transaction on a leased connection;
//                 entered by flush(), which runs before every fetch so reads see the
//                 context's own changes, and by writePendingChanges()
//   clean again -- save() commits (or, on failure, rolls back and reports the error);
//                 rollback() or destruction rolls back.
// Invariants:
//   1. hasChanges() is true exactly when save() would write something.
//   2. Nothing of a context is visible to other connections before save() commits, and a
//      failed save leaves nothing behind (the transaction is rolled back, the changes dropped).
//   3. A context holds a connection only while its transaction is open; a read outside a
//      transaction borrows one for that read, so it sees every committed write (WAL).
//   4. A save records which objects it inserted, updated and deleted in the history of the stores
//      that track them, inside the same transaction (see persistent_history.hpp).
//   5. Every member takes the context's mutex, so performAndWait() from any thread is
//      serialised with the context's other users.
//   6. Writes run with performInSavepoint() share the open transaction, each in a savepoint of
//      its own, except the write that begins the transaction, which the transaction's rollback
//      undoes, and a write that comes down to one statement, which SQLite undoes alone: a write
//      that cannot be written is rolled back alone, and what it wrote leaves
//      the record the history is made from. When SQLite ends the whole transaction instead (a
//      full disk, an I/O error), every later write and the save answer that error: nothing is
//      committed, and no write runs outside the transaction.
//   7. A save counts in savesThatWrote() only when its commit wrote pages to the store files.
//      One whose changes SQLite finds already stored (an update to the values a row holds)
//      commits without writing a page, so it succeeds on a full disk too: its success says
//      nothing of whether the files can be written.
//   8. What a context keeps of a transaction grows with its pending objects and with the runs of
//      consecutive objectIDs it wrote (StoreChanges), not with the rows written: a long write
//      that writes its objects out as it goes (writePendingChanges()) and lets them go holds
//      little, however many rows it adds or deletes.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/connection_lease.hpp"
#include "platform/store/managed_object.hpp"
#include "platform/store/predicate.hpp"
#include "platform/store/row_values.hpp"
#include "platform/store/store_changes.hpp"
#include "platform/store/store_error.hpp"
#include "platform/store/transaction.hpp"

namespace platform {

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
 public:
  enum class ConcurrencyType { mainQueue, privateQueue };
  enum class MergePolicy { error, mergeByPropertyObjectTrump, mergeByPropertyStoreTrump };
  using LeaseProvider = std::function<Result<ConnectionLease, StoreError>()>;
  using SaveObserver = std::function<void(const StoreChanges&)>;

  /// A context over the stores a LeaseProvider gives access to. When `ownsTransactions` is false
  /// the context writes into a transaction that its creator opened and commits (migrations);
  /// save() then only writes pending changes.
  static std::shared_ptr<ManagedObjectContext> make(ConcurrencyType type,
                                                    std::shared_ptr<const ManagedObjectModel> model,
                                                    LeaseProvider leases,
                                                    bool ownsTransactions = true);
  ~ManagedObjectContext();

  ConcurrencyType concurrencyType() const { return type_; }
  const ManagedObjectModel& model() const { return *model_; }

  /// Runs the block with the context to itself, on the calling thread.
  void performAndWait(const std::function<void()>& block);

  Result<std::vector<std::shared_ptr<ManagedObject>>, StoreError> fetch(
      const FetchRequest& request);
  /// The first object the request finds (its fetchLimit is taken as 1), or null when none.
  Result<std::shared_ptr<ManagedObject>, StoreError> fetchFirst(FetchRequest request);
  Result<std::size_t, StoreError> count(const FetchRequest& request);
  /// A bulk read: the named attributes of the matching objects, straight from their rows in the
  /// request's order, without making objects. `row` runs once per row, inside the read (it
  /// must not use the context); answers the number of rows. Sees the context's own changes.
  Result<std::size_t, StoreError> readRows(const FetchRequest& request,
                                           const std::vector<std::string>& attributes,
                                           const std::function<void(const RowValues&)>& row);

  /// A new object of the entity; an entity the model lacks stops the program.
  std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
  void deleteObject(const std::shared_ptr<ManagedObject>& object);

  bool hasChanges() const;
  /// Writes the pending changes into the open transaction now (inside performInSavepoint(),
  /// into the running write's savepoint), so that a write of many objects need not hold them
  /// all: what it let go of once written stays written. The error when they cannot be written;
  /// inside performInSavepoint() the write has then failed (it is undone, as for any failure).
  Result<void, StoreError> writePendingChanges();
  /// The most changed objects that waited at once to be written since the last save or rollback:
  /// what the writes of the transaction held (invariant 8).
  std::size_t mostPendingObjects() const;
  /// Writes and commits every change as one transaction. Nothing to do answers success.
  Result<void, StoreError> save();
  /// How many of this context's saves wrote to the store files (see invariant 7).
  std::uint64_t savesThatWrote() const;
  /// Drops every change not yet saved.
  void rollback();
  /// One of several writes committed together by one save(): runs `write`, then writes what
  /// it changed inside a savepoint of the context's transaction (begun if none is open; a
  /// write that changes nothing begins neither, so it may write through a connection of its
  /// own; an updateFirst() begins them even when nothing matched). A write whose changes cannot be
  /// written is rolled back alone and its error answered; the writes before it stay for save(). See
  /// invariant 6 for a transaction SQLite ended.
  Result<void, StoreError> performInSavepoint(const std::function<void()>& write);
  /// An attribute's new value for updateFirst().
  using Assignment = std::pair<std::string_view, Value>;
  /// Sets `values` on the stored object of the request's entity with the lowest objectID of
  /// those its predicate matches, by its key, without making the object (the recorder
  /// rewrites its trip's header every fix). The change is written, undone and recorded like a
  /// changed object's (history, save observer). Answers whether an object matched; the request's
  /// sort and limit are not used. A key the entity lacks is an error; an absent value for a
  /// required attribute stops the program.
  Result<bool, StoreError> updateFirst(const FetchRequest& request,
                                       const std::vector<Assignment>& values);
  /// Called by the write performInSavepoint() runs: the write is refused with `error`. Nothing
  /// it changed is kept, nothing more of it is written, and performInSavepoint() answers the
  /// error. Outside such a write it stops the program.
  void refuseWrite(StoreError error);

  void setMergePolicy(MergePolicy policy);
  MergePolicy mergePolicy() const;
  /// Reads always see committed writes; the flag is kept for callers that set it.
  void setAutomaticallyMergesChangesFromParent(bool merges);
  bool automaticallyMergesChangesFromParent() const;
  /// Called after each successful save, on the saving thread, outside the context's lock.
  void setSaveObserver(SaveObserver observer);

 private:
  friend class ManagedObject;
  ManagedObjectContext(ConcurrencyType type, std::shared_ptr<const ManagedObjectModel> model,
                       LeaseProvider leases, bool ownsTransactions);
  /// A read's common part: its entity, the connection to use and " FROM ... WHERE ...".
  struct Query {
    const EntityDescription* entity = nullptr;
    ConnectionLease borrowed;  // held for this read when no transaction is open
    Database* db = nullptr;
    std::string from;
    std::vector<Value> values;  // bound in order
  };
  Result<Query, StoreError> beginQuery(const FetchRequest& request);
  /// " ORDER BY ... LIMIT ?" of a request, checked against the entity.
  static Result<std::string, StoreError> orderAndLimit(const EntityDescription& entity,
                                                       const FetchRequest& request);
  static void bindQuery(Statement& s, const Query& query, const FetchRequest& request);
  void objectDidChange(const std::shared_ptr<ManagedObject>& object);
  /// Notes how many objects wait now, after one was added to a pending list.
  void notePending();
  bool hasPendingChanges() const;
  /// Writes pending changes into the open (or a new) transaction.
  Result<void, StoreError> flush();
  /// Leases a connection and opens the transaction and the running write's savepoint, as
  /// needed before a change is written.
  Result<void, StoreError> openForWriting();
  Result<void, StoreError> leaseConnection();
  /// A flush that failed: drops the write in a savepoint, else the whole transaction.
  Result<void, StoreError> failed(StoreError error);
  Result<void, StoreError> beginTransaction();
  /// Inside performInSavepoint(), the write's savepoint, opened by its first flush.
  Result<void, StoreError> openSavepoint();
  Result<void, StoreError> writePending(Database& db);
  Result<void, StoreError> writeObject(Database& db, const StoreBinding& binding,
                                       ManagedObject& object, bool insert);
  Result<const std::string*, StoreError> table(const StoreBinding& binding,
                                               const std::string& entity) const;
  /// The SQL that writes objects of an entity into a table, made once: the same few are
  /// written every fix.
  struct ObjectWriteSql {
    const EntityDescription* entity;
    std::string table;
    std::string insert;
    std::string update;
    std::string remove;
  };
  const ObjectWriteSql& objectWriteSql(const EntityDescription& entity,
                                       const std::string& tableName);
  void abandonTransaction();
  /// Writes the open transaction's history into the stores that track it, before the commit.
  Result<void, StoreError> recordHistory();
  std::shared_ptr<const EntityDescription> entityPointer(const EntityDescription* entity) const;

  /// The checks and SQL of an updateFirst() by the keys it sets and the shape of its condition,
  /// kept for the next one, with the row it changed last.
  struct UpdateShape {
    const EntityDescription* entity = nullptr;  // null until it learnt a set of keys
    std::vector<std::string> keys;
    std::vector<bool> required;          // by key: the attribute may not be absent
    std::string assignments;             // "a" = ?, "b" = ?
    std::optional<Predicate> condition;  // `where` was compiled from a predicate of this shape
    std::string where;
    std::string table;  // the statements below are made for this table and condition
    std::string find;
    std::string update;
    std::string updateIfMatches;  // `update` that also asks the condition
    /// The row the latest call changed, and the connection and its data version when it was
    /// the first match (or when this context committed after). While the version holds only
    /// this context wrote since, so it is still the first match if it still matches: the
    /// recorder's header needs no lookup then.
    struct KeptRow {
      std::int64_t objectID;
      std::uint64_t connection;
      std::uint64_t dataVersion;
    };
    std::optional<KeptRow> kept;
    std::vector<const Value*> whereValues;  // of the running call, bound in order
    /// Whether it holds the SQL for setting these keys of `entity`.
    bool sets(const EntityDescription* entity, const std::vector<Assignment>& values) const;
    /// Learns the keys; a key the entity lacks, or none at all, is an error.
    Result<void, StoreError> learn(const EntityDescription* entity,
                                   const std::vector<Assignment>& values);
    /// Learns the condition's SQL unless it has it for this shape; a key the entity lacks is an
    /// error.
    Result<void, StoreError> learnCondition(const std::optional<Predicate>& predicate);
    /// Makes the statements for `tableName` unless it has them.
    void prepareFor(const std::string& tableName);
  };

  const ConcurrencyType type_;
  const std::shared_ptr<const ManagedObjectModel> model_;
  const LeaseProvider leases_;
  const bool ownsTransactions_;

  mutable std::recursive_mutex mutex_;  // guards every member below
  MergePolicy mergePolicy_ = MergePolicy::error;
  bool mergesFromParent_ = false;
  std::shared_ptr<const SaveObserver> saveObserver_;  // shared: a save takes it without a copy
  std::vector<std::shared_ptr<ManagedObject>> inserted_;
  std::vector<std::shared_ptr<ManagedObject>> updated_;
  std::vector<std::shared_ptr<ManagedObject>> deleted_;
  std::size_t mostPending_ = 0;  // the most of the three lists above at once; see invariant 8
  ConnectionLease lease_;        // held while transaction_ is open
  std::optional<Transaction> transaction_;  // open while written changes await save()
  bool wroteChanges_ = false;               // the open transaction holds changes
  StoreChanges written_;                    // what the open transaction holds
  bool inSavepoint_ = false;                // performInSavepoint() runs its write
  /// What undoes the running write: nothing yet (it wrote nothing), its savepoint, the
  /// transaction it began (it is the transaction's first write), or SQLite's rollback of its
  /// one statement (all it left to write is one statement, in a transaction already open).
  enum class WriteScope { none, savepoint, transaction, statement };
  WriteScope writeScope_ = WriteScope::none;
  std::optional<StoreError> savepointFailure_;  // the running write's, once it failed
  std::optional<StoreError> transactionLost_;   // why SQLite ended the open transaction
  std::uint64_t savesThatWrote_ = 0;            // invariant 7
  UpdateShape updateShape_;                     // of the latest updateFirst()
  std::vector<ObjectWriteSql> objectWriteSql_;  // by entity and table, as written so far
};

}  // namespace platform
