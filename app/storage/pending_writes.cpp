#include "app/storage/pending_writes.hpp"

namespace korvane {

PendingWrites::Key PendingWrites::keyOf(const Write& write, std::uint64_t sequence) {
  return {-static_cast<int>(write.priority), sequence};
}

void PendingWrites::add(const std::vector<std::shared_ptr<Write>>& writes) {
  std::lock_guard lock(mutex_);  // guards waiting_, keys_, nextSequence_
  for (const auto& write : writes) {
    const Key key = keyOf(*write, nextSequence_++);
    waiting_.emplace(key, write);
    keys_.emplace(write.get(), key);
  }
}

std::vector<std::shared_ptr<PendingWrites::Write>> PendingWrites::takeGroup(
    const std::shared_ptr<Write>& first) {
  std::lock_guard lock(mutex_);  // guards waiting_, keys_
  const auto found = keys_.find(first.get());
  if (found == keys_.end()) return {};  // invariant 1
  waiting_.erase(found->second);
  keys_.erase(found);
  std::vector<std::shared_ptr<Write>> group{first};
  if (first->alone) return group;  // invariant 5
  for (auto it = waiting_.begin(); it != waiting_.end() && group.size() < kMaxGroupSize;) {
    if (it->second->alone) break;
    const auto operation = it->second->operation.lock();
    const bool cancelled = !operation || operation->isCancelled();
    // Invariant 2: once ready it would run before the writes after it; so they wait with it.
    if (!cancelled && !operation->isReady()) break;
    // A cancelled write never runs; it leaves the waiting ones with the group that finds it.
    if (!cancelled) group.push_back(it->second);
    keys_.erase(it->second.get());
    it = waiting_.erase(it);
  }
  return group;
}

}  // namespace korvane
