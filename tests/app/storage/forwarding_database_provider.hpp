/*
 * Stands between code that expects a DatabaseProvider and the CoreDataProvider it wraps. Calls
 * pass through with their arguments and results unchanged, except that enqueue() first runs the
 * write block through the protected watched() hook, which by default returns it as it is. A
 * derived class can override that hook or a whole call, and reach the wrapped provider through
 * inner().
 */
#pragma once

// A provider that hands every call to a real one; tests derive from it to watch or alter a call.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/storage/core_data_provider.hpp"

namespace korvane::testing_support {

class ForwardingDatabaseProvider : public DatabaseProvider {
 public:
  // `inner` must not be null: the calls below use it without a check.
  explicit ForwardingDatabaseProvider(std::shared_ptr<CoreDataProvider> inner)
      : inner_(std::move(inner)) {}

  bool isLoaded() const override { return inner_->isLoaded(); }
  bool isInMigration() const override { return inner_->isInMigration(); }
  std::filesystem::path localStoreURL() const override { return inner_->localStoreURL(); }
  std::optional<platform::StoreError> loadError() const override { return inner_->loadError(); }
  bool hasUnresolvedWriteFailure() const override { return inner_->hasUnresolvedWriteFailure(); }
  platform::NotificationCenter& notifications() override { return inner_->notifications(); }
  void performContainerLoading(ContatinerLoadingConfig config) override {
    inner_->performContainerLoading(std::move(config));
  }
  void reloadContainer(
      bool isCloudEnabled,
      std::function<void(platform::Result<void, platform::StoreError>)> done) override {
    inner_->reloadContainer(isCloudEnabled, std::move(done));
  }
  // watched() is called once for each write, while it is being queued; the block it returns is
  // what runs later. The operation handed back is the inner provider's own, so it can serve as a
  // dependency of later writes.
  std::shared_ptr<platform::Operation> enqueue(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies,
      WriteCompletion completion) override {
    return inner_->enqueue(priority, watched(std::move(block)), std::move(dependencies),
                           std::move(completion));
  }
  // The writes that `queueWrites` makes reach watched() only if it calls enqueue() on this object
  // and not on the inner provider.
  void enqueueTogether(const std::function<void()>& queueWrites) override {
    inner_->enqueueTogether(queueWrites);
  }
  std::optional<Objects> fetch(const std::string& entityName,
                               std::optional<platform::Predicate> predicate,
                               std::vector<platform::SortDescriptor> sortDescriptors,
                               bool singleObjectSelection, platform::ManagedObjectContext& context,
                               std::string_view className) override {
    return inner_->fetch(entityName, std::move(predicate), std::move(sortDescriptors),
                         singleObjectSelection, context, className);
  }
  std::optional<std::size_t> readRows(const platform::FetchRequest& request,
                                      const std::vector<std::string>& attributes,
                                      const std::function<void(const platform::RowValues&)>& row,
                                      platform::ManagedObjectContext& context,
                                      std::string_view className) override {
    return inner_->readRows(request, attributes, row, context, className);
  }
  // Deletions go straight to the inner provider and do not pass through watched(); a test that
  // wants to see them overrides this call.
  void deleteObjects(const std::string& entityName, platform::Predicate predicate,
                     platform::ManagedObjectContext& context,
                     std::function<void()> completion) override {
    inner_->deleteObjects(entityName, std::move(predicate), context, std::move(completion));
  }
  std::shared_ptr<platform::ManagedObjectContext> viewContext() override {
    return inner_->viewContext();
  }

 protected:
  const std::shared_ptr<CoreDataProvider>& inner() const { return inner_; }
  /// The block enqueue() hands on in place of `block`; a test wraps it to watch each write run.
  virtual WriteBlock watched(WriteBlock block) { return block; }

 private:
  // Shared ownership keeps the real provider alive as long as this wrapper. Calls it makes on
  // itself do not come back through the overrides here.
  std::shared_ptr<CoreDataProvider> inner_;
};

}  // namespace korvane::testing_support
