#include "platform/cloud/cloud_store_mirroring.hpp"

#include <algorithm>
#include <future>
#include <utility>

#include "platform/cloud/mirror_export.hpp"
#include "platform/cloud/mirror_identity.hpp"
#include "platform/cloud/mirror_import.hpp"
#include "platform/cloud/mirror_metadata.hpp"
#include "platform/cloud/mirror_server_loss.hpp"

namespace platform {

std::shared_ptr<CloudStoreMirroring> CloudStoreMirroring::create(
    std::shared_ptr<PostgresCloudContainer> container, Options options) {
  auto mirroring = std::shared_ptr<CloudStoreMirroring>(
      new CloudStoreMirroring(std::move(container), std::move(options)));
  std::weak_ptr<CloudStoreMirroring> weak = mirroring;
  // A push is delivered once this install has taken the change in.
  mirroring->container_->setServerChangeHandler([weak](std::function<void()> deliverPushes) {
    if (auto self = weak.lock()) {
      self->synchronize(std::move(deliverPushes));
    } else {
      deliverPushes();
    }
  });
  return mirroring;
}

CloudStoreMirroring::CloudStoreMirroring(std::shared_ptr<PostgresCloudContainer> container,
                                         Options options)
    : container_(std::move(container)),
      options_(std::move(options)),
      queue_(DispatchQueue::serial("store-mirror", QualityOfService::utility)) {}

CloudStoreMirroring::~CloudStoreMirroring() {
  std::lock_guard lock(mutex_);  // guards stopped_
  stopped_ = true;
}

void CloudStoreMirroring::storeDidLoad(
    const PersistentStoreDescription& description,
    const std::shared_ptr<PersistentStoreCoordinator>& coordinator) {
  auto write = [this](LogLevel level, const std::string& message) {
    if (options_.log) options_.log(level, message);
  };
  auto store = std::make_shared<MirroredStore>();
  store->url = description.url;
  store->model = coordinator->managedObjectModel();
  store->entities = store->model->entities(description.configuration);
  store->zone = kMirrorZone;
  store->limits = options_.limits;
  store->keys = options_.keys;
  store->log = options_.log;
  // The coordinator's: it writes nothing into a file found damaged (invariant 7).
  auto opened = coordinator->openStoreConnection(description.url);
  if (!opened) {
    write(LogLevel::error, "The mirror cannot open its store: " + opened.error().description);
    return;
  }
  store->db = std::move(opened.value());
  // The mirror's commits are as durable as the store's own: with SQLite's default, each batch's
  // answers waited for a full sync of the log.
  const char* durability = description.synchronous == SynchronousMode::full ? "FULL" : "NORMAL";
  if (!store->db->execute(std::string("PRAGMA synchronous = ") + durability)) {
    write(LogLevel::error, "The mirror cannot open its store: " + store->db->lastErrorMessage());
    return;
  }
  auto device = giveMirrorIdentity(*store);
  if (!device) {
    write(LogLevel::error, "The mirror cannot keep its state: " + device.error().description);
    return;
  }
  store->deviceID = device->deviceID;
  {
    std::lock_guard lock(mutex_);  // guards mirroredEntities_
    mirroredEntities_.clear();
    for (const auto* e : store->entities) mirroredEntities_.push_back(e->name());
  }
  std::weak_ptr<CloudStoreMirroring> weak = weak_from_this();
  queue_->async([weak, store] {
    if (auto self = weak.lock()) {
      self->store_ = store;
      self->reconcile_ = true;
      self->settleDue_ = true;
    }
  });
  synchronize();
}

void CloudStoreMirroring::contextDidSave(const StoreChanges& changes) {
  bool mirrored = false;
  {
    std::lock_guard lock(mutex_);  // guards mirroredEntities_
    auto isMirrored = [this](const StoreChanges::Change& c) {
      return std::find(mirroredEntities_.begin(), mirroredEntities_.end(), c.entityName) !=
             mirroredEntities_.end();
    };
    mirrored = std::any_of(changes.inserted.begin(), changes.inserted.end(), isMirrored) ||
               std::any_of(changes.updated.begin(), changes.updated.end(), isMirrored) ||
               std::any_of(changes.deleted.begin(), changes.deleted.end(), isMirrored);
  }
  if (mirrored) synchronize();
}

void CloudStoreMirroring::synchronize(std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);  // guards the pass flags and completions
    if (!stopped_) {
      if (completion) (passing_ ? next_ : waiting_).push_back(std::move(completion));
      if (passing_) {
        again_ = true;
        return;
      }
      passing_ = true;
      completion = nullptr;
    }
  }
  if (completion) {  // stopped: nothing will run, so the caller is not kept waiting
    completion();
    return;
  }
  std::weak_ptr<CloudStoreMirroring> weak = weak_from_this();
  queue_->async([weak] {
    if (auto self = weak.lock()) self->startPass();
  });
}

void CloudStoreMirroring::stop() {
  {
    std::lock_guard lock(mutex_);  // guards stopped_
    stopped_ = true;
  }
  // The statement on its way (a page, a batch) fails at once; every step after it sees stopped_
  // and ends the pass, keeping what the store took already (invariant 10).
  auto records = container_->recordStore();
  if (records) records->cancelRunning();
  if (queue_->isCurrent()) return;
  // A running step finishes first. One that began its statement after the cancel (another call
  // held the connection meanwhile) is cancelled again until it has ended.
  auto stepEnded = std::make_shared<std::promise<void>>();
  auto ended = stepEnded->get_future();
  queue_->async([stepEnded] { stepEnded->set_value(); });
  while (ended.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (records) records->cancelRunning();
  }
}

bool CloudStoreMirroring::isStopped() const {
  std::lock_guard lock(mutex_);  // guards stopped_
  return stopped_;
}

void CloudStoreMirroring::finishPasses() {
  std::unique_lock lock(mutex_);  // guards the pass flags
  passEnded_.wait(lock, [this] { return !passing_; });
}

bool CloudStoreMirroring::finishPasses(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);  // guards the pass flags
  return passEnded_.wait_for(lock, limit, [this] { return !passing_; });
}

std::optional<std::string> CloudStoreMirroring::lastError() const {
  std::lock_guard lock(mutex_);  // guards lastError_
  return lastError_;
}

void CloudStoreMirroring::startPass() {
  auto records = container_->recordStore();
  // Nothing loaded yet, no account, or the store's files found damaged: nothing to mirror.
  if (!store_ || !records || store_->db->keepsFilesAsTheyAre()) {
    endPass(std::nullopt);
    return;
  }
  // A server that lost what it acknowledged is sent everything again (MirrorMetadata invariant
  // 5); one that cannot be asked fails the export below just the same.
  if (auto lost = noticeServerLoss(*store_, *records); lost.ok() && lost.value()) {
    reconcile_ = true;
  }
  // The import runs whatever became of the export: changes this install cannot send (a
  // read-only session, a privilege taken away) keep nothing of the others' from arriving.
  auto exported =
      exportChanges(*store_, *records, reconcile_,
                    {options_.batchSize, options_.historyPage, [this] { return isStopped(); }});
  if (isStopped()) {
    endPass(std::nullopt);  // what was not confirmed goes with the next start
    return;
  }
  if (!exported.error) {
    reconcile_ = false;
    container_->setSendRefusal(std::nullopt);
  } else {
    exportError_ = "Export: " + exported.error->localizedDescription;
    if (exported.error->code == CloudError::permissionFailure) {
      container_->setSendRefusal(
          CloudError{CloudError::permissionFailure,
                     "The cloud database does not take this install's changes (" +
                         exported.error->localizedDescription +
                         "); they wait in the store, and the other installs' trips still arrive"});
    }
  }
  importPage();
}

void CloudStoreMirroring::importPage() {
  if (isStopped()) {
    endPass(std::nullopt);
    return;
  }
  auto token = MirrorMetadata(*store_->db).token(MirrorMetadata::kServerToken);
  if (!token) {
    endPass("Import: " + token.error().description);
    return;
  }
  takePage(fetchPage(token.value()), token.value());
}

CloudResult<RecordChanges> CloudStoreMirroring::fetchPage(std::int64_t token) {
  // What this install sent itself it already holds.
  return container_->recordStore()->fetchChanges(store_->zone, token, options_.pageSize,
                                                 store_->deviceID);
}

void CloudStoreMirroring::takePage(CloudResult<RecordChanges> page, std::int64_t token) {
  if (isStopped()) {
    endPass(std::nullopt);  // a page fetched is fetched again by the next start
    return;
  }
  if (!page) {
    endPass("Import: " + page.error().localizedDescription);
    return;
  }
  for (const auto& unreadable : page->unreadable) {
    // One beyond its owner's counter stays where each pass finds it: said once.
    if (setAside_.insert(unreadable.why).second) {
      store_->write(LogLevel::error, "Cloud " + unreadable.why + "; set aside");
    }
  }
  if (page->records.empty() && page->token == token && !settleDue_) {
    finishImport(page->token);
    return;
  }
  // A page of records, or none but a token that passed over this install's own or an import's
  // end that settles what came before it: each is kept with the store's writes.
  const bool more = page->moreComing;
  settleDue_ = more;
  const std::int64_t next = page->token;
  std::weak_ptr<CloudStoreMirroring> weak = weak_from_this();
  Write write = [weak, store = store_,
                 fetched = std::move(page.value())](const std::optional<std::string>& refusal) {
    auto self = weak.lock();
    if (!self) return;
    if (refusal) {
      self->pageRefused(*refusal);
    } else {
      self->applyPage(store, fetched);
    }
  };
  if (options_.writes) {
    options_.writes(std::move(write));
  } else {
    write(std::nullopt);
  }
  // The next page comes over the network while the store writes this one.
  if (more && !isStopped()) prefetched_ = fetchPage(next);
}

void CloudStoreMirroring::applyPage(const std::shared_ptr<MirroredStore>& store,
                                    const RecordChanges& page) {
  auto applied = applyChanges(*store, page);
  if (applied.ok() && applied.value() > 0 && options_.notifications) {
    options_.notifications->post(kPersistentStoreRemoteChangeNotification, store->url);
  }
  std::weak_ptr<CloudStoreMirroring> weak = weak_from_this();
  std::optional<std::string> error;
  if (!applied.ok()) error = "Import: " + applied.error().description;
  queue_->async([weak, error, more = page.moreComing, token = page.token] {
    if (auto self = weak.lock()) self->pageApplied(error, more, token);
  });
}

void CloudStoreMirroring::pageRefused(const std::string& refusal) {
  std::weak_ptr<CloudStoreMirroring> weak = weak_from_this();
  queue_->async([weak, error = "Import: the store took no page: " + refusal] {
    if (auto self = weak.lock()) self->pageApplied(error, false, 0);
  });
}

void CloudStoreMirroring::pageApplied(const std::optional<std::string>& error, bool more,
                                      std::int64_t token) {
  auto prefetched = std::exchange(prefetched_, std::nullopt);
  if (isStopped()) {
    endPass(std::nullopt);  // the pages applied are kept; the rest comes with the next start
  } else if (error) {
    endPass(error);  // the page after it is fetched again from the stored token
  } else if (!more) {
    finishImport(token);
  } else if (prefetched) {
    takePage(std::move(*prefetched), token);
  } else {
    importPage();
  }
}

void CloudStoreMirroring::finishImport(std::int64_t token) {
  // Tells the server how far this install has read; only informative, so a failure is ignored.
  if (auto records = container_->recordStore()) {
    (void)records->saveDeviceToken(store_->deviceID, token);
  }
  endPass(std::nullopt);
}

void CloudStoreMirroring::endPass(std::optional<std::string> importError) {
  std::optional<std::string> error = std::exchange(exportError_, std::nullopt);
  if (importError) error = error ? *error + "; " + *importError : *importError;
  std::vector<std::function<void()>> completions;
  bool again = false;
  {
    std::lock_guard lock(mutex_);  // guards the pass flags and completions
    lastError_ = error;
    completions = std::move(waiting_);
    waiting_ = std::move(next_);
    next_.clear();
    again = again_ && !stopped_;
    again_ = false;
    passing_ = again;
  }
  if (!again) passEnded_.notify_all();
  for (auto& completion : completions) completion();
  std::weak_ptr<CloudStoreMirroring> weak = weak_from_this();
  if (error && !isStopped()) {
    // The first failure of an episode is an error; repeats while it lasts are only noted.
    if (options_.log) {
      options_.log(retryPause_ ? LogLevel::debug : LogLevel::error,
                   "Cloud mirror: " + *error + "; trying again later");
    }
    retryPause_ = retryPause_ ? std::min(retryPause_ * 2, 300) : 2;
    queue_->asyncAfter(retryPause_, [weak] {
      if (auto self = weak.lock()) self->synchronize();
    });
  } else {
    retryPause_ = 0;
  }
  if (again) {
    queue_->async([weak] {
      if (auto self = weak.lock()) self->startPass();
    });
  }
}

}  // namespace platform
