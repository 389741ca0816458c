/*
 * Joins a store coordinator to the contexts that read and write through it. Loading passes each
 * description to the coordinator, then on success to the storeDidLoad() hook, and last to the
 * caller's completion. Contexts lease their connections from the coordinator and report saves
 * through a shared relay, which calls the contextDidSave() hook while the container exists. The
 * mirrored container forwards both hooks to the mirroring plugged in at that moment.
 */
#include "platform/store/persistent_container.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace platform {

// Shared by the container and the save observer of each context it made, so it lasts as long as
// either needs it.
struct PersistentContainer::SaveRelay {
  std::mutex mutex;  // guards owner
  PersistentContainer* owner = nullptr;
};

PersistentContainer::PersistentContainer(std::string name,
                                         std::shared_ptr<const VersionedModel> model,
                                         AsyncExecutor executor)
    : name_(std::move(name)),
      coordinator_(PersistentStoreCoordinator::make(std::move(model))),
      executor_(std::move(executor)),
      saveRelay_(std::make_shared<SaveRelay>()) {
  saveRelay_->owner = this;
}

PersistentContainer::~PersistentContainer() {
  std::lock_guard lock(saveRelay_->mutex);
  saveRelay_->owner = nullptr;
}

void PersistentContainer::setPersistentStoreDescriptions(
    std::vector<PersistentStoreDescription> descriptions) {
  std::lock_guard lock(mutex_);
  descriptions_ = std::move(descriptions);
}

std::vector<PersistentStoreDescription> PersistentContainer::persistentStoreDescriptions() const {
  std::lock_guard lock(mutex_);
  return descriptions_;
}

void PersistentContainer::loadOne(const PersistentStoreDescription& description,
                                  const LoadCompletion& completion) {
  auto added = coordinator_->addPersistentStore(description);
  // The hook runs before the completion, so a mirroring has been told of the store by the time the
  // caller hears of it. A failed store skips the hook but still gets its completion.
  if (added.ok()) storeDidLoad(description);
  if (completion) completion(description, std::move(added));
}

void PersistentContainer::loadPersistentStores(LoadCompletion completion) {
  std::vector<PersistentStoreDescription> synchronous;
  std::vector<PersistentStoreDescription> asynchronous;
  // Walks a copy taken under the mutex, so a completion may set new descriptions without deadlock
  // and without changing this load. With A asynchronous and B and C synchronous, the order is B,
  // C, A.
  for (auto& d : persistentStoreDescriptions()) {
    (d.shouldAddStoreAsynchronously ? asynchronous : synchronous).push_back(d);
  }
  for (const auto& d : synchronous) loadOne(d, completion);
  if (asynchronous.empty()) return;
  if (!executor_) fatalError("Asynchronous store loading needs an executor");
  executor_([this, asynchronous, completion] {
    for (const auto& d : asynchronous) loadOne(d, completion);
  });
}

std::shared_ptr<ManagedObjectContext> PersistentContainer::makeContext(
    ManagedObjectContext::ConcurrencyType type) {
  // The lambda owns the coordinator, not the container, so a context that outlives the container
  // can still lease connections.
  auto coordinator = coordinator_;
  auto context =
      ManagedObjectContext::make(type, coordinator_->managedObjectModel(),
                                 [coordinator] { return coordinator->leaseConnection(); });
  context->setSaveObserver([relay = saveRelay_](const StoreChanges& changes) {
    std::lock_guard lock(relay->mutex);  // the container stays alive while it is told
    if (relay->owner) relay->owner->contextDidSave(changes);
  });
  return context;
}

std::shared_ptr<ManagedObjectContext> PersistentContainer::viewContext() {
  std::lock_guard lock(mutex_);
  // Made under the lock, so two threads asking first get the same context; makeContext() does not
  // take mutex_ itself.
  if (!viewContext_) viewContext_ = makeContext(ManagedObjectContext::ConcurrencyType::mainQueue);
  return viewContext_;
}

std::shared_ptr<ManagedObjectContext> PersistentContainer::newBackgroundContext() {
  return makeContext(ManagedObjectContext::ConcurrencyType::privateQueue);
}

void MirroredPersistentContainer::setMirroring(std::shared_ptr<StoreMirroring> mirroring) {
  std::lock_guard lock(mirroringMutex_);
  mirroring_ = std::move(mirroring);
}

// Hands out an owning copy, so the mirroring is called without the lock held and a concurrent
// setMirroring() cannot destroy it during the call.
std::shared_ptr<StoreMirroring> MirroredPersistentContainer::mirroringSnapshot() const {
  std::lock_guard lock(mirroringMutex_);
  return mirroring_;
}

bool MirroredPersistentContainer::isMirrored() const {
  return mirroringSnapshot() != nullptr;
}

void MirroredPersistentContainer::storeDidLoad(const PersistentStoreDescription& description) {
  if (!description.cloudContainerOptions) return;
  if (auto m = mirroringSnapshot()) m->storeDidLoad(description, persistentStoreCoordinator());
}

void MirroredPersistentContainer::contextDidSave(const StoreChanges& changes) {
  // Saves are not filtered by cloud options here, unlike loaded stores above.
  if (auto m = mirroringSnapshot()) m->contextDidSave(changes);
}

}  // namespace platform
