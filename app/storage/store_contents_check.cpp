/*
 * Reads the store files in the background as a chain of slices that share one Walk. start() opens
 * the files and queues the first slice; each slice queues the next until the read ends, fails or
 * is stopped. `stopped` ends the chain, and the walk's mutex lets stop() wait for a slice under
 * way.
 */
#include "app/storage/store_contents_check.hpp"

#include <atomic>

#include "platform/store/store_contents_walk.hpp"

namespace korvane {

using platform::StoreError;

/// One walk, shared with its queued slices: they outlive the check only to find it stopped.
struct StoreContentsCheck::Walk {
  ProviderLog log;
  platform::AsyncExecutor executor;
  DamageFound damageFound;
  std::mutex mutex;  // held by a slice under way; guards files
  std::unique_ptr<platform::StoreContentsWalk> files;
  std::atomic<bool> stopped{false};
};

void StoreContentsCheck::start(platform::PersistentStoreCoordinator& coordinator,
                               const std::string& reason) {
  std::lock_guard lock(mutex_);  // guards walk_
  // A walk that ended has set `stopped`, so it is replaced here. The flag is atomic because this
  // reads it without the walk's mutex.
  if (walk_ && !walk_->stopped) return;
  auto files = coordinator.walkStoreContents();
  if (!files) {
    log_(trellium::LogPriority::warning,
         "The store files cannot be read whole (" + reason + "): " + files.error().description,
         provider_operation::kLoading);
    return;
  }
  log_(trellium::LogPriority::info, "The store files are read whole in the background: " + reason,
       provider_operation::kLoading);
  walk_ = std::make_shared<Walk>();
  walk_->log = log_;
  walk_->executor = executor_;
  walk_->damageFound = damageFound_;
  walk_->files = std::move(files.value());
  executor_([walk = walk_] { runSlice(walk); });
}

void StoreContentsCheck::stop() {
  // Copied out so that mutex_ is free again while this waits for a slice.
  std::shared_ptr<Walk> walk;
  {
    std::lock_guard lock(mutex_);  // guards walk_
    walk = walk_;
  }
  if (!walk) return;
  std::lock_guard lock(walk->mutex);  // waits for a slice under way
  walk->stopped = true;
  walk->files.reset();
}

void StoreContentsCheck::runSlice(const std::shared_ptr<Walk>& walk) {
  std::lock_guard lock(walk->mutex);  // stop() waits for this slice
  if (walk->stopped) return;
  auto read = walk->files->next(kSlicePages);
  if (read.ok() && !read.value()) {
    // The executor must queue this, not run it in place: walk->mutex is still held here.
    walk->executor([walk] { runSlice(walk); });
    return;
  }
  walk->stopped = true;
  walk->files.reset();
  if (read.ok()) {
    walk->log(trellium::LogPriority::info, "The store files were read whole: no damage found",
              provider_operation::kEnqueue);
  } else if (read.error().code == StoreError::Code::corrupt) {
    // Runs with walk->mutex held, so the handler must not call stop().
    walk->damageFound(read.error());
  } else {
    walk->log(trellium::LogPriority::warning,
              "The store files could not be read whole: " + read.error().description,
              provider_operation::kEnqueue);
  }
}

}  // namespace korvane
