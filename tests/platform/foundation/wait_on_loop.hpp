#pragma once

// Waiting in tests for work another thread posts to a run loop, without sleeping.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/foundation/run_loop.hpp"

namespace platform::test_support {

/// Runs `loop` (on the calling thread, which must be its thread) until `done()` holds. Whatever
/// can make done() true must call loop.stop() afterwards, which wakes this up to look again.
/// `limit` is real time and only a guard against a hang: false means done() never held.
inline bool runLoopUntil(RunLoop& loop, const std::function<bool()>& done,
                         std::chrono::seconds limit = std::chrono::seconds(10)) {
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  bool timedOut = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);  // guards finished and timedOut
    if (!finishedChanged.wait_for(lock, limit, [&] { return finished; })) {
      timedOut = true;
      loop.stop();
    }
  });
  while (!done()) {
    loop.run();
    std::lock_guard lock(mutex);  // guards timedOut
    if (timedOut) break;
  }
  {
    std::lock_guard lock(mutex);  // guards finished
    finished = true;
  }
  finishedChanged.notify_one();
  guard.join();
  return done();
}

/// Threads of this process now (the watchers' threads must be gone after they are destroyed).
inline std::size_t threadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

}  // namespace platform::test_support
