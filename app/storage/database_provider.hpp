#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  using Objects = std::vector<std::shared_ptr<platform::ManagedObject>>;

  virtual ~DatabaseProvider() = default;

  virtual bool isLoaded() const = 0;
  virtual bool isInMigration() const = 0;

  virtual void performContainerLoading(ContatinerLoadingConfig config) = 0;
  /// Drops the container and loads again in migration mode. The completion runs on the main
  /// queue with none once loaded, or with the error when a store failed.
  virtual void reloadContainer(
      bool isCloudEnabled,
      std::function<void(platform::Result<void, platform::StoreError>)> completion) = 0;

  /// Queues a write; it runs in its own background context, saved when it has changes. The
  /// write starts only after every operation in `dependencies` finished. Any thread.
  virtual std::shared_ptr<platform::Operation> enqueue(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies = {}) = 0;

  /// None when the store is not loaded or the fetch failed (logged with `className`).
  virtual std::optional<Objects> fetch(const std::string& entityName,
                                       std::optional<platform::Predicate> predicate,
                                       std::vector<platform::SortDescriptor> sortDescriptors,
                                       bool singleObjectSelection,
                                       platform::ManagedObjectContext& context,
                                       std::string_view className) = 0;
  /// Deletes every matching object from the context (saved with the write that called it),
  /// then calls the completion. Not loaded, or a failed fetch: logged, completion not called.
  virtual void deleteObjects(const std::string& entityName, platform::Predicate predicate,
                             platform::ManagedObjectContext& context,
                             std::function<void()> completion) = 0;

  /// The main-thread context; stops the program when no load has started.
  virtual std::shared_ptr<platform::ManagedObjectContext> viewContext() = 0;
};

}  // namespace korvane
