/*
 * Announces arrived tiles to weakly held observers on the main queue and passes diagnostics to a
 * callback or stderr. The flag announcing_ folds arrivals into the notice already queued.
 */
#include "platform/maps/map_tile_source.hpp"

#include <cstdio>
#include <string>

#include "platform/foundation/dispatch_queue.hpp"

namespace platform {

void MapTileSource::addObserver(std::weak_ptr<MapTileObserver> observer) {
  const std::lock_guard lock(mutex_);
  // Dead observers are removed only here, when another one is added.
  std::erase_if(observers_, [](const auto& o) { return o.expired(); });
  observers_.push_back(std::move(observer));
}

void MapTileSource::announceArrivals() {
  {
    const std::lock_guard lock(mutex_);
    if (announcing_) return;
    announcing_ = true;
  }
  DispatchQueue::main().async([weakSource = weak_from_this()] {
    const auto source = weakSource.lock();
    if (!source) return;
    std::vector<std::weak_ptr<MapTileObserver>> observers;
    {
      const std::lock_guard lock(source->mutex_);
      // Cleared before the observers are told, so tiles arriving meanwhile queue a new notice.
      source->announcing_ = false;
      // The copy lets observers be called without the lock; otherwise one that calls addObserver()
      // would lock mutex_ twice.
      observers = source->observers_;
    }
    for (const auto& weak : observers) {
      if (const auto observer = weak.lock()) observer->mapTilesDidArrive();
    }
  });
}

void MapTileSource::report(const MapDiagnostics& diagnostics, std::string_view message) {
  if (diagnostics) {
    diagnostics(message);
  } else {
    // A string_view need not end in a zero byte, so the precision bounds the read.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  }
}

}  // namespace platform
