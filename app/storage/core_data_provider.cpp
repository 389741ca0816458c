#include "app/storage/core_data_provider.hpp"

#include <algorithm>

#include "app/storage/cloud_store_identity.hpp"
#include "app/storage/delete_matching.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/timer.hpp"
#include "platform/store/write_ahead_log_owner.hpp"

namespace korvane {

using platform::StoreError;

/// One load of the container: its config and how many of its stores have answered.
struct CoreDataProvider::LoadState {
  ContatinerLoadingConfig config;
  std::size_t expected = 0;
  bool foundLeftLog = false;  // a store's write-ahead log was there before the load opened it
  std::mutex mutex;           // guards answered and failure
  std::size_t answered = 0;
  std::optional<StoreError> failure;
};

using WriteKind = PendingWrites::Write::Kind;

/// A write as the provider queues it: its operation commits the group it starts.
class CoreDataProvider::QueuedWrite final : public PendingWrites::Write {
 public:
  // `provider` outlives every write: its destructor drains the queue, which is a member.
  QueuedWrite(CoreDataProvider& provider, platform::QueuePriority priority, WriteBlock block,
              WriteCompletion completion, Kind kind = Kind::write)
      : Write(priority, std::move(block), std::move(completion), kind), provider_(provider) {}

 protected:
  void main() override {
    provider_.runGroup(std::static_pointer_cast<PendingWrites::Write>(shared_from_this()));
  }
  // A write cancelled unrun (close() without a store) never stored its values, unless an
  // earlier group stored it.
  void cancelledBeforeStart() override {
    if (!ended) provider_.writeDropped(*this);
  }

 private:
  CoreDataProvider& provider_;
};

std::shared_ptr<CoreDataProvider> CoreDataProvider::create(
    std::shared_ptr<trellium::ILogWriter> logger, std::filesystem::path documents,
    std::shared_ptr<const platform::VersionedModel> model,
    std::shared_ptr<CloudKitHelper> cloudHelper, platform::AsyncExecutor loadingExecutor,
    platform::AsyncExecutor contentsExecutor) {
  return std::shared_ptr<CoreDataProvider>(new CoreDataProvider(
      std::move(logger), std::move(documents), std::move(model), std::move(cloudHelper),
      std::move(loadingExecutor), std::move(contentsExecutor)));
}

namespace {

/// `executor`, or the global queue of `qos` when there is none.
platform::AsyncExecutor orGlobalQueue(platform::AsyncExecutor executor,
                                      platform::QualityOfService qos) {
  if (executor) return executor;
  return [qos](std::function<void()> work) {
    platform::DispatchQueue::global(qos).async(std::move(work));
  };
}

}  // namespace

CoreDataProvider::CoreDataProvider(std::shared_ptr<trellium::ILogWriter> logger,
                                   std::filesystem::path documents,
                                   std::shared_ptr<const platform::VersionedModel> model,
                                   std::shared_ptr<CloudKitHelper> cloudHelper,
                                   platform::AsyncExecutor loadingExecutor,
                                   platform::AsyncExecutor contentsExecutor)
    : logger_(std::move(logger)),
      documents_(std::move(documents)),
      model_(std::move(model)),
      cloudHelper_(std::move(cloudHelper)),
      loadingExecutor_(
          orGlobalQueue(std::move(loadingExecutor), platform::QualityOfService::userInitiated)),
      reads_(providerLog(), [this] { return persistentContainerQueue_.isSuspended(); }),
      // Damage a whole read of the files meets fails a write, so that the group's check
      // notices it on the writer, as any other.
      damageWatch_(providerLog(),
                   orGlobalQueue(std::move(contentsExecutor), platform::QualityOfService::utility),
                   [this](const StoreError& damage) { queueRefusal(damage); }),
      persistentContainerQueue_("TrackedRoutes writes") {
  if (!model_) platform::fatalError("The store model TrackingDataModel is missing");
  if (documents_.empty()) platform::fatalError("The documents folder is missing");
  persistentContainerQueue_.setMaxConcurrentOperationCount(1);
  persistentContainerQueue_.setQualityOfService(platform::QualityOfService::userInitiated);
  // Writes queued before the stores load wait here until loading has finished.
  persistentContainerQueue_.setSuspended(true);
}

CoreDataProvider::~CoreDataProvider() {
  damageWatch_.stopContentsCheck();  // its slices queue writes
  // Writes hold `this`: every one that can run does so before the members go. Writes that wait
  // for a store that never loaded are cancelled by the queue.
  if (!persistentContainerQueue_.isSuspended()) {
    persistentContainerQueue_.waitUntilAllOperationsAreFinished();
  }
}

void CoreDataProvider::log(trellium::LogPriority priority, const std::string& message,
                           std::string_view function, std::source_location where) const {
  if (logger_) logger_->write(priority, message, where.file_name(), function, where.line());
}

ProviderLog CoreDataProvider::providerLog() const {
  return [this](trellium::LogPriority priority, const std::string& message,
                std::string_view function) { log(priority, message, function); };
}

namespace {

using provider_operation::kDelete;
using provider_operation::kEnqueue;
using provider_operation::kLoading;

platform::PersistentStoreDescription describe(std::filesystem::path url, const char* configuration,
                                              bool isAddedAsync) {
  platform::PersistentStoreDescription d(std::move(url));
  d.configuration = configuration;
  d.shouldAddStoreAsynchronously = isAddedAsync;
  d.shouldMigrateStoreAutomatically = true;
  d.shouldInferMappingModelAutomatically = true;
  // Invariant 15: whatever the store holds, a commit is on disk before anyone is told of it.
  d.synchronous = platform::SynchronousMode::full;
  return d;
}
}  // namespace

platform::PersistentStoreDescription CoreDataProvider::defaultStoreDescription(
    bool isAddedAsync) const {
  return describe(storeURL(), TrackingDataModel::kDefaultConfiguration, isAddedAsync);
}

platform::PersistentStoreDescription CoreDataProvider::localStoreDescription(
    bool isAddedAsync) const {
  return describe(localStoreURL(), TrackingDataModel::kLocalConfiguration, isAddedAsync);
}

platform::PersistentStoreDescription CoreDataProvider::cloudStoreDescription(
    bool isAddedAsync) const {
  auto d = describe(storeURL(), TrackingDataModel::kCloudConfiguration, isAddedAsync);
  d.cloudContainerOptions = platform::CloudContainerOptions{kCloudContainerIdentifier};
  d.persistentHistoryTracking = true;
  d.remoteChangeNotifications = true;
  return d;
}

std::shared_ptr<platform::PersistentContainer> CoreDataProvider::makeContainer(bool isCloudEnabled,
                                                                               bool isAddedAsync) {
  // The provider already runs a migration-mode load on a worker; stores are added right there.
  platform::AsyncExecutor inPlace = [](std::function<void()> work) { work(); };
  std::shared_ptr<platform::PersistentContainer> container;
  if (isCloudEnabled) {
    auto mirrored = std::make_shared<platform::MirroredPersistentContainer>(
        TrackingDataModel::kContainerName, model_, inPlace);
    if (mirroringFactory_) {
      // What the mirror imports is written with the provider's other writes, in turn.
      std::weak_ptr<CoreDataProvider> weak = weak_from_this();
      mirrored->setMirroring(mirroringFactory_([weak](MirrorWrite write) {
        auto self = weak.lock();
        if (!self) {
          write("the store is closed");
          return;
        }
        // It stores through the mirror's own connection, so it runs as a group of its own. One
        // refused unrun is told so: the mirror's pass waits for it.
        auto ran = std::make_shared<bool>(false);
        self->enqueueWrite(std::make_shared<QueuedWrite>(
                               *self, platform::QueuePriority::normal,
                               [write, ran](platform::ManagedObjectContext&) {
                                 *ran = true;
                                 write(std::nullopt);
                               },
                               [write, ran](const std::optional<StoreError>& failure) {
                                 if (!*ran)
                                   write(failure ? failure->description : "the write was not run");
                               },
                               WriteKind::alone),
                           {});
      }));
    }
    container = mirrored;
  } else {
    container = std::make_shared<platform::PersistentContainer>(TrackingDataModel::kContainerName,
                                                                model_, inPlace);
  }
  // What loading and checkpoints do beside the store files is said in the provider's log.
  container->persistentStoreCoordinator()->setFileNotes(
      [weak = weak_from_this()](const std::string& line) {
        if (auto self = weak.lock()) {
          self->log(trellium::LogPriority::warning, line, self->isLoaded_ ? kEnqueue : kLoading);
        }
      });
  if (!isCloudEnabled && !isLocalStoreReadable()) {
    container->setPersistentStoreDescriptions({defaultStoreDescription(isAddedAsync)});
  } else {
    // Cloud on, or a local file left from a time it was on: a plain container opens the
    // "Cloud" store without mirroring.
    container->setPersistentStoreDescriptions(
        {localStoreDescription(isAddedAsync), cloudStoreDescription(isAddedAsync)});
  }
  return container;
}

bool CoreDataProvider::isLocalStoreReadable() const {
  if (!platform::files::exists(localStoreURL())) return false;
  if (platform::PersistentStoreCoordinator::metadataForPersistentStore(localStoreURL()))
    return true;
  log(trellium::LogPriority::error,
      "The local store cannot be read; it is left as it is and the main store loads alone",
      "isLocalStoreReadable()");
  return false;
}

bool CoreDataProvider::isMigrationNeeded() const {
  auto metadata = platform::PersistentStoreCoordinator::metadataForPersistentStore(storeURL());
  if (!metadata) return false;  // no file, or no readable metadata
  return !model_->current()->isCompatible(*metadata);
}

void CoreDataProvider::performContainerLoading(ContatinerLoadingConfig config) {
  std::shared_ptr<platform::PersistentContainer> container;
  {
    std::lock_guard lock(mutex_);  // guards persistentContainer_, loadError_
    if (persistentContainer_) return;
    container = makeContainer(config.isCloudEnabled, config.isAddedAsync);
    persistentContainer_ = container;
    loadError_.reset();
  }
  log(trellium::LogPriority::info, "Persistent store is loading", kLoading);
  auto state = std::make_shared<LoadState>();
  state->config = std::move(config);
  state->expected = container->persistentStoreDescriptions().size();
  for (const auto& description : container->persistentStoreDescriptions()) {
    // Left by a run that did not end: only the last connection's close removes it. Beside the
    // file SQLite opens, which a symbolic link at the path names.
    const auto size =
        platform::files::size(platform::write_ahead_log_owner::logPath(description.url));
    state->foundLeftLog = state->foundLeftLog || size.value_or(0) > 0;
  }
  auto self = shared_from_this();
  auto load = [self, container, state] {
    container->loadPersistentStores([self, state](const platform::PersistentStoreDescription&,
                                                  platform::Result<void, StoreError> loaded) {
      self->storeDidLoad(state, std::move(loaded));
    });
  };
  if (state->config.isAddedAsync) {
    loadingExecutor_(load);
  } else {
    load();
  }
  log(trellium::LogPriority::info, "Finished persistent store configuring", kLoading);
}

void CoreDataProvider::storeDidLoad(const std::shared_ptr<LoadState>& state,
                                    platform::Result<void, StoreError> loaded) {
  std::optional<StoreError> failure;
  {
    std::lock_guard lock(state->mutex);  // the last store to answer decides, once
    if (!loaded.ok()) {
      log(trellium::LogPriority::error,
          "Failed to load persistent store description " + loaded.error().localizedDescription(),
          kLoading);
      if (!state->failure) state->failure = loaded.error();
    }
    if (++state->answered < state->expected) return;
    failure = state->failure;
  }
  const auto& config = state->config;
  if (failure) {
    // Failed: the queue stays suspended, so nothing is written; the start controls say why.
    {
      std::lock_guard lock(mutex_);  // guards loadError_
      loadError_ = failure;
    }
    if (config.failureBlock) {
      if (config.isAddedAsync) {
        platform::DispatchQueue::main().async(
            [block = config.failureBlock, e = *failure] { block(e); });
      } else {
        config.failureBlock(*failure);
      }
    }
    return;
  }
  log(trellium::LogPriority::info, "Persistent store was loaded", kLoading);
  if (auto container = persistentContainer();
      container && container->persistentStoreCoordinator()->isReadOnly()) {
    log(trellium::LogPriority::warning,
        "The store is on read-only media: its trips are read as they are, and nothing can be "
        "written",
        kLoading);
  }
  needsIdentity_ = true;
  if (config.isCloudEnabled && cloudHelper_) {
    cloudHelper_->addSubscription(CloudKitHelper::kRouteInfoRecordType);
  }
  if (auto container = persistentContainer()) {
    auto view = container->viewContext();
    view->setMergePolicy(platform::ManagedObjectContext::MergePolicy::mergeByPropertyObjectTrump);
    view->setAutomaticallyMergesChangesFromParent(true);
    if (state->foundLeftLog && !container->persistentStoreCoordinator()->isReadOnly()) {
      damageWatch_.checkContents(*container, "the run before this one did not end cleanly");
    }
  }
  if (!config.isAddedAsync) {
    isLoaded_ = true;
    persistentContainerQueue_.setSuspended(false);
    if (config.completionBlock) config.completionBlock();
    return;
  }
  isInMigration_ = true;
  persistentContainerQueue_.setSuspended(false);
  if (config.migrationBlock) config.migrationBlock();
  persistentContainerQueue_.waitUntilAllOperationsAreFinished();
  isLoaded_ = true;
  isInMigration_ = false;
  log(trellium::LogPriority::info, "Persistent store migration is finished", kLoading);
  if (config.completionBlock) platform::DispatchQueue::main().async(config.completionBlock);
}

void CoreDataProvider::giveStoreItsIdentity() {
  auto container = persistentContainer();
  // A mirror gives the store it mirrors its identity itself, before it sends anything.
  if (!container || container->isMirrored()) return;
  auto& coordinator = *container->persistentStoreCoordinator();
  if (coordinator.isReadOnly()) return;  // nothing of it can be written, nor sent
  auto given = giveCloudIdentity(
      coordinator, storeURL(), localStoreURL(),
      [this](platform::LogLevel level, const std::string& line) {
        log(level == platform::LogLevel::error     ? trellium::LogPriority::error
            : level == platform::LogLevel::warning ? trellium::LogPriority::warning
                                                   : trellium::LogPriority::info,
            line, kLoading);
      });
  if (!given.ok()) {
    log(trellium::LogPriority::error,
        "The store's identity for Cloud Sync cannot be kept: " + given.error().description +
            "; a copy of this data folder may send its trips again when it syncs",
        kLoading);
  }
}

void CoreDataProvider::reloadContainer(
    bool isCloudEnabled, std::function<void(platform::Result<void, StoreError>)> completion) {
  damageWatch_.stopContentsCheck();  // it reads the old stores' files
  // Suspended first: no write starts from now on. A write the queue took just before may not
  // have reached its store yet; it ends against the old stores before they go (invariant 5),
  // and every other (queued before or during the reload, from any thread) waits for the new.
  persistentContainerQueue_.setSuspended(true);
  reads_.wakeReaders();  // a reader on another thread stops waiting for them
  persistentContainerQueue_.waitUntilRunningOperationsAreFinished();
  {
    std::lock_guard lock(mutex_);  // guards persistentContainer_
    persistentContainer_.reset();
    isLoaded_ = false;
  }
  writerContext_.reset();  // it holds the old stores' connections; no write runs now
  ContatinerLoadingConfig config;
  config.isAddedAsync = true;
  config.isCloudEnabled = isCloudEnabled;
  config.migrationBlock = [] {};
  config.completionBlock = [completion] {
    if (completion) completion({});
  };
  config.failureBlock = [completion](const StoreError& error) {
    if (completion) completion(error);
  };
  performContainerLoading(std::move(config));
}

thread_local CoreDataProvider::Together* CoreDataProvider::collectingOnThisThread_ = nullptr;

std::shared_ptr<platform::Operation> CoreDataProvider::enqueue(
    platform::QueuePriority priority, WriteBlock block,
    std::vector<std::shared_ptr<platform::Operation>> dependencies, WriteCompletion completion) {
  return enqueueWrite(
      std::make_shared<QueuedWrite>(*this, priority, std::move(block), std::move(completion)),
      std::move(dependencies));
}

std::shared_ptr<platform::Operation> CoreDataProvider::enqueueRetried(
    platform::QueuePriority priority, WriteBlock block,
    std::vector<std::shared_ptr<platform::Operation>> dependencies, WriteCompletion completion) {
  return enqueueWrite(std::make_shared<QueuedWrite>(*this, priority, std::move(block),
                                                    std::move(completion), WriteKind::retried),
                      std::move(dependencies));
}

std::shared_ptr<platform::Operation> CoreDataProvider::enqueueRead(platform::QueuePriority priority,
                                                                   WriteBlock block) {
  return enqueueWrite(std::make_shared<QueuedWrite>(*this, priority, std::move(block),
                                                    WriteCompletion{}, WriteKind::read),
                      {});
}

std::shared_ptr<platform::Operation> CoreDataProvider::enqueueWrite(
    std::shared_ptr<QueuedWrite> write,
    std::vector<std::shared_ptr<platform::Operation>> dependencies) {
  for (auto& dependency : dependencies) {
    if (dependency) write->addDependency(std::move(dependency));
  }
  if (Together* together = collecting()) {
    together->writes.push_back(write);
    return write;
  }
  write->place = reads_.queued();
  const std::shared_ptr<PendingWrites::Write> writes[] = {std::move(write)};
  pendingWrites_.add(writes);
  persistentContainerQueue_.addOperation(writes[0]);
  return writes[0];
}

CoreDataProvider::Together* CoreDataProvider::collecting() const {
  for (Together* together = collectingOnThisThread_; together; together = together->outer) {
    if (together->provider == this) return together;
  }
  return nullptr;
}

void CoreDataProvider::enqueueTogether(const std::function<void()>& queueWrites) {
  if (collecting()) {
    queueWrites();  // already inside one on this thread: the outer call adds these with its own
    return;
  }
  Together together{this, collectingOnThisThread_, {}};
  collectingOnThisThread_ = &together;
  queueWrites();
  collectingOnThisThread_ = together.outer;
  if (together.writes.empty()) return;
  // Queued now, when the queue sees them: a read before this does not wait for them.
  std::uint64_t place = reads_.queued(together.writes.size());
  for (const auto& write : together.writes) write->place = place++;
  pendingWrites_.add(together.writes);
  persistentContainerQueue_.addOperations({together.writes.begin(), together.writes.end()});
}

void CoreDataProvider::runGroup(const std::shared_ptr<PendingWrites::Write>& first) {
  const auto group = pendingWrites_.takeGroup(first);
  if (group.empty()) return;  // an earlier group stored this write
  // Reads made by the writes and their completions do not wait for the queue.
  const ReadsAfterQueuedWrites::WriterScope writing(reads_);
  auto container = persistentContainer();
  if (!container || !(isLoaded() || isInMigration())) {
    // Only close() runs the queue without loaded stores (invariant 6): nothing can be stored.
    for (const auto& write : group) writeDropped(*write);
    return;
  }
  if (isDamaged()) {
    // Nothing more goes into a damaged file (invariant 9); each write hears why.
    const StoreError damage = *lastDamage();
    for (const auto& write : group) writeEnded(*write, damage);
    return;
  }
  // Invariant 14.
  const auto writes = [](const auto& write) {
    return write->kind == WriteKind::write || write->kind == WriteKind::retried;
  };
  if (std::any_of(group.begin(), group.end(), writes) && needsIdentity_.exchange(false)) {
    giveStoreItsIdentity();
  }
  std::vector<std::optional<StoreError>> failures(group.size());
  platform::ManagedObjectContext& context = writerContext(container);
  const std::uint64_t savesThatWroteBefore = context.savesThatWrote();
  auto writeGroup = [&] {
    for (std::size_t i = 0; i < group.size(); ++i) {
      const auto& block = group[i]->block;
      // Two references: the std::function holds them in place, with no allocation per write.
      auto written = context.performInSavepoint([&block, &context] { block(context); });
      if (!written.ok()) failures[i] = written.error();
    }
    if (!context.hasChanges()) {
      context.rollback();  // ends a transaction opened by writes that changed nothing
      return;
    }
    if (auto saved = context.save(); !saved.ok()) {
      for (auto& failure : failures) {
        if (!failure) failure = saved.error();  // none of the group is stored
      }
    }
  };
  context.performAndWait(std::ref(writeGroup));   // by reference: nothing allocated per group
  damageWatch_.afterGroup(*container, failures);  // invariant 9
  // Only a commit that wrote to the files shows that they take writes again (invariant 3).
  const bool reachedDisk = context.savesThatWrote() != savesThatWroteBefore;
  for (std::size_t i = 0; i < group.size(); ++i) writeEnded(*group[i], failures[i], reachedDisk);
}

std::vector<RescuedTrips> CoreDataProvider::takeUntoldRescueFolders() {
  // A rescue folder is named after the first store of its container: either file's.
  return damageWatch_.takeUntoldRescueFolders({storeURL(), localStoreURL()});
}

void CoreDataProvider::queueStoreFileCheck() {
  auto container = persistentContainer();
  if (!container || !isLoaded() || isDamaged() || !damageWatch_.claimFilesCheck()) return;
  // Alone: the check reads the files through connections of its own, outside any group.
  enqueueWrite(std::make_shared<QueuedWrite>(*this, platform::QueuePriority::veryLow,
                                             damageWatch_.filesCheck(container), WriteCompletion{},
                                             WriteKind::alone),
               {});
}

void CoreDataProvider::queueRefusal(const StoreError& damage) {
  enqueueWrite(
      std::make_shared<QueuedWrite>(
          *this, platform::QueuePriority::veryHigh,
          [damage](platform::ManagedObjectContext& context) { context.refuseWrite(damage); },
          WriteCompletion{}, WriteKind::alone),
      {});
}

void CoreDataProvider::checkStoreFilesEvery(platform::RunLoop& loop,
                                            platform::TimeInterval interval) {
  std::weak_ptr<CoreDataProvider> weak = weak_from_this();
  platform::Timer::scheduled(loop, interval, platform::Repeats::yes,
                             [weak](platform::Timer& timer) {
                               if (auto self = weak.lock()) {
                                 self->queueStoreFileCheck();
                               } else {
                                 timer.invalidate();
                               }
                             });
}

platform::ManagedObjectContext& CoreDataProvider::writerContext(
    const std::shared_ptr<platform::PersistentContainer>& container) {
  if (!writerContext_ || writerContainer_.lock() != container) {
    writerContext_ = container->newBackgroundContext();
    writerContainer_ = container;
  }
  return *writerContext_;
}

void CoreDataProvider::writeDropped(PendingWrites::Write& write) {
  droppedWrites_ = true;
  writeEnded(write, StoreError{StoreError::Code::noStores, 0, "no store is loaded", {}});
}

void CoreDataProvider::writeEnded(PendingWrites::Write& write,
                                  const std::optional<StoreError>& failure, bool reachedDisk) {
  write.ended = true;
  // Before the completion: one that reads (on the thread of a close()) must not wait for itself.
  reads_.ended(write.place);
  writeDidEnd(failure, write.kind == WriteKind::retried, reachedDisk);
  if (write.completion) write.completion(failure);
  // What they capture goes now, not when the last handle on the write's operation does.
  write.block = nullptr;
  write.completion = nullptr;
}

void CoreDataProvider::writeDidEnd(const std::optional<StoreError>& failure, bool retried,
                                   bool reachedDisk) {
  if (!failure) {
    // A write that needed no page written succeeds on a full disk too: the episode goes on.
    if (reachedDisk && isFailing_.exchange(false)) {
      log(trellium::LogPriority::info, "Writes are stored again", kEnqueue);
      notifications_.post(kWritesRecoveredNotification);
    }
    return;
  }
  log(trellium::LogPriority::error,
      "Could not save / update: " + failure->description + ", " + failure->userInfoDescription(),
      kEnqueue);
  ++failedWrites_;
  if (!retried) ++lostWrites_;
  isFailing_ = true;
  {
    std::lock_guard lock(mutex_);  // guards lastWriteError_
    lastWriteError_ = failure;
  }
  notifications_.post(kWriteFailedNotification, *failure);
}

bool CoreDataProvider::hasMetDamage() const {
  if (isDamaged()) return true;
  const auto container = persistentContainer();
  return container && container->persistentStoreCoordinator()->metDamage().has_value();
}

bool CoreDataProvider::isReadOnly() const {
  const auto container = persistentContainer();
  return container && isLoaded() && container->persistentStoreCoordinator()->isReadOnly();
}

std::optional<StoreError> CoreDataProvider::loadError() const {
  std::lock_guard lock(mutex_);  // guards loadError_
  return loadError_;
}

std::optional<StoreError> CoreDataProvider::lastDamage() const {
  return damageWatch_.damage();
}

std::optional<StoreError> CoreDataProvider::lastWriteError() const {
  std::lock_guard lock(mutex_);  // guards lastWriteError_
  return lastWriteError_;
}

std::optional<DatabaseProvider::Objects> CoreDataProvider::fetch(
    const std::string& entityName, std::optional<platform::Predicate> predicate,
    std::vector<platform::SortDescriptor> sortDescriptors, bool singleObjectSelection,
    platform::ManagedObjectContext& context, std::string_view className) {
  if (!isLoaded() && !isInMigration()) return std::nullopt;
  platform::FetchRequest request(entityName);
  request.predicate = std::move(predicate);
  request.sortDescriptors = std::move(sortDescriptors);
  if (singleObjectSelection) request.fetchLimit = 1;
  return reads_.fetch(request, context, className);
}

std::optional<std::size_t> CoreDataProvider::readRows(
    const platform::FetchRequest& request, const std::vector<std::string>& attributes,
    const std::function<void(const platform::RowValues&)>& row,
    platform::ManagedObjectContext& context, std::string_view className) {
  if (!isLoaded() && !isInMigration()) return std::nullopt;
  return reads_.readRows(request, attributes, row, context, className);
}

void CoreDataProvider::deleteObjects(const std::string& entityName, platform::Predicate predicate,
                                     platform::ManagedObjectContext& context,
                                     std::function<void()> completion) {
  if (!isLoaded() && !isInMigration()) {
    // Calling the completion here would tell the caller the objects were deleted.
    log(trellium::LogPriority::warning,
        "Delete of " + entityName + " asked before the store loaded", kDelete);
    return;
  }
  const auto deleted = deleteMatching(context, entityName, std::move(predicate));
  if (!deleted.ok()) {
    log(trellium::LogPriority::error,
        "Delete all data error: " + deleted.error().description + " " +
            deleted.error().userInfoDescription(),
        kDelete);
    return;
  }
  if (completion) completion();
}

std::shared_ptr<platform::ManagedObjectContext> CoreDataProvider::viewContext() {
  auto container = persistentContainer();
  if (!container) platform::fatalError("Call load method firstly");
  return container->viewContext();
}

bool CoreDataProvider::waitUntilWritesFinished() {
  if (persistentContainerQueue_.isSuspended()) return false;  // they cannot run: no store
  persistentContainerQueue_.waitUntilAllOperationsAreFinished();
  return true;
}

void CoreDataProvider::close() {
  // Its connections go first: the store's last one folds the log into the file as it closes.
  damageWatch_.stopContentsCheck();
  // What the run leaves must be on disk, where the next launch reads it (invariant 9).
  queueStoreFileCheck();
  if (waitUntilWritesFinished()) return;
  if (auto waiting = persistentContainerQueue_.operationCount()) {
    log(trellium::LogPriority::error,
        std::to_string(waiting) + " queued writes dropped: no store is loaded", "close()");
  }
  persistentContainerQueue_.cancelAllOperations();  // cancelled writes end without running
  persistentContainerQueue_.setSuspended(false);
  persistentContainerQueue_.waitUntilAllOperationsAreFinished();
  persistentContainerQueue_.setSuspended(true);
}

std::shared_ptr<platform::PersistentContainer> CoreDataProvider::persistentContainer() const {
  std::lock_guard lock(mutex_);
  return persistentContainer_;
}

}  // namespace korvane
