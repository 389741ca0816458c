#include "platform/foundation/testing/task_environment.hpp"

#include <atomic>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform::testing {
namespace {

std::atomic<bool> environmentAlive{false};  // one TaskEnvironment at a time

RunLoop& mainLoopForThisThread() {
  markCurrentThreadAsMain();  // before main(), so a first use from here agrees
  return RunLoop::main();
}
}  // namespace

TaskEnvironment::TaskEnvironment(Date start)
    : loop_(mainLoopForThisThread()), clock_(std::make_shared<VirtualClock>(start)) {
  if (environmentAlive.exchange(true)) fatalError("TaskEnvironment: one at a time");
  loop_.discardAll();  // leftovers of earlier code must not leak into this test
  previousClock_ = loop_.clock();
  loop_.useClock(clock_);
}

TaskEnvironment::~TaskEnvironment() {
  loop_.discardAll();
  loop_.useClock(previousClock_);
  environmentAlive.store(false);
}

void TaskEnvironment::advance(TimeInterval seconds) {
  loop_.advance(seconds);
}

bool TaskEnvironment::runUntilIdle() {
  return loop_.runUntilIdle();
}

}  // namespace platform::testing
