#include "platform/store/persistent_store_coordinator.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/store/store_migrator.hpp"
#include "platform/store/store_schema.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

/// How much of each store file a connection maps; a store larger than this reads the rest by
/// copying, as without a map.
constexpr std::int64_t kMappedBytes = std::int64_t{256} << 20;

StoreError storeError(StoreError::Code code, std::string description,
                      const std::filesystem::path& url) {
  StoreError e;
  e.code = code;
  e.description = std::move(description);
  e.userInfo["NSFilePath"] = url.string();
  return e;
}

/// Checks that the file is an undamaged SQLite database before anything writes to it.
Result<void, StoreError> checkIntegrity(Database& db) {
  auto empty = store_schema::isEmpty(db);
  if (!empty) return empty.error();
  Statement s = db.prepare("PRAGMA quick_check");
  if (s.step() != StepResult::row) {
    return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
  }
  std::string verdict = s.columnText(0);
  if (verdict != "ok") {
    return storeError(StoreError::Code::corrupt, "The store file is damaged: " + verdict,
                      db.path());
  }
  return {};
}

/// `date` in UTC as a file name takes it, "2026-12-16 09.30.05".
std::string utcText(Date date) {
  const auto seconds = static_cast<time_t>(std::floor(date.unixTime()));
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &utc);
  return text;
}

/// The file now at `url`, if any.
std::optional<struct stat> fileAt(const std::filesystem::path& url) {
  struct stat status {};
  if (::stat(url.c_str(), &status) != 0) return std::nullopt;
  return status;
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

}  // namespace

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::make(
    std::shared_ptr<const VersionedModel> model) {
  return std::shared_ptr<PersistentStoreCoordinator>(
      new PersistentStoreCoordinator(std::move(model)));
}

Result<void, StoreError> PersistentStoreCoordinator::addPersistentStore(
    const PersistentStoreDescription& description) {
  const ManagedObjectModel& model = *model_->current();
  const auto& url = description.url;
  if (description.configuration && !model.hasConfiguration(*description.configuration)) {
    return storeError(StoreError::Code::unknownEntity,
                      "The model has no configuration " + *description.configuration, url);
  }
  auto opened = Database::open(url, Database::OpenMode::readWriteCreate);
  if (!opened) return opened.error();
  Database& db = *opened.value();
  if (auto intact = checkIntegrity(db); !intact.ok()) return intact;

  auto empty = store_schema::isEmpty(db);
  if (!empty) return empty.error();
  if (empty.value()) {
    Transaction t(db);
    if (auto begun = t.begin(); !begun.ok()) return begun;
    if (!store_schema::writeMetadata(db, model) ||
        !createConfigurationTables(db, model, description.configuration)) {
      return db.lastError();  // t rolls back
    }
    if (auto committed = t.commit(); !committed.ok()) return committed;
  } else {
    auto metadata = store_schema::readMetadata(db);
    if (!metadata || metadata->modelName != model.name()) {
      return storeError(StoreError::Code::incompatibleVersion,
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
        return storeError(StoreError::Code::incompatibleVersion,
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
  opened.value().reset();

  LoadedStore store{description, "", {}};
  if (const auto file = fileAt(url)) {
    store.file = {static_cast<std::uint64_t>(file->st_dev),
                  static_cast<std::uint64_t>(file->st_ino),
                  static_cast<std::uint64_t>(file->st_size)};
  }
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
  return {};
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
  auto opened = Database::open(stores.front().description.url, Database::OpenMode::readWrite);
  if (!opened) return opened.error();
  Database& db = *opened.value();
  for (std::size_t i = 1; i < stores.size(); ++i) {
    Statement attach = db.prepare("ATTACH DATABASE ? AS " + quoteIdentifier(stores[i].alias));
    attach.bindText(0, stores[i].description.url.string());
    if (!attach.run()) return makeSqliteError(attach.errorCode(), attach.errorMessage(), db.path());
  }
  for (const auto& store : stores) {
    const char* mode = store.description.synchronous == SynchronousMode::full ? "FULL" : "NORMAL";
    if (!db.execute("PRAGMA " + quoteIdentifier(store.alias) + ".synchronous = " + mode)) {
      return db.lastError();
    }
    // Reads map the file instead of copying each page out of it: a long trip reads thousands.
    if (!db.execute("PRAGMA " + quoteIdentifier(store.alias) +
                    ".mmap_size = " + std::to_string(kMappedBytes))) {
      return db.lastError();
    }
  }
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
  auto binding = binding_;
  auto history = history_;
  leased_.push_back(std::move(pooled));
  return ConnectionLease(
      db, binding, [coordinator = this](Database* d) { coordinator->giveBack(d); }, history,
      shared_from_this());
}

void PersistentStoreCoordinator::giveBack(Database* db) {
  std::unique_ptr<Database> closing;  // closed outside the lock
  std::lock_guard lock(mutex_);       // guards the pool
  auto it = std::find_if(leased_.begin(), leased_.end(),
                         [db](const Pooled& leased) { return leased.db.get() == db; });
  if (it == leased_.end()) return;
  Pooled pooled = std::move(*it);
  leased_.erase(it);
  if (keepsFiles_) db->keepWriteAheadLogOnClose();
  if (pooled.generation != generation_ || db->inTransaction() || idle_.size() >= 4) {
    closing = std::move(pooled.db);
    return;
  }
  idle_.push_back(std::move(pooled));
}

Result<void, StoreError> PersistentStoreCoordinator::checkStoreFiles(StoreFileCheck depth) {
  std::vector<std::filesystem::path> urls;
  {
    std::lock_guard lock(mutex_);  // guards the store list
    for (LoadedStore& store : stores_) {
      const auto& url = store.description.url;
      const auto file = fileAt(url);
      if (!file) {
        return storeError(StoreError::Code::corrupt, "The store file was removed while in use",
                          url);
      }
      if (static_cast<std::uint64_t>(file->st_dev) != store.file.device ||
          static_cast<std::uint64_t>(file->st_ino) != store.file.inode) {
        return storeError(StoreError::Code::corrupt,
                          "The store file was replaced by another file while in use", url);
      }
      const auto size = static_cast<std::uint64_t>(file->st_size);
      if (size < store.file.size) {
        return storeError(StoreError::Code::corrupt,
                          "The store file was cut short while in use: " + std::to_string(size) +
                              " of " + std::to_string(store.file.size) + " bytes",
                          url);
      }
      store.file.size = size;
      urls.push_back(url);
    }
  }
  if (depth == StoreFileCheck::identity) return {};
  for (const auto& url : urls) {
    auto opened = Database::open(url, Database::OpenMode::readOnly);
    if (!opened) {
      StoreError error = opened.error();
      error.code = StoreError::Code::corrupt;
      return error;
    }
    if (auto intact = checkIntegrity(*opened.value()); !intact.ok()) {
      StoreError error = intact.error();
      error.code = StoreError::Code::corrupt;
      return error;
    }
  }
  return {};
}

void PersistentStoreCoordinator::keepFilesAsTheyAre() {
  std::lock_guard lock(mutex_);  // guards the pool; leased connections follow in giveBack()
  keepsFiles_ = true;
  for (const Pooled& idle : idle_) idle.db->keepWriteAheadLogOnClose();
}

Result<std::filesystem::path, StoreError> PersistentStoreCoordinator::copyStoreFilesAside() const {
  std::vector<std::filesystem::path> urls;
  std::shared_ptr<const Clock> clock;
  {
    std::lock_guard lock(mutex_);  // guards the store list and the clock
    for (const LoadedStore& store : stores_) urls.push_back(store.description.url);
    clock = historyClock_;
  }
  if (urls.empty()) {
    return storeError(StoreError::Code::noStores, "No persistent store is loaded", {});
  }
  const std::filesystem::path beside = urls.front().parent_path();
  const std::string name = urls.front().filename().string() + " rescue " + utcText(clock->now());
  std::filesystem::path folder = beside / name;
  for (int n = 2; std::filesystem::exists(folder); ++n) {
    folder = beside / (name + "-" + std::to_string(n));
  }
  std::error_code failed;
  std::filesystem::create_directory(folder, failed);
  for (const auto& url : urls) {
    for (const auto& file : {url, std::filesystem::path(url.string() + "-wal")}) {
      if (failed || !std::filesystem::exists(file)) continue;
      std::filesystem::copy_file(file, folder / file.filename(), failed);
    }
  }
  if (failed) {
    return storeError(StoreError::Code::sqlite,
                      "The store files could not be copied aside: " + failed.message(), folder);
  }
  return folder;
}

std::optional<StoreMetadata> PersistentStoreCoordinator::metadataForPersistentStore(
    const std::filesystem::path& url) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(url, ec)) return std::nullopt;
  auto opened = Database::open(url, Database::OpenMode::readOnly);
  if (!opened) return std::nullopt;
  return store_schema::readMetadata(*opened.value());
}

}  // namespace platform
