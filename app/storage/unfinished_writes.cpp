#include "app/storage/unfinished_writes.hpp"

namespace korvane {

std::uint64_t UnfinishedWrites::queued(std::size_t count) {
  std::lock_guard lock(mutex_);  // guards next_, endedFlags_
  const std::uint64_t first = next_;
  next_ += count;
  endedFlags_.insert(endedFlags_.end(), count, false);
  return first;
}

void UnfinishedWrites::ended(std::uint64_t place) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);                       // guards endedFlags_, firstPlace_, waiters_
    if (place < firstPlace_ || place >= next_) return;  // invariant 3: told once already
    endedFlags_[place - firstPlace_] = true;
    // The front flag is never an ended one, so firstPlace_ is the first unfinished place.
    while (!endedFlags_.empty() && endedFlags_.front()) {
      endedFlags_.pop_front();
      ++firstPlace_;
    }
    wake = waiters_ > 0;
  }
  if (wake) changed_.notify_all();
}

std::uint64_t UnfinishedWrites::latest() const {
  std::lock_guard lock(mutex_);  // guards next_
  return next_ - 1;
}

bool UnfinishedWrites::hasEndedUpTo(std::uint64_t place) const {
  std::lock_guard lock(mutex_);  // guards firstPlace_
  return firstPlace_ > place;
}

bool UnfinishedWrites::waitUntilEnded(std::uint64_t place, const std::function<bool()>& stop) {
  std::unique_lock lock(mutex_);  // guards firstPlace_, waiters_
  ++waiters_;
  changed_.wait(lock, [&] { return firstPlace_ > place || stop(); });
  --waiters_;
  return firstPlace_ > place;
}

void UnfinishedWrites::wakeWaiters() {
  {
    // Taken so that a reader between asking `stop` and waiting cannot miss this.
    std::lock_guard lock(mutex_);
  }
  changed_.notify_all();
}

}  // namespace korvane
