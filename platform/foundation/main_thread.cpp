#include "platform/foundation/main_thread.hpp"

#include <atomic>
#include <thread>

#include "platform/foundation/fatal_error.hpp"

namespace platform {
namespace {

// The one process-wide fact of which thread is main; written at start-up (and by each test's
// TaskEnvironment), read from any thread.
std::atomic<std::thread::id> mainThreadId{};

}  // namespace

bool isMainThread() {
  return mainThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void markCurrentThreadAsMain() {
  mainThreadId.store(std::this_thread::get_id(), std::memory_order_release);
}

namespace detail {
void failMainThreadCheck() {
  fatalError("main-thread-only code called from another thread");
}
}  // namespace detail

}  // namespace platform
