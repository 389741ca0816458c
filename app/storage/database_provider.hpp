#pragma once

// The store as its repositories see it: loading, the view context, fetches and queued writes.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storage/rescued_trips.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/operation_queue.hpp"
#include "platform/store/managed_object_context.hpp"

namespace korvane {

/// What a caller hands to a store load.
struct ContatinerLoadingConfig {
  /// Migration mode: stores are added asynchronously, loading runs on a global queue, and the
  /// completion runs on the main queue after the write queue has been drained.
  bool isAddedAsync = false;
  /// Build the mirrored container and subscribe to cloud changes once loaded.
  bool isCloudEnabled = false;
  /// Run once the store is loaded in migration mode, before the queue is drained.
  std::function<void()> migrationBlock;
  /// Run when the provider is loaded.
  std::function<void()> completionBlock;
  /// Run instead of completionBlock when a store failed to load (same thread rules).
  std::function<void(const platform::StoreError&)> failureBlock;
};

/// The one way into the trip store.
class DatabaseProvider {
 public:
  using WriteBlock = std::function<void(platform::ManagedObjectContext&)>;
  using WriteCompletion = std::function<void(const std::optional<platform::StoreError>&)>;

  /// Posted on notifications() from the writer thread each time a write fails to be stored
  /// (userInfo: the platform::StoreError). The log line stays.
  static constexpr const char* kWriteFailedNotification = "TrackedRoutesWriteFailedNotification";
  /// Posted on notifications() by the first write after failures whose commit wrote to the store
  /// files (one that needed nothing written proves nothing): the episode is over.
  static constexpr const char* kWritesRecoveredNotification =
      "TrackedRoutesWritesRecoveredNotification";
  using Objects = std::vector<std::shared_ptr<platform::ManagedObject>>;
  /// The key of a damage error's userInfo that names the rescue folder of the store files.
  static constexpr const char* kRescueFolderKey = "rescueFolder";

  virtual ~DatabaseProvider() = default;

  virtual bool isLoaded() const = 0;
  /// The file of the local (never mirrored) store, which exists once a load without cloud made it.
  virtual std::filesystem::path localStoreURL() const = 0;
  virtual bool isInMigration() const = 0;
  /// Why the store could not load; none while it loads, once loaded, or before any load. A store
  /// that failed to load is its own state: nothing is written and its files stay untouched.
  virtual std::optional<platform::StoreError> loadError() const = 0;
  /// Whether the store does not take writes now: a write failed and none wrote to the files
  /// since, writes were dropped unrun, or a store file was found damaged.
  virtual bool hasUnresolvedWriteFailure() const = 0;
  /// Whether a store file was found damaged under the program: nothing more is stored in this
  /// run, so writing again is of no use. False by default.
  virtual bool isDamaged() const { return false; }
  /// Whether SQLite found a page of a store file damaged, noticed or not yet (a read that met it
  /// tells it before the next write does): what was read may lack what the page held. False by
  /// default.
  virtual bool hasMetDamage() const { return isDamaged(); }
  /// Whether the loaded store can only be read (read-only media): its trips show, and nothing
  /// can be recorded or changed. False by default.
  virtual bool isReadOnly() const { return false; }
  /// The rescue folders an earlier run (or this launch, setting aside a write-ahead log that
  /// belongs to no file at the path) left beside the store files that no run has told about yet,
  /// each with what reads back from it, logged and marked told now, so that each is told once.
  /// None by default.
  virtual std::vector<RescuedTrips> takeUntoldRescueFolders() { return {}; }
  /// Where the write failure notifications are posted (any thread observes them).
  virtual platform::NotificationCenter& notifications() = 0;

  virtual void performContainerLoading(ContatinerLoadingConfig config) = 0;
  /// Drops the container and loads again in migration mode. The completion runs on the main
  /// queue with none once loaded, or with the error when a store failed.
  virtual void reloadContainer(
      bool isCloudEnabled,
      std::function<void(platform::Result<void, platform::StoreError>)> completion) = 0;

  /// Queues a write; it runs in a background context with the writes waiting when it starts,
  /// each in a savepoint of its own, and they are committed together. The write starts only
  /// after every operation in `dependencies` finished. `completion`, if any, runs on the
  /// writer thread once the write's group ended: none when the write was stored (or had
  /// nothing to store), else the error that lost it (its own, its group's commit's, or that it
  /// was dropped unrun). Any thread.
  virtual std::shared_ptr<platform::Operation> enqueue(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies = {},
      WriteCompletion completion = {}) = 0;
  /// As enqueue(), for a write whose caller keeps what it writes and writes it again when it was
  /// not stored (the recorder's points and header): its failure is the caller's to account for,
  /// not a loss of the store's. A provider that keeps no such account queues it as any write.
  virtual std::shared_ptr<platform::Operation> enqueueRetried(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies = {},
      WriteCompletion completion = {}) {
    return enqueue(priority, std::move(block), std::move(dependencies), std::move(completion));
  }
  /// As enqueue(), for a block that only reads: it sees every write queued before it. A provider
  /// that tells reads apart writes nothing of its own for it (a load's first write names the
  /// store first: see CoreDataProvider).
  virtual std::shared_ptr<platform::Operation> enqueueRead(platform::QueuePriority priority,
                                                           WriteBlock block) {
    return enqueue(priority, std::move(block));
  }
  /// Runs `queueWrites` and makes the writes it queues on this thread waiting all at once, so
  /// the write that starts first takes the others with it into one commit (each keeps its
  /// priority, its savepoint and its completion; one with an unfinished dependency still
  /// waits for it).
  virtual void enqueueTogether(const std::function<void()>& queueWrites) = 0;

  /// None when the store is not loaded or the fetch failed (logged with `className`).
  virtual std::optional<Objects> fetch(const std::string& entityName,
                                       std::optional<platform::Predicate> predicate,
                                       std::vector<platform::SortDescriptor> sortDescriptors,
                                       bool singleObjectSelection,
                                       platform::ManagedObjectContext& context,
                                       std::string_view className) = 0;
  /// A bulk read of `attributes` (see ManagedObjectContext::readRows()), under fetch()'s rules:
  /// none when the store is not loaded or the read failed (logged with `className`).
  virtual std::optional<std::size_t> readRows(
      const platform::FetchRequest& request, const std::vector<std::string>& attributes,
      const std::function<void(const platform::RowValues&)>& row,
      platform::ManagedObjectContext& context, std::string_view className) = 0;
  /// Deletes every matching object from the context (saved with the write that called it),
  /// then calls the completion. Not loaded, or a failed fetch: logged, completion not called.
  virtual void deleteObjects(const std::string& entityName, platform::Predicate predicate,
                             platform::ManagedObjectContext& context,
                             std::function<void()> completion) = 0;

  /// The main-thread context; stops the program when no load has started.
  virtual std::shared_ptr<platform::ManagedObjectContext> viewContext() = 0;
};

}  // namespace korvane
