#pragma once

// The trip store's provider: one container, a serial write queue, the loading paths.
//
// States (see the table below; `mutex_` guards the container and the load error, atomics hold
// the flags):
//   unloaded  -- no container; the write queue is suspended, so writes queued now wait
//                (constructor; reloadContainer() once no write runs)
//   loading   -- container present, stores being added; writes wait; fetch answers none and
//                delete logs and does nothing (performContainerLoading())
//   draining  -- migration mode only: every store loaded, isInMigration; the queue runs, the
//                migration block queues its writes and the load waits for all of them
//   loaded    -- isLoaded; the queue runs (all stores loaded)
//   failed    -- a store did not load: loadError() says why; the queue stays suspended, so
//                nothing is written and the files stay as they were
// Invariants:
//   1. isLoaded becomes true only when every store of the container loaded; a store that fails
//      is logged and leaves the provider unloaded, and the load's failureBlock runs instead of
//      its completionBlock.
//   2. The write queue runs one write at a time, highest priority first, FIFO within one
//      priority, each after its dependencies. It is suspended whenever no container is usable,
//      so a write is never lost and never runs against a container being dropped.
//   3. A failure episode (isFailing_; hasUnresolvedWriteFailure() holds during one) starts
//      with a write that is not stored and ends with the first write stored by a group whose
//      commit wrote to the store files (kWritesRecoveredNotification). A group that changed
//      nothing, or only set rows to the values they hold, writes no page and succeeds on a full
//      disk too: it ends no episode. A group that both fails a write and commits pages ends its
//      writes in the queue's order, each failure starting the episode again and each stored
//      write ending it, so the episode stands after the group as its last write left it: ended
//      if that one was stored, going on if it failed.
//   4. In migration mode every write queued by the migration block has finished before
//      isLoaded is set and before the completion runs.
//   5. A reload suspends the queue first, then waits until no write runs (a write runs from
//      the moment the queue takes it until its completions returned), then drops the
//      container: a write the queue took before the reload ends against the old stores, and
//      every other, queued from any thread before or during the reload, runs against the new
//      ones once they loaded. So a write accepted before a reload is stored once, in the store
//      the app uses after it.
//   6. A write runs only while every store of the container is loaded (loaded, or draining in
//      migration mode): the queue is suspended at all other times. The one exception is
//      close() running out the queue without a store; a write that finds none there is dropped
//      and reported like the cancelled ones.
//   7. Without cloud sync a local store file that cannot be read is left alone and the main
//      store loads by itself, so a damaged local file blocks nothing.
//   8. A write's completion runs, and its queue operation finishes, only after the group that
//      holds it committed: what depends on it, or waits for the queue, finds it on disk.
//   9. A store file or log that another program removed, replaced, cut short or damaged under
//      the app, or a page SQLite met damaged, is looked for after every group, when close() has
//      run out the queue and whenever queueStoreFileCheck() runs (every few minutes,
//      checkStoreFilesEvery()); each of these costs the same whatever the store holds. The
//      files are read whole only after a run that did not end cleanly (a log left beside a store
//      when its load began) or a write that failed with an I/O error, in the background, a
//      bounded slice at a time that no write waits for. Found, the group or the check fails as
//      a write does (logged, counted, announced), and every later write fails unrun with the
//      same error, so nothing more goes into the damaged file and hasUnresolvedWriteFailure()
//      holds: the store-failure path of a failed write. How it is noticed, and what is kept of
//      the files: StoreDamageWatch.
//  10. A write runs in the writer's background context, made with the container it writes to
//      and kept for the groups after it until a reload drops that container; each group begins
//      with the context clean and leaves it so.
//  11. The writes waiting when a write starts are committed with it as one group (see
//      PendingWrites), in the queue's order, each in a savepoint of its own: a write whose
//      changes cannot be stored is rolled back alone, and the others of the group are committed.
//      A failed commit fails every write of the group. A group without changes saves nothing.
//  12. Every write that is not stored is reported: its completion gets the error, the failure is
//      counted and kWriteFailedNotification posted. A write dropped unrun (close() without a
//      store) counts as failed too.
//  13. A failed write is lost for good (hasLostWrites()) unless its caller writes it again
//      (enqueueRetried()); writes stored later do not make up for it.
//  14. A load gives the main store its identity for Cloud Sync (cloud_store_identity.hpp) just
//      before its first group that may write (not one of reads alone, enqueueRead(), nor of
//      checks through connections of their own): a copy names itself anew before it holds
//      anything of its own, and a run that writes nothing leaves the file as it found it.
//  15. Every store of every configuration commits with synchronous FULL: a write's completion
//      runs after its commit reached the disk, so what the app reports stored (a trip's "saved"
//      alert, with Cloud Sync on or off) survives a power cut that comes after the report.
// Reads (fetch(), readRows()) see every write queued before them: ReadsAfterQueuedWrites.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/pending_writes.hpp"
#include "app/storage/provider_log.hpp"
#include "app/storage/reads_after_queued_writes.hpp"
#include "app/storage/store_damage_watch.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/store/persistent_container.hpp"
#include "tracking/log_writer.hpp"

namespace korvane {

class CoreDataProvider : public DatabaseProvider,
                         public std::enable_shared_from_this<CoreDataProvider> {
 public:
  static constexpr const char* kStoreFileName = "TrackedRoutes.sqlite";
  static constexpr const char* kLocalStoreFileName = "TrackedRoutes_local.sqlite";
  static constexpr const char* kCloudContainerIdentifier = "iCloud.org.korvane.Korvane";

  /// `documents` holds the store files; `model` is the compiled "TrackingDataModel";
  /// `cloudHelper` (may be null) adds the change subscription after a load with cloud on;
  /// `loadingExecutor` runs migration-mode loads (a global user-initiated queue in the app);
  /// `contentsExecutor` the slices of a whole read of the files (a global utility queue).
  static std::shared_ptr<CoreDataProvider> create(
      std::shared_ptr<trellium::ILogWriter> logger, std::filesystem::path documents,
      std::shared_ptr<const platform::VersionedModel> model,
      std::shared_ptr<CloudKitHelper> cloudHelper, platform::AsyncExecutor loadingExecutor = {},
      platform::AsyncExecutor contentsExecutor = {});
  ~CoreDataProvider() override;

  /// A mirror's write: run with no refusal, or told why it is not run (no store loaded, a store
  /// found damaged).
  using MirrorWrite = std::function<void(const std::optional<std::string>& refusal)>;
  /// Runs a mirror's write as one of the provider's writes (normal priority), with the others in
  /// order, exactly once.
  using WriteScheduler = std::function<void(MirrorWrite write)>;
  /// Makes the mirror of a load with cloud on; it applies what it imports through `writes`.
  using MirroringFactory =
      std::function<std::shared_ptr<platform::StoreMirroring>(WriteScheduler writes)>;
  /// Loads with cloud on are mirrored by the factory's mirrors; without one, or with cloud off,
  /// the "Cloud" store opens unmirrored. Set it before the first load.
  void setMirroringFactory(MirroringFactory factory) { mirroringFactory_ = std::move(factory); }

  std::filesystem::path storeURL() const { return documents_ / kStoreFileName; }
  /// The cloud helper the provider subscribes through (may be null).
  const std::shared_ptr<CloudKitHelper>& cloudHelper() const { return cloudHelper_; }
  std::filesystem::path localStoreURL() const override { return documents_ / kLocalStoreFileName; }

  platform::PersistentStoreDescription defaultStoreDescription(bool isAddedAsync) const;
  platform::PersistentStoreDescription localStoreDescription(bool isAddedAsync) const;
  platform::PersistentStoreDescription cloudStoreDescription(bool isAddedAsync) const;

  /// Whether TrackedRoutes.sqlite holds a store this model cannot use without migrating it.
  bool isMigrationNeeded() const;

  bool isLoaded() const override { return isLoaded_.load(); }
  bool isInMigration() const override { return isInMigration_.load(); }
  std::optional<platform::StoreError> loadError() const override;
  platform::NotificationCenter& notifications() override { return notifications_; }
  std::vector<RescuedTrips> takeUntoldRescueFolders() override;
  /// Writes not stored since the provider was made (failed saves and writes dropped unrun).
  std::size_t failedWriteCount() const { return failedWrites_.load(); }
  bool hasUnresolvedWriteFailure() const override {
    return isFailing_.load() || droppedWrites_.load() || isDamaged();
  }
  /// Whether something the program meant to store is lost: a write failed that its caller does
  /// not write again (see enqueueRetried()), writes were dropped unrun, or a store file was found
  /// damaged, after which nothing more is stored. Writes stored later do not make up for it.
  /// Failed writes no caller writes again (see hasLostWrites()).
  std::size_t lostWriteCount() const { return lostWrites_.load(); }
  bool hasLostWrites() const {
    return lostWrites_.load() > 0 || droppedWrites_.load() || isDamaged();
  }
  /// Whether a store file was found damaged under the app (invariant 9).
  bool isDamaged() const override { return damageWatch_.isDamaged(); }
  bool hasMetDamage() const override;
  bool isReadOnly() const override;
  /// What was found, if a store file was.
  std::optional<platform::StoreError> lastDamage() const;
  /// Queues a check of the loaded store files (StoreFileCheck::firstPages) as a write of its
  /// own (very low priority); a file changed or damaged fails it (invariant 9). Nothing when no
  /// store is loaded or a check waits already. Any thread.
  void queueStoreFileCheck();
  /// Runs queueStoreFileCheck() every `interval` seconds of `loop`'s clock (the main loop), for
  /// as long as the provider lives. Call it on the loop's thread.
  void checkStoreFilesEvery(platform::RunLoop& loop, platform::TimeInterval interval);
  /// How often the app checks its store files (seconds).
  static constexpr platform::TimeInterval kStoreFileCheckInterval = 5 * 60;
  /// The error of the latest failed write, if any.
  std::optional<platform::StoreError> lastWriteError() const;
  void performContainerLoading(ContatinerLoadingConfig config) override;
  void reloadContainer(
      bool isCloudEnabled,
      std::function<void(platform::Result<void, platform::StoreError>)> completion) override;
  std::shared_ptr<platform::Operation> enqueue(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies = {},
      WriteCompletion completion = {}) override;
  std::shared_ptr<platform::Operation> enqueueRetried(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies = {},
      WriteCompletion completion = {}) override;
  std::shared_ptr<platform::Operation> enqueueRead(platform::QueuePriority priority,
                                                   WriteBlock block) override;
  void enqueueTogether(const std::function<void()>& queueWrites) override;
  std::optional<Objects> fetch(const std::string& entityName,
                               std::optional<platform::Predicate> predicate,
                               std::vector<platform::SortDescriptor> sortDescriptors,
                               bool singleObjectSelection, platform::ManagedObjectContext& context,
                               std::string_view className) override;
  std::optional<std::size_t> readRows(const platform::FetchRequest& request,
                                      const std::vector<std::string>& attributes,
                                      const std::function<void(const platform::RowValues&)>& row,
                                      platform::ManagedObjectContext& context,
                                      std::string_view className) override;
  void deleteObjects(const std::string& entityName, platform::Predicate predicate,
                     platform::ManagedObjectContext& context,
                     std::function<void()> completion) override;
  std::shared_ptr<platform::ManagedObjectContext> viewContext() override;

  /// Blocks until every queued write has run (the process drains the queue before it exits).
  /// False, at once, when no store is loaded: the writes wait for one and cannot run now.
  bool waitUntilWritesFinished();
  /// The end of the provider's use, before the program ends: runs out every queued write; when
  /// no store is loaded the waiting writes cannot be stored, so they are dropped and logged.
  /// Call it while the storages that queued writes still exist.
  void close();
  /// The container, if any (for tests and diagnostics).
  std::shared_ptr<platform::PersistentContainer> persistentContainer() const;

 private:
  CoreDataProvider(std::shared_ptr<trellium::ILogWriter> logger, std::filesystem::path documents,
                   std::shared_ptr<const platform::VersionedModel> model,
                   std::shared_ptr<CloudKitHelper> cloudHelper,
                   platform::AsyncExecutor loadingExecutor,
                   platform::AsyncExecutor contentsExecutor);
  struct LoadState;
  std::shared_ptr<platform::PersistentContainer> makeContainer(bool isCloudEnabled,
                                                               bool isAddedAsync);
  void storeDidLoad(const std::shared_ptr<LoadState>& state,
                    platform::Result<void, platform::StoreError> loaded);
  /// One line naming `function` as the log shows the provider's operations, with the caller's
  /// file and line.
  void log(trellium::LogPriority priority, const std::string& message, std::string_view function,
           std::source_location where = std::source_location::current()) const;
  /// log() as the provider's parts write it.
  ProviderLog providerLog() const;
  class QueuedWrite;
  /// Queues a write made by enqueue() or by the mirror's scheduler.
  std::shared_ptr<platform::Operation> enqueueWrite(
      std::shared_ptr<QueuedWrite> write,
      std::vector<std::shared_ptr<platform::Operation>> dependencies);
  /// The body of every queued write: commits the group `first` starts, if any, against the
  /// loaded container, then tells each write's completion (invariant 6).
  void runGroup(const std::shared_ptr<PendingWrites::Write>& first);
  /// The writer's context over `container`, made when it has none over that one.
  platform::ManagedObjectContext& writerContext(
      const std::shared_ptr<platform::PersistentContainer>& container);
  /// Marks the write ended, counts and reports it, and tells its completion; `reachedDisk`: its
  /// group's commit wrote to the store files.
  void writeEnded(PendingWrites::Write& write, const std::optional<platform::StoreError>& failure,
                  bool reachedDisk = false);
  /// Queues a write of its own that fails with `damage`, met off the writer, so that the
  /// group's check notices it (invariant 9).
  void queueRefusal(const platform::StoreError& damage);
  /// Ends a write that cannot be stored because no store is loaded.
  void writeDropped(PendingWrites::Write& write);
  /// Counts, logs and announces the end of a write (invariants 3, 12, 13); `retried`: its caller
  /// writes it again when it failed.
  void writeDidEnd(const std::optional<platform::StoreError>& failure, bool retried,
                   bool reachedDisk);
  bool isLocalStoreReadable() const;
  /// Gives the loaded main store its identity for Cloud Sync when no mirror does (cloud off, or
  /// on without a cloud database): invariant 14.
  void giveStoreItsIdentity();

  const std::shared_ptr<trellium::ILogWriter> logger_;
  const std::filesystem::path documents_;
  const std::shared_ptr<const platform::VersionedModel> model_;
  const std::shared_ptr<CloudKitHelper> cloudHelper_;
  const platform::AsyncExecutor loadingExecutor_;
  MirroringFactory mirroringFactory_;  // set before the first load, then only read
  mutable std::mutex mutex_;           // guards persistentContainer_, loadError_, lastWriteError_
  std::shared_ptr<platform::PersistentContainer> persistentContainer_;
  std::optional<platform::StoreError> loadError_;
  std::optional<platform::StoreError> lastWriteError_;
  /// The writes one enqueueTogether() collects on its thread.
  struct Together {
    const CoreDataProvider* provider;
    Together* outer;  // the one this thread was running when this one began, if any
    std::vector<std::shared_ptr<PendingWrites::Write>> writes;
  };
  /// What this thread collects for this provider, if it runs one of its enqueueTogether().
  Together* collecting() const;
  // The writer's context and its container (invariant 10): used by the queue's running write
  // alone, and dropped by a reload once no write runs.
  std::shared_ptr<platform::ManagedObjectContext> writerContext_;
  std::weak_ptr<platform::PersistentContainer> writerContainer_;
  // The enqueueTogether() calls running on this thread, innermost first. Only their thread
  // reads them, so queueing a write takes no lock to find out whether it is collected.
  static thread_local Together* collectingOnThisThread_;
  ReadsAfterQueuedWrites reads_;
  StoreDamageWatch damageWatch_;  // invariant 9
  PendingWrites pendingWrites_;
  platform::NotificationCenter notifications_;
  std::atomic<bool> isInMigration_{false};
  std::atomic<bool> isLoaded_{false};
  std::atomic<bool> needsIdentity_{false};  // set by each load, cleared by the writer that gives it
  std::atomic<std::size_t> failedWrites_{0};
  std::atomic<std::size_t> lostWrites_{0};  // failed writes no caller writes again
  std::atomic<bool> droppedWrites_{false};
  // A write failed, and no commit wrote to the files since (invariant 3).
  std::atomic<bool> isFailing_{false};
  // Last, so it goes first: writes it cancels at its end still find every member above.
  platform::OperationQueue persistentContainerQueue_;
};

}  // namespace korvane
