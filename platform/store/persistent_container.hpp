#pragma once

// A container: a model, its store descriptions, the coordinator that loads them, one view
// context for the main thread and a new background context per unit of work.
//
// States: built (descriptions may be set) -> loading (loadPersistentStores()) -> each store
// loaded or failed (its completion ran once). The view context exists from its first use and
// reads whatever stores have loaded by then; a read before any store loaded is an error result.
// Invariants:
//   1. loadPersistentStores() answers exactly once per description, in description order:
//      synchronous descriptions before the call returns, on the calling thread; asynchronous ones
//      later, one after the other, on the executor's thread.
//   2. A mirrored container without mirroring behaves as a plain one.
//   3. History is tracked for every store whose description asks for it, mirrored or not: a
//      mirror that comes back later sends what changed meanwhile from it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object_context.hpp"
#include "platform/store/persistent_store_coordinator.hpp"
#include "platform/store/persistent_store_description.hpp"

namespace platform {

/// Runs a block on some worker thread (a global dispatch queue in the app).
using AsyncExecutor = std::function<void(std::function<void()>)>;

class PersistentContainer {
 public:
  using LoadCompletion =
      std::function<void(const PersistentStoreDescription&, Result<void, StoreError>)>;

  /// `executor` runs the loading of asynchronous descriptions; a container whose descriptions
  /// are all synchronous needs none.
  PersistentContainer(std::string name, std::shared_ptr<const VersionedModel> model,
                      AsyncExecutor executor = {});
  virtual ~PersistentContainer();

  const std::string& name() const { return name_; }
  const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const {
    return coordinator_;
  }
  const ManagedObjectModel& managedObjectModel() const {
    return *coordinator_->managedObjectModel();
  }

  void setPersistentStoreDescriptions(std::vector<PersistentStoreDescription> descriptions);
  std::vector<PersistentStoreDescription> persistentStoreDescriptions() const;

  void loadPersistentStores(LoadCompletion completion);

  /// The main-thread context, made on first use.
  std::shared_ptr<ManagedObjectContext> viewContext();
  /// A new private context; each unit of work takes its own.
  std::shared_ptr<ManagedObjectContext> newBackgroundContext();

  virtual bool isMirrored() const { return false; }

 protected:
  /// Called after a store has loaded, on the loading thread.
  virtual void storeDidLoad(const PersistentStoreDescription& description) {}
  /// Called after a context of this container saved, on the saving thread.
  virtual void contextDidSave(const StoreChanges& changes) {}

 private:
  std::shared_ptr<ManagedObjectContext> makeContext(ManagedObjectContext::ConcurrencyType type);
  void loadOne(const PersistentStoreDescription& description, const LoadCompletion& completion);

  const std::string name_;
  const std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  const AsyncExecutor executor_;
  struct SaveRelay;  // lets contexts that outlive the container save without calling into it
  const std::shared_ptr<SaveRelay> saveRelay_;
  mutable std::mutex mutex_;  // guards descriptions_ and viewContext_
  std::vector<PersistentStoreDescription> descriptions_;
  std::shared_ptr<ManagedObjectContext> viewContext_;
};

/// Posted by a mirror after it applied changes from the cloud to a store; the user info is the
/// store file's path (std::filesystem::path). Delivered on the mirror's thread.
inline constexpr const char* kPersistentStoreRemoteChangeNotification =
    "PersistentStoreRemoteChange";

/// What mirrors a store to a cloud database; plugged into a MirroredPersistentContainer.
class StoreMirroring {
 public:
  virtual ~StoreMirroring() = default;
  virtual void storeDidLoad(const PersistentStoreDescription& description,
                            const std::shared_ptr<PersistentStoreCoordinator>& coordinator) = 0;
  virtual void contextDidSave(const StoreChanges& changes) = 0;
};

/// A container whose stores with cloud options are mirrored. Until a mirroring is plugged in
/// it opens every store as a plain container does.
class MirroredPersistentContainer : public PersistentContainer {
 public:
  using PersistentContainer::PersistentContainer;

  void setMirroring(std::shared_ptr<StoreMirroring> mirroring);
  bool isMirrored() const override;

 protected:
  void storeDidLoad(const PersistentStoreDescription& description) override;
  void contextDidSave(const StoreChanges& changes) override;

 private:
  std::shared_ptr<StoreMirroring> mirroringSnapshot() const;
  mutable std::mutex mirroringMutex_;  // guards mirroring_
  std::shared_ptr<StoreMirroring> mirroring_;
};

}  // namespace platform
