#pragma once

// Records the system calls a piece of code makes, by running it in a child process that the test
// traces: for tests that a path stays out of the kernel.

#include <functional>
#include <string>
#include <vector>

namespace platform::test_support {

struct SystemCallTrace {
  bool traced = false;   // false: the child could not be traced or failed (`problem` says why)
  bool refused = false;  // the system does not let this process trace (a test can only skip)
  std::string problem;
  std::vector<long> calls;  // the numbers of the calls entered during `work`, in order
  std::string output;       // what `work` returned, handed back from the child
};

/// Forks; the child runs `prepare`, then `work` under watch, then exits. The child has this
/// thread only, so every call it makes is counted. `work` may return a text for the test.
SystemCallTrace traceSystemCalls(const std::function<void()>& prepare,
                                 const std::function<std::string()>& work);

/// True for the calls an allocator makes to get or give back memory (a sanitizer's allocator
/// maps fresh memory often): they say nothing about the code under test.
bool isMemoryManagementCall(long call);

}  // namespace platform::test_support
