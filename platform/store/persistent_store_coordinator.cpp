#include "platform/store/persistent_store_coordinator.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/store/store_checkpointer.hpp"
#include "platform/store/store_contents_walk.hpp"
#include "platform/store/store_file_checks.hpp"
#include "platform/store/store_migrator.hpp"
#include "platform/store/store_schema.hpp"
#include "platform/store/transaction.hpp"
#include "platform/store/write_ahead_log_owner.hpp"

namespace platform {

using store_file_checks::asDamage;
using store_file_checks::fileAt;
using store_file_checks::storeError;

namespace {

/// How much of each store file a connection maps; a store larger than this reads the rest by
/// copying, as without a map.
constexpr std::int64_t kMappedBytes = std::int64_t{256} << 20;

/// Has `db`'s store `alias` commit as its description asks.
bool setSynchronous(Database& db, const std::string& alias, SynchronousMode mode) {
  const char* pragma = mode == SynchronousMode::full ? "FULL" : "NORMAL";
  return db.execute("PRAGMA " + quoteIdentifier(alias) + ".synchronous = " + pragma);
}

bool createConfigurationTables(Database& db, const ManagedObjectModel& model,
                               const std::optional<std::string>& configuration) {
  for (const EntityDescription* entity : model.entities(configuration)) {
    if (!store_schema::createTable(db, *entity, entity->name())) return false;
  }
  return true;
}

bool needsTables(Database& db, const ManagedObjectModel& model,
                 const std::optional<std::string>& configuration) {
  for (const EntityDescription* entity : model.entities(configuration)) {
    if (!store_schema::tableExists(db, entity->name())) return true;
  }
  return false;
}

/// A store's metadata and its configuration's tables, written in one transaction.
Result<void, StoreError> writeNewStore(Database& db, const ManagedObjectModel& model,
                                       const std::optional<std::string>& configuration) {
  Transaction t(db);
  if (auto begun = t.begin(); !begun.ok()) return begun;
  if (!store_schema::writeMetadata(db, model) ||
      !createConfigurationTables(db, model, configuration)) {
    return db.lastError();  // t rolls back
  }
  return t.commit();
}

}  // namespace

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::make(
    std::shared_ptr<const VersionedModel> model) {
  return std::shared_ptr<PersistentStoreCoordinator>(
      new PersistentStoreCoordinator(std::move(model)));
}

PersistentStoreCoordinator::~PersistentStoreCoordinator() {
  if (keepsFiles_) return;  // the files are as damage found them, the logs with the rescue
  // What this run committed reaches the file with a token of its own (invariant 8).
  for (const LoadedStore& store : stores_) {
    if (!store.checkpointer || !store.checkpointer->hasCommits()) continue;
    if (idle_.empty()) {
      auto opened = openConnection(stores_);
      if (!opened) break;
      idle_.push_back({std::move(opened.value()), generation_});
    }
    runCheckpoint(*idle_.front().db, store.alias, *store.checkpointer);
  }
  idle_.clear();  // the last connection to a file folds what is left of its log in, removes it
  for (const LoadedStore& store : stores_) {
    if (!store.readOnly) write_ahead_log_owner::release(store.description.url);
  }
}

std::shared_ptr<const Clock> PersistentStoreCoordinator::clock() const {
  std::lock_guard lock(mutex_);  // guards the clock
  return historyClock_;
}

Result<void, StoreError> PersistentStoreCoordinator::addPersistentStore(
    const PersistentStoreDescription& description) {
  const ManagedObjectModel& model = *model_->current();
  const auto& url = description.url;
  if (description.configuration && !model.hasConfiguration(*description.configuration)) {
    return storeError(StoreError::Code::unknownEntity,
                      "The model has no configuration " + *description.configuration, url);
  }
  // Before SQLite opens the path, which folds any log beside it into the file (invariant 7).
  auto checkpointer = setAsideBeforeOpening(url);
  if (!checkpointer) return checkpointer.error();
  const auto file = fileAt(url);
  // SQLite would open a FIFO and wait for its writer for ever, and a folder is no store.
  if (file && !S_ISREG(file->st_mode)) {
    return storeError(StoreError::Code::notADatabase,
                      "The store's path holds something that is not a file", url);
  }
  if (!file) {
    if (auto created = createStoreFile(description); !created.ok()) return created;
  }
  auto opened = Database::open(url, Database::OpenMode::readWrite);
  if (!opened) return opened.error();
  Database& db = *opened.value();
  // A store that does not load stays as it was: closing this connection after a failed check
  // must not fold a write-ahead log into the file. Loaded, the stores' own connections do that.
  db.keepWriteAheadLogOnClose();
  if (db.isReadOnly()) {
    opened.value().reset();
    return addReadOnlyStore(description);  // read-only media: the trips can still be read
  }
  // From the first write on, every checkpoint changes the file's token (invariant 8).
  db.leaveCheckpointsTo([checkpointer = checkpointer.value()](std::string_view, int pages) {
    checkpointer->logGrew(pages);
  });
  if (auto intact = store_file_checks::firstPages(db); !intact.ok()) return intact;
  // Before the first write: the record names the file its log is written for.
  if (auto started = checkpointer.value()->start(db, "main"); !started.ok()) {
    note(url.filename().string() + ": " + started.error() +
         "; a log a crash leaves may be set aside instead of folded in");
  }
  // Only the rescue of a file removed on a full disk needs the link: without it, it copies.
  if (auto claimed = write_ahead_log_owner::claim(url); !claimed.ok()) {
    note(url.filename().string() + ": " + claimed.error() +
         "; a rescue of the file needs room for a copy of it");
  }

  auto empty = store_schema::isEmpty(db);
  if (!empty) return empty.error();
  if (empty.value()) {
    if (auto written = writeNewStore(db, model, description.configuration); !written.ok()) {
      return written;
    }
  } else {
    auto metadata = store_schema::readMetadata(db);
    if (!metadata || metadata->modelName != model.name()) {
      return storeError(StoreError::Code::foreignDatabase,
                        "The file is not a store of the model " + model.name(), url);
    }
    if (!model.isCompatible(*metadata)) {
      if (metadata->schemaVersion > model.schemaVersion()) {
        return storeError(StoreError::Code::incompatibleVersion,
                          "The store was written by a newer version (schema " +
                              std::to_string(metadata->schemaVersion) + ")",
                          url);
      }
      if (!description.shouldMigrateStoreAutomatically ||
          metadata->schemaVersion < model_->oldestReadableVersion()) {
        return storeError(StoreError::Code::unmigratableVersion,
                          "The store's schema version " + std::to_string(metadata->schemaVersion) +
                              " cannot be migrated",
                          url);
      }
      if (auto migrated = migrateStore(db, *model_, metadata->schemaVersion); !migrated.ok()) {
        StoreError error = migrated.error();
        error.userInfo["NSFilePath"] = url.string();
        return error;
      }
    }
    if (needsTables(db, model, description.configuration)) {
      Transaction t(db);
      if (auto begun = t.begin(); !begun.ok()) return begun;
      if (!createConfigurationTables(db, model, description.configuration)) {
        return db.lastError();  // t rolls back
      }
      if (auto committed = t.commit(); !committed.ok()) return committed;
    }
  }
  if (description.persistentHistoryTracking && !persistent_history::createTables(db)) {
    return db.lastError();
  }
  auto mode = db.queryValue("PRAGMA journal_mode = WAL");
  if (!mode || mode->textValue() != "wal") return db.lastError();
  // What the load wrote (a migration, new tables) takes the file's new token at once.
  if (db.pagesWritten() > 0 && checkpointer.value()->isFirstWrite()) {
    runCheckpoint(db, "main", *checkpointer.value());
  }
  opened.value().reset();
  registerStore(description, std::move(checkpointer.value()));
  return {};
}

Result<std::shared_ptr<StoreCheckpointer>, StoreError>
PersistentStoreCoordinator::setAsideBeforeOpening(const std::filesystem::path& url) {
  // Invariants 7 and 9.
  auto left = store_file_checks::setAsideBeforeOpening(
      url, clock()->now(), [this](const std::string& line) { note(line); });
  if (!left) return left.error();
  return std::make_shared<StoreCheckpointer>(
      url, left.value() == write_ahead_log_owner::LeftLog::belongs, keeping_);
}

void PersistentStoreCoordinator::note(const std::string& line) const {
  FileNote note;
  {
    std::lock_guard lock(mutex_);  // guards note_
    note = note_;
  }
  if (note) note(line);
}

void PersistentStoreCoordinator::setFileNotes(FileNote note) {
  std::lock_guard lock(mutex_);  // guards note_
  note_ = std::move(note);
}

Result<void, StoreError> PersistentStoreCoordinator::createStoreFile(
    const PersistentStoreDescription& description) const {
  // Made whole under another name and renamed into place: the path never holds an empty file
  // of the program's own (invariant 9).
  const auto& url = description.url;
  const std::filesystem::path made = url.parent_path() / ("." + url.filename().string() + "-new");
  std::error_code ignored;
  std::filesystem::remove(made, ignored);  // left by a run that ended while making one
  {
    auto opened = Database::open(made, Database::OpenMode::readWriteCreate);
    if (!opened) return opened.error();
    Database& db = *opened.value();
    // The tables go into the file itself, before the log takes over the writes.
    if (auto written = writeNewStore(db, *model_->current(), description.configuration);
        !written.ok()) {
      return written;
    }
    auto mode = db.queryValue("PRAGMA journal_mode = WAL");
    if (!mode || mode->textValue() != "wal") return db.lastError();
  }
  std::filesystem::rename(made, url, ignored);
  if (ignored) {
    return storeError(StoreError::Code::sqlite,
                      "The new store file cannot be put in place: " + ignored.message(), url);
  }
  return {};
}

Result<void, StoreError> PersistentStoreCoordinator::addReadOnlyStore(
    const PersistentStoreDescription& description) {
  const ManagedObjectModel& model = *model_->current();
  const auto& url = description.url;
  auto opened = Database::open(url, Database::OpenMode::immutable);
  if (!opened) return opened.error();
  Database& db = *opened.value();
  if (auto intact = store_file_checks::firstPages(db); !intact.ok()) return intact;
  // Nothing can be made or changed in it: it must be a whole store of this model as it is.
  const auto metadata = store_schema::readMetadata(db);
  const bool asItIs = metadata && metadata->modelName == model.name() &&
                      model.isCompatible(*metadata) &&
                      !needsTables(db, model, description.configuration) &&
                      (!description.persistentHistoryTracking ||
                       store_schema::tableExists(db, "_HistoryTransaction"));
  if (!asItIs) {
    StoreError error =
        storeError(StoreError::Code::sqlite,
                   "The store is read-only and would have to be changed to be read", url);
    error.sqliteCode = SQLITE_READONLY;
    return error;
  }
  opened.value().reset();
  registerStore(description, nullptr);
  return {};
}

void PersistentStoreCoordinator::registerStore(const PersistentStoreDescription& description,
                                               std::shared_ptr<StoreCheckpointer> checkpointer) {
  const ManagedObjectModel& model = *model_->current();
  const auto& url = description.url;
  const bool readOnly = !checkpointer;
  LoadedStore store{description, "", {}, readOnly, std::move(checkpointer)};
  if (const auto file = fileAt(url)) store.file = store_file_checks::identityOf(*file);
  store.logFile = write_ahead_log_owner::logPath(url);
  store.recordFile = write_ahead_log_owner::recordPath(url);
  std::lock_guard lock(mutex_);  // guards the store list, binding and pool
  store.alias = stores_.empty() ? "main" : "s" + std::to_string(stores_.size());
  stores_.push_back(store);
  auto binding = std::make_shared<StoreBinding>(binding_ ? *binding_ : StoreBinding());
  for (const EntityDescription* entity : model.entities(description.configuration)) {
    binding->emplace(entity->name(),
                     quoteIdentifier(store.alias) + "." + quoteIdentifier(entity->name()));
  }
  binding_ = binding;
  if (description.persistentHistoryTracking) {
    auto history = std::make_shared<HistoryBinding>(history_ ? *history_ : HistoryBinding());
    history->clock = historyClock_;
    for (const EntityDescription* entity : model.entities(description.configuration)) {
      history->storeAliasByEntity.emplace(entity->name(), store.alias);
    }
    history_ = history;
  }
  ++generation_;
  idle_.clear();  // connections without the new store
}

bool PersistentStoreCoordinator::isReadOnly() const {
  std::lock_guard lock(mutex_);  // guards the store list
  return std::any_of(stores_.begin(), stores_.end(),
                     [](const LoadedStore& store) { return store.readOnly; });
}

void PersistentStoreCoordinator::setHistoryClock(std::shared_ptr<const Clock> clock) {
  std::lock_guard lock(mutex_);  // guards the clock handed to history bindings
  historyClock_ = std::move(clock);
}

std::vector<PersistentStoreDescription> PersistentStoreCoordinator::persistentStores() const {
  std::lock_guard lock(mutex_);
  std::vector<PersistentStoreDescription> result;
  for (const auto& s : stores_) result.push_back(s.description);
  return result;
}

Result<std::unique_ptr<Database>, StoreError> PersistentStoreCoordinator::openConnection(
    const std::vector<LoadedStore>& stores) {
  auto opened = Database::open(stores.front().description.url, stores.front().readOnly
                                                                   ? Database::OpenMode::immutable
                                                                   : Database::OpenMode::readWrite);
  if (!opened) return opened.error();
  Database& db = *opened.value();
  db.reportDamageTo(metDamage_);
  for (std::size_t i = 1; i < stores.size(); ++i) {
    Statement attach = db.prepare("ATTACH DATABASE ? AS " + quoteIdentifier(stores[i].alias));
    const auto& url = stores[i].description.url;
    attach.bindText(0, stores[i].readOnly ? Database::immutableURI(url) : url.string());
    if (!attach.run()) return makeSqliteError(attach.errorCode(), attach.errorMessage(), db.path());
  }
  for (const auto& store : stores) {
    if (!setSynchronous(db, store.alias, store.description.synchronous)) return db.lastError();
    // Reads map the file instead of copying each page out of it: a long trip reads thousands.
    if (!db.execute("PRAGMA " + quoteIdentifier(store.alias) +
                    ".mmap_size = " + std::to_string(kMappedBytes))) {
      return db.lastError();
    }
  }
  // Invariant 8. The pool lives with the coordinator, and a lease keeps it alive.
  db.leaveCheckpointsTo([stores](std::string_view schema, int pages) {
    for (const auto& store : stores) {
      if (store.alias == schema && store.checkpointer) store.checkpointer->logGrew(pages);
    }
  });
  db.beforeWriting([this, stores](Database& writer) {
    for (const auto& store : stores) {
      if (store.checkpointer && store.checkpointer->isFirstWrite()) {
        runCheckpoint(writer, store.alias, *store.checkpointer);
      }
    }
  });
  return std::move(opened.value());
}

Result<ConnectionLease, StoreError> PersistentStoreCoordinator::leaseConnection() {
  std::unique_lock lock(mutex_);  // guards the pool and the store list
  if (stores_.empty()) {
    StoreError e;
    e.code = StoreError::Code::noStores;
    e.description = "No persistent store is loaded";
    return e;
  }
  Pooled pooled;
  while (!pooled.db) {
    if (!idle_.empty()) {
      pooled = std::move(idle_.back());
      idle_.pop_back();
      break;
    }
    if (keepsFiles_) {
      // The paths may name other files now (invariant 5): wait for an open connection.
      if (leased_.empty()) {
        StoreError e;
        e.code = StoreError::Code::noStores;
        e.description = "No connection to the store files is open";
        return e;
      }
      givenBack_.wait(lock);
      continue;
    }
    auto stores = stores_;
    auto generation = generation_;
    lock.unlock();  // opening a connection does not need the pool
    auto opened = openConnection(stores);
    if (!opened) return opened.error();
    lock.lock();
    if (keepsFiles_) opened.value()->keepWriteAheadLogOnClose();
    // A store added meanwhile makes the new connection stale: open another.
    if (generation == generation_) {
      pooled.db = std::move(opened.value());
      pooled.generation = generation;
    }
  }
  Database* db = pooled.db.get();
  pooled.pagesWritten = db->pagesWritten();
  auto binding = binding_;
  auto history = history_;
  leased_.push_back(std::move(pooled));
  return ConnectionLease(
      db, binding, [coordinator = this](Database* d) { coordinator->giveBack(d); }, history,
      shared_from_this());
}

void PersistentStoreCoordinator::giveBack(Database* db) {
  std::vector<LoadedStore> stores;
  {
    std::lock_guard lock(mutex_);  // guards the pool and the store list
    const auto it = std::find_if(leased_.begin(), leased_.end(),
                                 [db](const Pooled& leased) { return leased.db.get() == db; });
    if (it == leased_.end()) return;
    // A connection that wrote checkpoints what its commits made due, still leased meanwhile.
    if (!keepsFiles_ && it->generation == generation_ && !db->inTransaction() &&
        db->pagesWritten() != it->pagesWritten) {
      stores = stores_;
    }
  }
  if (!stores.empty()) runDueCheckpoints(*db, stores);
  std::unique_ptr<Database> closing;  // closed outside the lock
  std::lock_guard lock(mutex_);       // guards the pool
  auto it = std::find_if(leased_.begin(), leased_.end(),
                         [db](const Pooled& leased) { return leased.db.get() == db; });
  if (it == leased_.end()) return;
  Pooled pooled = std::move(*it);
  leased_.erase(it);
  if (keepsFiles_) {
    db->keepWriteAheadLogOnClose();
    if (db->inTransaction()) db->execute("ROLLBACK");
    idle_.push_back(std::move(pooled));  // none can be opened again (invariant 5)
    givenBack_.notify_all();
    return;
  }
  if (pooled.generation != generation_ || db->inTransaction() || idle_.size() >= 4) {
    closing = std::move(pooled.db);
    return;
  }
  idle_.push_back(std::move(pooled));
}

void PersistentStoreCoordinator::runDueCheckpoints(Database& db,
                                                   const std::vector<LoadedStore>& stores) {
  for (const LoadedStore& store : stores) {
    if (store.checkpointer && store.checkpointer->isDue()) {
      runCheckpoint(db, store.alias, *store.checkpointer);
    }
  }
}

void PersistentStoreCoordinator::runCheckpoint(Database& db, const std::string& alias,
                                               StoreCheckpointer& checkpointer) {
  // Never once the files are kept (invariants 5, 8): the checkpointer asks keeping_.
  if (auto checkpointed = checkpointer.checkpoint(db, alias); !checkpointed.ok()) {
    note(db.path().filename().string() + ": " + checkpointed.error() +
         "; a log a crash leaves may be set aside instead of folded in");
  }
}

Result<void, StoreError> PersistentStoreCoordinator::checkStoreFiles(StoreFileCheck depth) {
  if (auto met = metDamage_->first()) return asDamage(*met);
  std::vector<std::pair<std::filesystem::path, bool>> urls;  // file, read-only
  std::vector<std::filesystem::path> logFiles;               // each file's log
  std::vector<std::optional<FileIdentity>> knownLogs;        // each file's log last found open
  {
    std::lock_guard lock(mutex_);  // guards the store list
    for (LoadedStore& store : stores_) {
      const auto& url = store.description.url;
      if (auto changed = store_file_checks::changedSinceLoaded(url, store.file)) return *changed;
      // Without it a log a crash leaves would not be folded into the file (invariant 7).
      if (store.checkpointer && store.checkpointer->wroteRecord() && !fileAt(store.recordFile)) {
        return storeError(StoreError::Code::corrupt,
                          "The record of the file the store's write-ahead log is written for was "
                          "removed while in use",
                          url);
      }
      urls.emplace_back(url, store.readOnly);
      logFiles.push_back(store.logFile);
      knownLogs.push_back(store.log);
    }
  }
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const auto& [url, readOnly] = urls[i];
    if (readOnly) continue;  // an immutable store has no log
    if (auto gone = store_file_checks::logGoneFromItsPath(url, logFiles[i], knownLogs[i])) {
      return *gone;
    }
    std::lock_guard lock(mutex_);  // guards the store list
    for (LoadedStore& store : stores_) {
      if (store.description.url == url) store.log = knownLogs[i];
    }
  }
  if (depth == StoreFileCheck::identity) return {};
  for (const auto& [url, readOnly] : urls) {
    // A connection of its own: pages the store's connections hold in memory are read anew.
    auto opened = Database::open(
        url, readOnly ? Database::OpenMode::immutable : Database::OpenMode::readOnly);
    if (!opened) return asDamage(opened.error());
    if (auto intact = store_file_checks::firstPages(*opened.value()); !intact.ok()) {
      return asDamage(intact.error());
    }
  }
  return {};
}

Result<std::unique_ptr<StoreContentsWalk>, StoreError>
PersistentStoreCoordinator::walkStoreContents() {
  std::vector<StoreContentsWalk::File> files;
  {
    std::lock_guard lock(mutex_);  // guards the store list
    if (keepsFiles_) {
      return storeError(StoreError::Code::noStores,
                        "The store files are no longer opened: they changed under the program", {});
    }
    for (const LoadedStore& store : stores_)
      files.push_back({store.description.url, store.readOnly});
  }
  if (files.empty())
    return storeError(StoreError::Code::noStores, "No persistent store is loaded", {});
  return StoreContentsWalk::open(files);
}

Result<std::unique_ptr<Database>, StoreError> PersistentStoreCoordinator::openStoreConnection(
    const std::filesystem::path& url) {
  bool readOnly = false;
  SynchronousMode synchronous = SynchronousMode::normal;
  std::shared_ptr<StoreCheckpointer> checkpointer;
  {
    std::lock_guard lock(mutex_);  // guards the store list
    const auto store = std::find_if(stores_.begin(), stores_.end(),
                                    [&](const LoadedStore& s) { return s.description.url == url; });
    if (store == stores_.end()) {
      return storeError(StoreError::Code::noStores, "No store is loaded from this file", url);
    }
    if (keepsFiles_) {
      return storeError(StoreError::Code::noStores,
                        "The store file is no longer opened: it changed under the program", url);
    }
    readOnly = store->readOnly;
    synchronous = store->description.synchronous;
    checkpointer = store->checkpointer;
  }
  auto opened =
      Database::open(url, readOnly ? Database::OpenMode::immutable : Database::OpenMode::readWrite);
  if (!opened) return opened.error();
  // Its commits are as durable as the coordinator's own.
  if (!setSynchronous(*opened.value(), "main", synchronous)) return opened.value()->lastError();
  // Kept meanwhile, it writes nothing either; its commits make checkpoints due (invariant 8).
  opened.value()->keepFilesWith(keeping_);
  opened.value()->reportDamageTo(metDamage_);
  if (checkpointer) {
    opened.value()->leaveCheckpointsTo(
        [checkpointer](std::string_view, int pages) { checkpointer->logGrew(pages); });
  }
  return std::move(opened.value());
}

void PersistentStoreCoordinator::keepFilesAsTheyAre() {
  keeping_->keep();              // waits for a checkpoint under way
  std::lock_guard lock(mutex_);  // guards the pool; leased connections follow in giveBack()
  keepsFiles_ = true;
  for (const Pooled& idle : idle_) idle.db->keepWriteAheadLogOnClose();
}

Result<StoreRescue, StoreError> PersistentStoreCoordinator::rescueStoreFiles(FileFinding finding) {
  std::vector<std::filesystem::path> urls;
  {
    std::lock_guard lock(mutex_);  // guards the store list
    for (const LoadedStore& store : stores_) urls.push_back(store.description.url);
  }
  if (urls.empty()) {
    return storeError(StoreError::Code::noStores, "No persistent store is loaded", {});
  }
  auto folder = store_rescue::makeFolder(urls.front(), clock()->now());
  if (!folder) return storeError(StoreError::Code::sqlite, folder.error(), urls.front());
  StoreRescue rescue{folder.value(), {}};
  // Invariant 12: the program's own damaged file moves, once; the rest is copied.
  if (finding == FileFinding::damagedPages) {
    for (const auto& damaged : ownDamagedFiles()) {
      if (store_rescue::moveDamagedFile(damaged, rescue.folder, rescue.problems)) {
        urls.erase(std::find(urls.begin(), urls.end(), damaged));
      }
    }
  }
  backUpStores(urls, rescue.folder, rescue.problems);
  for (const auto& url : urls) {
    store_rescue::copyWhatThePathHolds(url, rescue.folder, rescue.problems);
    store_rescue::moveLogsAway(url, rescue.folder, rescue.problems);
  }
  return rescue;
}

std::vector<std::filesystem::path> PersistentStoreCoordinator::ownDamagedFiles() {
  std::vector<std::pair<std::string, std::filesystem::path>> own;  // alias, file
  std::size_t loaded = 0;
  {
    std::lock_guard lock(mutex_);  // guards the store list
    loaded = stores_.size();
    for (const LoadedStore& store : stores_) {
      if (!store.readOnly && store_file_checks::isStillLoaded(store.description.url, store.file)) {
        own.emplace_back(store.alias, store.description.url);
      }
    }
  }
  std::vector<std::filesystem::path> damaged;
  if (own.size() == 1 && loaded == 1) {
    damaged.push_back(own.front().second);  // the one file SQLite read
    return damaged;
  }
  // Which of them: SQLite's verdict on each, through the connections already open.
  auto leased = leaseConnection();
  if (!leased) return damaged;
  for (const auto& [alias, url] : own) {
    if (!store_file_checks::readsWhole(leased.value().database(), alias)) damaged.push_back(url);
  }
  return damaged;
}

void PersistentStoreCoordinator::backUpStores(const std::vector<std::filesystem::path>& urls,
                                              const std::filesystem::path& folder,
                                              std::vector<std::string>& problems) {
  std::vector<std::pair<std::string, std::filesystem::path>> stores;  // alias, file
  {
    std::lock_guard lock(mutex_);  // guards the store list
    for (const LoadedStore& store : stores_) {
      if (std::find(urls.begin(), urls.end(), store.description.url) != urls.end()) {
        stores.emplace_back(store.alias, store.description.url);
      }
    }
  }
  if (stores.empty()) return;
  auto leased = leaseConnection();
  if (!leased) {
    problems.push_back("the stores cannot be read: " + leased.error().description);
    return;
  }
  for (const auto& [alias, url] : stores) {
    store_file_checks::backUp(leased.value().database(), alias, url, folder, problems);
  }
}

std::optional<StoreMetadata> PersistentStoreCoordinator::metadataForPersistentStore(
    const std::filesystem::path& url) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(url, ec) || std::filesystem::file_size(url, ec) == 0) {
    return std::nullopt;
  }
  // Opening the path would read a log left beside it into the file it may not belong to.
  if (const auto left = write_ahead_log_owner::check(url);
      left == write_ahead_log_owner::LeftLog::doesNotBelong ||
      left == write_ahead_log_owner::LeftLog::undecided) {
    return std::nullopt;
  }
  auto opened = Database::open(url, Database::OpenMode::readOnly);
  if (!opened) return std::nullopt;
  return store_schema::readMetadata(*opened.value());
}

}  // namespace platform
