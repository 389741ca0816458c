#include "platform/foundation/coalescing_write_queue.hpp"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/foundation/dispatch_queue.hpp"

namespace platform {

CoalescingWriteQueue::CoalescingWriteQueue(Runner runner)
    : state_(std::make_shared<State>()),
      runner_(std::make_shared<const Runner>(std::move(runner))) {}

std::shared_ptr<CoalescingWriteQueue> CoalescingWriteQueue::background(
    const std::string& label, std::chrono::milliseconds gather) {
  auto worker = DispatchQueue::serial(label, QualityOfService::utility);
  return std::make_shared<CoalescingWriteQueue>([worker, gather](std::function<void()> pump) {
    worker->async([pump = std::move(pump), gather] {
      // Design note 5; the worker is this queue's own, so nothing else waits behind it.
      if (gather.count() > 0) std::this_thread::sleep_for(gather);
      pump();
    });
  });
}

CoalescingWriteQueue::~CoalescingWriteQueue() {
  drain();
}

void CoalescingWriteQueue::submit(const std::string& file, Write write) {
  bool wakeWorker = false;
  {
    std::lock_guard guard(state_->mutex);  // guards the queue and the pump flag
    auto& queue = state_->queue;
    auto waiting = std::find_if(queue.begin(), queue.end(),
                                [&](const Pending& pending) { return pending.file == file; });
    if (waiting != queue.end()) {
      waiting->write = std::move(write);
    } else {
      queue.push_back(Pending{file, std::move(write)});
    }
    wakeWorker = !std::exchange(state_->pumpDue, true);
  }
  if (wakeWorker) pump(state_, runner_);
}

void CoalescingWriteQueue::pump(const std::shared_ptr<State>& state,
                                const std::shared_ptr<const Runner>& runner) {
  // The pump holds the runner weakly: a queue gone meanwhile drained what waited, and its
  // worker must not keep itself alive through its own pump.
  (*runner)([state, weakRunner = std::weak_ptr<const Runner>(runner)] {
    if (!state->runWaiting(/*pumping=*/true)) return;
    if (auto next = weakRunner.lock()) pump(state, next);
  });
}

void CoalescingWriteQueue::drain() {
  state_->runWaiting(/*pumping=*/false);
}

std::size_t CoalescingWriteQueue::waiting() const {
  std::lock_guard guard(state_->mutex);  // guards the queue
  return state_->queue.size();
}

bool CoalescingWriteQueue::State::runWaiting(bool pumping) {
  std::lock_guard running(writing);  // one write at a time, in queue order
  std::size_t left = SIZE_MAX;       // a pump writes what waited when it began (design note 4)
  if (pumping) {
    std::lock_guard guard(mutex);  // guards the queue
    left = queue.size();
  }
  while (true) {
    Write next;
    {
      std::lock_guard guard(mutex);  // guards the queue and the pump flag
      if (queue.empty()) {
        // Under the same lock as submit(): a write asked for after this wakes a new pump.
        if (pumping) pumpDue = false;
        return false;
      }
      if (left == 0) return true;  // still due: the next pump takes the rest
      --left;
      next = std::move(queue.front().write);
      queue.pop_front();
    }
    next();
  }
}

}  // namespace platform
