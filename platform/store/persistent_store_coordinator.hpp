#pragma once

// The loaded stores of one model and the connections over them.
//
// Each store is one SQLite file holding one configuration of the model: a table per entity
// named after it, a column per attribute named after it plus "objectID INTEGER PRIMARY KEY",
// a "_Metadata" table (modelName, schemaVersion, compatibleVersion) and PRAGMA user_version =
// schema version. Files are in WAL mode.
//
// Invariants:
//   1. A store is registered only after it was checked (an SQLite file whose schema and first
//      pages read undamaged, of this model, at the current schema version or migrated to it in
//      one transaction). A file that fails a check is never written to.
//   2. Connections see every registered store: the first as "main", the others ATTACHed as
//      "s1", "s2", ...; an entity's rows live in the first store whose configuration has it.
//      Adding a store starts a new generation; connections of older generations are closed
//      when they come back instead of being reused.
//   3. A store added with history tracking gets the history tables, and every connection's lease
//      names the stores that track each entity, so a save records its history in its transaction.
//   4. A connection is leased to one context at a time; `mutex_` guards the store list, the
//      binding and the pool.
//   5. Once the files are kept as they are, connections are only those already open: none is
//      opened by a path again, and none of the pool is closed before the coordinator goes. A
//      connection of a store handed out (openStoreConnection()) obeys too: from then on its
//      commits fail, it checkpoints nothing, and its close keeps the write-ahead log.
//   6. A read-only store is opened immutable (no lock, no shared memory, no write-ahead log
//      read) and never changed: a container's stores are all read-only or none is.
//   7. A write-ahead log is folded only into the file it was written for, judged by what the
//      file at the path holds against the record beside it (write_ahead_log_owner.hpp), never by
//      its inode or a link alone, however the run that wrote it ended, whatever copied or moved
//      the folder since and whatever part of a rescue failed. The log, the record and the owner
//      link are looked for where SQLite keeps the log: beside the file a symbolic link at the
//      path names. Before a store's path is opened, a log beside it that does not belong to the
//      file there is moved into a rescue folder, never applied, and one whose file cannot be
//      judged goes there with a copy of that file; a load
//      that cannot move it fails, and every log set aside is told (setFileNotes()).
//   8. While a store is loaded only its StoreCheckpointer carries its log into its file: the
//      coordinator's connections leave checkpoints to it, and it runs when due on a connection of
//      the pool that writes (before the run's first write, after a commit that made it due, at
//      the end), never once the files are kept. So a run that writes nothing changes nothing at
//      the path.
//   9. An empty file at the path holds no trip: it is moved into a rescue folder and a new store
//      takes the path, made whole under another name first, so the app never leaves one.
//  10. What loading a store and checking its files cost does not grow with what the store holds
//      (the checks and the steps that set files aside: store_file_checks.hpp):
//      neither reads more than the schema and the first pages of each b-tree, and a stat of the
//      files. Damage deeper in is met by SQLite when a statement reads or writes its page:
//      every connection of the stores reports it (MetDamage), and checkStoreFiles() answers it.
//      Only walkStoreContents() reads the files whole, a bounded slice at a time.
//  11. A path that holds anything but a regular file (a FIFO, a folder) fails the load before
//      SQLite opens it, and a load that fails closes its connection keeping the write-ahead log,
//      so the file stays as it was.
//  12. A file is rescued once. One that SQLite found damaged, still the file loaded (the same
//      inode, not shorter), is the program's own: it leaves its
//      path by a rename with its logs, no byte copied, so no later load opens or copies it
//      again and the app goes on with a new store. A file another program changed is never
//      moved: its contents are kept by copies, and the path is left as that program left it.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/store/connection_lease.hpp"
#include "platform/store/met_damage.hpp"
#include "platform/store/migration.hpp"
#include "platform/store/persistent_history.hpp"
#include "platform/store/persistent_store_description.hpp"
#include "platform/store/store_checkpointer.hpp"
#include "platform/store/store_contents_walk.hpp"
#include "platform/store/store_error.hpp"
#include "platform/store/store_file_checks.hpp"
#include "platform/store/store_rescue.hpp"

namespace platform {

/// How closely PersistentStoreCoordinator::checkStoreFiles() looks at the loaded stores' files;
/// neither costs more for a larger store (invariant 10).
enum class StoreFileCheck {
  /// Each path still names the file that was loaded, which has not shrunk, and the write-ahead
  /// log the connections have open is still the file at its path; and no statement met a
  /// damaged page. A stat each while the log at the path is the one last found open there; the
  /// process's open files are walked only when it is not (a new log, or one removed or replaced).
  identity,
  /// That, and each file's schema and the first pages of each of its b-trees read undamaged
  /// through a connection of its own, so pages cached by the store's connections are not what
  /// it reads.
  firstPages,
};

/// What a failed check of the files found (checkStoreFiles()), as rescueStoreFiles() keeps them.
enum class FileFinding {
  /// Another program removed, replaced or cut a file or its log: the files at the paths may be
  /// another's, so they stay there as they are.
  changedOutside,
  /// SQLite found a damaged page (MetDamage::isDamage()): a file still the one loaded, and
  /// damaged, is moved away from its path.
  damagedPages,
};

class PersistentStoreCoordinator : public std::enable_shared_from_this<PersistentStoreCoordinator> {
 public:
  static std::shared_ptr<PersistentStoreCoordinator> make(
      std::shared_ptr<const VersionedModel> model);
  /// Closes the connections; a store whose files were not kept and whose log is gone with them
  /// drops its owner link and its record (invariant 7).
  ~PersistentStoreCoordinator();

  const std::shared_ptr<const ManagedObjectModel>& managedObjectModel() const {
    return model_->current();
  }
  const VersionedModel& versionedModel() const { return *model_; }

  /// Opens, checks, migrates when needed, and registers a store. A file SQLite can only read
  /// (read-only media) is registered read-only when it is a whole store of this model as it is
  /// (invariant 6). Runs on the calling thread.
  Result<void, StoreError> addPersistentStore(const PersistentStoreDescription& description);
  /// Whether a store was registered read-only: every write to it fails.
  bool isReadOnly() const;
  std::vector<PersistentStoreDescription> persistentStores() const;
  /// The clock that stamps history transactions and dates rescue folders (the system clock
  /// unless set before loading).
  void setHistoryClock(std::shared_ptr<const Clock> clock);
  /// A warning for the program's log.
  using FileNote = std::function<void(const std::string& line)>;
  /// Where the coordinator tells what it did with the files beside its stores, and what it could
  /// not do there, which no caller asked for: a left log or an empty file set aside, an owner
  /// link, a record or a checkpoint that cannot be made. Set before loading; nothing is told
  /// without it.
  void setFileNotes(FileNote note);

  /// A connection over every registered store; an error when none is registered.
  Result<ConnectionLease, StoreError> leaseConnection();

  /// A connection of its own to the loaded store at `url`, no other store attached, for a part
  /// that works on that file alone (a store's mirror). It keeps the files as they are with the
  /// coordinator's own (invariant 5). An error when no store is loaded there, or once the files
  /// are kept. Any thread.
  Result<std::unique_ptr<Database>, StoreError> openStoreConnection(
      const std::filesystem::path& url);

  /// Whether the loaded stores' files are still the ones loaded, undamaged (see StoreFileCheck):
  /// the first damage a connection of the stores met, or the first store whose file or log was
  /// removed, replaced, cut short or damaged since it loaded, as a `corrupt` error. SQLite
  /// cannot tell when another program does that to an open file. Any thread.
  Result<void, StoreError> checkStoreFiles(StoreFileCheck depth);
  /// The first damage a connection of the stores met in a page (MetDamage), told by
  /// checkStoreFiles() at its next call; none while none was met. Any thread.
  std::optional<StoreError> metDamage() const { return metDamage_->first(); }
  /// A walk that reads the loaded stores' files whole, a slice at a time, through read-only
  /// connections of its own (invariant 10). An error when no store is loaded, or once the files
  /// are kept. Any thread; the walk belongs to one thread at a time.
  Result<std::unique_ptr<StoreContentsWalk>, StoreError> walkStoreContents();

  /// Leaves the store files as they are for the rest of the process: no connection of the
  /// stores, open now or later, checkpoints its write-ahead log into them or deletes the log
  /// when it closes, and no new connection is opened by their paths, which may name other files
  /// now: leases are of the connections already open. For files found damaged
  /// (checkStoreFiles()), so that nothing more is written into them. Any thread.
  void keepFilesAsTheyAre();
  /// Keeps what the stores hold in a new rescue folder beside the first store (see
  /// store_rescue.hpp), by what the check found (invariant 12): a store file SQLite found
  /// damaged that is still the file loaded is moved there with its logs, and a new store takes
  /// its path at the next load; of every other store, its contents as a connection already open
  /// reads them (so the files it has open are read even when their paths were removed or
  /// replaced), a copy of what its path holds, and its write-ahead log, moved away from the path.
  /// A copy that does not read back as an undamaged store is named in the problems. Call it
  /// after keepFilesAsTheyAre(). Any thread; it waits for a connection to be given back when
  /// every one is leased. A change from outside moves nothing: the files at the paths may be
  /// another program's.
  Result<StoreRescue, StoreError> rescueStoreFiles(FileFinding finding);

  /// The metadata of a store file, read without changing it; none when the file is missing,
  /// unreadable or not a store.
  static std::optional<StoreMetadata> metadataForPersistentStore(const std::filesystem::path& url);

 private:
  using FileIdentity = store_file_checks::FileIdentity;
  explicit PersistentStoreCoordinator(std::shared_ptr<const VersionedModel> model)
      : model_(std::move(model)) {}
  struct LoadedStore {
    PersistentStoreDescription description;
    std::string alias;  // "main", "s1", ...
    FileIdentity file;
    bool readOnly = false;                            // invariant 6
    std::shared_ptr<StoreCheckpointer> checkpointer;  // none when read-only (invariant 8)
    // Where SQLite keeps the store's log and the record beside it, resolved once at the load,
    // as SQLite resolved the path when it opened it: a check stats them, no more.
    std::filesystem::path logFile;
    std::filesystem::path recordFile;
    // The write-ahead log last found open at its path: while the path names it, a stat tells
    // that nothing removed or replaced it (StoreFileCheck::identity).
    std::optional<FileIdentity> log;
  };
  /// A new store file of this model without rows at the description's path, made whole under
  /// another name first (invariant 9).
  Result<void, StoreError> createStoreFile(const PersistentStoreDescription& description) const;
  /// Sets aside what must not meet SQLite at `url`: a left log that does not belong to the file
  /// there (invariant 7) or an empty file (invariant 9). The checkpointer of the file the load
  /// then finds; an error when something could not be set aside.
  Result<std::shared_ptr<StoreCheckpointer>, StoreError> setAsideBeforeOpening(
      const std::filesystem::path& url);
  void note(const std::string& line) const;
  std::shared_ptr<const Clock> clock() const;
  /// The read-only store of a file on read-only media, when it needs no change to be read.
  Result<void, StoreError> addReadOnlyStore(const PersistentStoreDescription& description);
  /// Adds a checked store to the list and the binding (invariant 1).
  void registerStore(const PersistentStoreDescription& description,
                     std::shared_ptr<StoreCheckpointer> checkpointer);
  struct Pooled {
    std::unique_ptr<Database> db;
    std::uint64_t generation = 0;
    std::uint64_t pagesWritten = 0;  // by the connection when it was leased
  };
  Result<std::unique_ptr<Database>, StoreError> openConnection(
      const std::vector<LoadedStore>& stores);
  void giveBack(Database* db);
  /// Runs the checkpoints a commit made due on `db`, a connection of the current generation that
  /// wrote and is in no transaction (invariant 8).
  void runDueCheckpoints(Database& db, const std::vector<LoadedStore>& stores);
  /// Runs one store's checkpoint on `db`; a failure to write its record or token is noted.
  void runCheckpoint(Database& db, const std::string& alias, StoreCheckpointer& checkpointer);
  /// Backs the stores at `urls` up into `folder` through a connection already open (invariant
  /// 5).
  void backUpStores(const std::vector<std::filesystem::path>& urls,
                    const std::filesystem::path& folder, std::vector<std::string>& problems);
  /// The stores whose files are the program's own and damaged (invariant 12), of those loaded.
  std::vector<std::filesystem::path> ownDamagedFiles();

  const std::shared_ptr<const VersionedModel> model_;
  mutable std::mutex mutex_;  // guards everything below
  std::vector<LoadedStore> stores_;
  std::shared_ptr<const StoreBinding> binding_;
  std::shared_ptr<const HistoryBinding> history_;  // none while no store tracks history
  std::shared_ptr<const Clock> historyClock_ = std::make_shared<SystemClock>();
  FileNote note_;
  bool keepsFiles_ = false;  // keepFilesAsTheyAre() was called
  // Told by keepFilesAsTheyAre() to the connections handed out and the checkpoints under way
  // (invariants 5, 8).
  const std::shared_ptr<FileKeeping> keeping_ = std::make_shared<FileKeeping>();
  // Told by every connection of the stores of the damage SQLite met (invariant 10).
  const std::shared_ptr<MetDamage> metDamage_ = std::make_shared<MetDamage>();
  std::condition_variable givenBack_;  // a leased connection came back
  std::uint64_t generation_ = 0;
  std::vector<Pooled> idle_;
  std::vector<Pooled> leased_;  // a few at most: found by a scan, kept without a node each
};

}  // namespace platform
