#include "tests/platform/foundation/system_call_trace.hpp"

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace platform::test_support {

namespace {

constexpr int kSystemCallTraceRefused = 3;  // the child's exit when it may not be traced
// Brackets `work`: no code under test asks for its parent's id.
constexpr long kSystemCallTraceMarker = SYS_getppid;

void systemCallTraceMark() {
  ::syscall(kSystemCallTraceMarker);
}

[[noreturn]] void runTracedChild(const std::function<void()>& prepare,
                                 const std::function<std::string()>& work, int output) {
  if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kSystemCallTraceRefused);
  ::raise(SIGSTOP);  // lets the parent set its options before anything is counted
  prepare();
  systemCallTraceMark();
  const std::string text = work();
  systemCallTraceMark();
  const bool sent = ::write(output, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::_exit(sent ? 0 : 1);  // no exit handlers: the copy of the test's state is simply dropped
}

}  // namespace

SystemCallTrace traceSystemCalls(const std::function<void()>& prepare,
                                 const std::function<std::string()>& work) {
  SystemCallTrace trace;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    trace.problem = std::string("pipe: ") + std::strerror(errno);
    return trace;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    runTracedChild(prepare, work, pipeEnds[1]);
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    ::close(pipeEnds[0]);
    trace.problem = std::string("fork: ") + std::strerror(errno);
    return trace;
  }

  int status = 0;
  int markers = 0;
  int pendingSignal = 0;
  bool options = false;
  while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    const int signal = WSTOPSIG(status);
    if (!options && signal == SIGSTOP) {
      options = ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                         PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
      if (!options) break;
    } else if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        const auto call = static_cast<long>(info.entry.nr);
        if (call == kSystemCallTraceMarker) {
          ++markers;
        } else if (markers == 1) {
          trace.calls.push_back(call);
        }
      }
    } else {
      pendingSignal = signal;  // the child's own signal: deliver it
    }
    ::ptrace(PTRACE_SYSCALL, child, nullptr, pendingSignal);
    pendingSignal = 0;
  }
  if (WIFSTOPPED(status)) {  // left stopped, not yet reaped: still our child
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }

  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    trace.output.append(buffer, n);
  }
  ::close(pipeEnds[0]);

  if (WIFEXITED(status) && WEXITSTATUS(status) == kSystemCallTraceRefused) {
    trace.refused = true;
    trace.problem = "this process may not trace its child (ptrace refused)";
  } else if (!options || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    trace.problem = "the traced child failed";
  } else if (markers != 2) {
    trace.problem = "the traced child's work was not seen whole";
  } else {
    trace.traced = true;
  }
  return trace;
}

bool isMemoryManagementCall(long call) {
  switch (call) {
    case SYS_mmap:
    case SYS_munmap:
    case SYS_mremap:
    case SYS_madvise:
    case SYS_mprotect:
    case SYS_brk:
      return true;
    default:
      return false;
  }
}

}  // namespace platform::test_support
