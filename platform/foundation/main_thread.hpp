#pragma once

namespace platform {

/// True on the thread that runs the main run loop: the thread that first called
/// RunLoop::main(), or the thread of the live testing::TaskEnvironment.
bool isMainThread();

/// Records the calling thread as the main thread. RunLoop::main() calls it on first use;
/// testing::TaskEnvironment calls it for the thread that owns the test. Programs need not.
void markCurrentThreadAsMain();

namespace detail {
[[noreturn]] void failMainThreadCheck();
}

/// Debug builds stop the program when called off the main thread; release builds do nothing.
/// Put it at the entry points of classes that live on the main thread.
inline void assertMainThread() {
#ifndef NDEBUG
  if (!isMainThread()) detail::failMainThreadCheck();
#endif
}

}  // namespace platform
