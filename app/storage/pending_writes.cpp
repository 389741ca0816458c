#include "app/storage/pending_writes.hpp"

#include <algorithm>

namespace korvane {

void PendingWrites::add(std::span<const std::shared_ptr<Write>> writes) {
  std::lock_guard lock(mutex_);  // guards waiting_
  for (const auto& write : writes) {
    write->isWaiting_ = true;
    write->owner_.store(this, std::memory_order_relaxed);
    waiting_[static_cast<int>(write->queuePriority())].push_back(write);
  }
}

std::optional<std::vector<const PendingWrites::Write*>> PendingWrites::awaitedWaitingWrites(
    const Write& write) const {
  std::vector<const Write*> awaited;
  for (const auto& dependency : write.dependencies()) {
    if (dependency->isFinished()) continue;
    const auto* waiting = dynamic_cast<const Write*>(dependency.get());
    if (!waiting || waiting->owner_.load(std::memory_order_relaxed) != this ||
        !waiting->isWaiting_) {
      return std::nullopt;
    }
    awaited.push_back(waiting);
  }
  // None left: it became ready a moment ago, and runs before what follows it.
  if (awaited.empty()) return std::nullopt;
  return awaited;
}

std::vector<std::shared_ptr<PendingWrites::Write>> PendingWrites::takeGroup(
    const std::shared_ptr<Write>& first) {
  std::lock_guard lock(mutex_);       // guards waiting_
  if (!first->isWaiting_) return {};  // invariant 1
  Writes& own = waiting_.at(static_cast<int>(first->queuePriority()));
  own.erase(std::find(own.begin(), own.end(), first));
  first->isWaiting_ = false;
  std::vector<std::shared_ptr<Write>> group{first};
  if (first->kind == Write::Kind::alone) return group;  // invariant 5
  // The writes passed over (invariant 2), each as the waiting writes it still waits for. One
  // whose last such write leaves the waiting ones is ready: the queue runs it next.
  std::vector<std::vector<const Write*>> passedOver;
  auto leaves = [&passedOver](const Write& write) {
    bool readied = false;
    for (auto& awaited : passedOver) {
      if (std::erase(awaited, &write) > 0 && awaited.empty()) readied = true;
    }
    return readied;
  };
  for (auto& [priority, writes] : waiting_) {
    for (auto next = writes.begin(); next != writes.end();) {
      if (group.size() == kMaxGroupSize) return group;
      const std::shared_ptr<Write> write = *next;
      if (write->kind == Write::Kind::alone) return group;
      const bool cancelled = write->isCancelled();
      if (!cancelled && !write->isReady()) {
        auto awaited = awaitedWaitingWrites(*write);
        if (!awaited) return group;
        passedOver.push_back(std::move(*awaited));
        ++next;
        continue;
      }
      write->isWaiting_ = false;
      // A cancelled write never runs; it leaves the waiting ones with the group that finds it.
      if (!cancelled) group.push_back(write);
      next = writes.erase(next);
      if (leaves(*write)) return group;
    }
  }
  return group;
}

}  // namespace korvane
