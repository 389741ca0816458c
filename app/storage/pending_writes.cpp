#include "app/storage/pending_writes.hpp"

#include <algorithm>

namespace korvane {

void PendingWrites::add(std::span<const std::shared_ptr<Write>> writes) {
  std::lock_guard lock(mutex_);  // guards waiting_
  for (const auto& write : writes) {
    write->isWaiting_ = true;
    waiting_[static_cast<int>(write->queuePriority())].push_back(write);
  }
}

std::vector<std::shared_ptr<PendingWrites::Write>> PendingWrites::takeGroup(
    const std::shared_ptr<Write>& first) {
  std::lock_guard lock(mutex_);       // guards waiting_
  if (!first->isWaiting_) return {};  // invariant 1
  Writes& own = waiting_.at(static_cast<int>(first->queuePriority()));
  own.erase(std::find(own.begin(), own.end(), first));
  first->isWaiting_ = false;
  std::vector<std::shared_ptr<Write>> group{first};
  if (first->alone) return group;  // invariant 5
  for (auto& [priority, writes] : waiting_) {
    while (!writes.empty()) {
      if (group.size() == kMaxGroupSize) return group;
      const auto& next = writes.front();
      if (next->alone) return group;
      const bool cancelled = next->isCancelled();
      // Invariant 2: once ready it would run before the writes after it; so they wait with it.
      if (!cancelled && !next->isReady()) return group;
      next->isWaiting_ = false;
      // A cancelled write never runs; it leaves the waiting ones with the group that finds it.
      if (!cancelled) group.push_back(next);
      writes.pop_front();
    }
  }
  return group;
}

}  // namespace korvane
