#pragma once

// Runs the parts of one piece of work at once, for work that splits into parts sharing nothing
// they change: a long trip's line of a million points projected and painted in parts, a
// screenshot compressed in strips.

#include <functional>

namespace platform {

/// Calls part(0) … part(count - 1) at once and returns when all have ended: part(0) on the
/// calling thread, each other on a thread of its own, or on the calling thread when the system
/// gives no thread. The parts must not change anything another part reads or changes.
void runSideBySide(int count, const std::function<void(int)>& part);

}  // namespace platform
