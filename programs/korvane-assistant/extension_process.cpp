/*
 * Starts a program with its standard output tied to a pipe, collects what it writes and reports
 * how it ended. runExtension spawns the child and lets readExtensionOutput fill the ExtensionRun
 * until the output ends or a bound is hit. A `problem` set during the reading means it was cut
 * short, which is how runExtension knows to kill the child before reaping it.
 */
#include "programs/korvane-assistant/extension_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace korvane::assistant {

namespace {

/// Reads the child's output until it closes it, the limit or the deadline.
void readExtensionOutput(int fd, std::chrono::steady_clock::time_point deadline,
                         ExtensionRun& run) {
  char buffer[4096];
  while (true) {
    // Worked out anew each round, so output that trickles in cannot stretch the wait; less than a
    // millisecond left rounds down to 0 and counts as time up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.problem = "no answer in time";
      return;
    }
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline check above ends the wait
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // A chunk that would pass the limit is dropped whole: with 65,000 bytes held and 1,000 read,
    // 66,000 exceeds 65,536 and the output stays at 65,000.
    if (run.output.size() + static_cast<std::size_t>(got) > kMaxExtensionOutputBytes) {
      run.problem = "answer too long";
      return;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

ExtensionRun runExtension(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout) {
  ExtensionRun run;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    run.problem = std::string("cannot make a pipe: ") + std::strerror(errno);
    return run;
  }
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into `words`, so that vector must not change before the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 is not close-on-exec, so the child keeps its stdout while both original
  // pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    run.problem = "cannot start " + program.string() + ": " + std::strerror(spawned);
    return run;
  }
  readExtensionOutput(pipeEnds[0], std::chrono::steady_clock::now() + timeout, run);
  ::close(pipeEnds[0]);
  if (!run.problem.empty()) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit code can stand beside a problem, when the child ended by itself just before the kill.
  if (WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  } else if (run.problem.empty()) {
    run.problem = program.filename().string() + " did not exit normally";
  }
  return run;
}

}  // namespace korvane::assistant
