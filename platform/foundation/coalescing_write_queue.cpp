#include "platform/foundation/coalescing_write_queue.hpp"

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/foundation/dispatch_queue.hpp"

namespace platform {

CoalescingWriteQueue::CoalescingWriteQueue(Runner runner)
    : state_(std::make_shared<State>()), runner_(std::move(runner)) {}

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
  if (wakeWorker) {
    runner_([state = state_] { state->runWaiting(/*pumping=*/true); });
  }
}

void CoalescingWriteQueue::drain() {
  state_->runWaiting(/*pumping=*/false);
}

std::size_t CoalescingWriteQueue::waiting() const {
  std::lock_guard guard(state_->mutex);  // guards the queue
  return state_->queue.size();
}

void CoalescingWriteQueue::State::runWaiting(bool pumping) {
  std::lock_guard running(writing);  // one write at a time, in queue order
  while (true) {
    Write next;
    {
      std::lock_guard guard(mutex);  // guards the queue and the pump flag
      if (queue.empty()) {
        // Under the same lock as submit(): a write asked for after this wakes a new pump.
        if (pumping) pumpDue = false;
        return;
      }
      next = std::move(queue.front().write);
      queue.pop_front();
    }
    next();
  }
}

}  // namespace platform
