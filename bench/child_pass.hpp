#pragma once

// One pass of a benchmark's work in a process of its own, so that its peak memory is its own and
// comparable with a peer program's: our work in a forked child, a peer (gpsbabel) spawned from
// its command line. Two peaks: the resident set (every page, the libraries' and the files'
// mapped pages among them) and the private memory (anonymous pages: the heap and the stacks),
// which is what a program's own work adds and what a comparison with a peer reads.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bench/wall_clock.hpp"
#include "platform/foundation/fatal_error.hpp"

extern char** environ;

namespace korvane::bench {

struct Pass {
  double seconds = std::numeric_limits<double>::infinity();
  double peakMiB = std::numeric_limits<double>::infinity();         // the resident set's peak
  double privatePeakMiB = std::numeric_limits<double>::infinity();  // anonymous pages, sampled
};

/// Passes of one kind, for their medians: what a pair of programs compares when their passes
/// alternate in one run, so that one lucky or unlucky pass moves neither side.
class Passes {
 public:
  void add(const Pass& pass) {
    seconds_.push_back(pass.seconds);
    peaksMiB_.push_back(pass.peakMiB);
    privatePeaksMiB_.push_back(pass.privatePeakMiB);
  }

  /// The median time and the median peaks (each its own median); infinite when empty.
  Pass median() const {
    return {medianOf(seconds_), medianOf(peaksMiB_), medianOf(privatePeaksMiB_)};
  }

 private:
  std::vector<double> seconds_;
  std::vector<double> peaksMiB_;
  std::vector<double> privatePeaksMiB_;
};

/// The anonymous resident memory of a running process, KiB (0 once it has ended).
inline long anonymousKiB(pid_t process) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  }
  return 0;
}

/// Waits for `child`, sampling its anonymous memory every millisecond until it ends, and puts
/// its two peaks in `pass`, MiB; a child that failed ends the benchmark.
inline void waitForChild(pid_t child, Pass& pass) {
  // Readable once the child has ended: the wait returns at once, not at the next sample.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (ended < 0) platform::fatalError("a benchmark pass needs pidfd_open (Linux 5.3)");
  long privateKiB = 0;
  for (;;) {
    privateKiB = std::max(privateKiB, anonymousKiB(child));
    pollfd wait{ended, POLLIN, 0};
    if (::poll(&wait, 1, 1) != 0) break;
  }
  ::close(ended);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    platform::fatalError("a benchmark pass failed");
  }
  pass.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  pass.privatePeakMiB = static_cast<double>(privateKiB) / 1024.0;
}

/// Runs `work` in a forked child, which succeeds when `work` returns true. Fork early, before
/// the parent holds anything large: the child starts with the parent's resident pages.
inline Pass inChild(const std::function<bool()>& work) {
  Pass pass;
  pass.seconds = secondsOf([&] {
    const pid_t child = ::fork();
    if (child == 0) _exit(work() ? 0 : 1);
    waitForChild(child, pass);
  });
  return pass;
}

/// Runs a program found on PATH with `words` as its arguments (the first its name), its
/// output to /dev/null so that it does not mix with the benchmark's table; in `environment`
/// ("NAME=value" each) when one is given, else in this process's.
inline Pass spawned(std::vector<std::string> words, std::vector<std::string> environment = {}) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Pass pass;
  pass.seconds = secondsOf([&] {
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], &quiet, nullptr, argv.data(),
                       environment.empty() ? environ : envp.data()) != 0) {
      platform::fatalError("cannot start " + words.front());
    }
    waitForChild(child, pass);
  });
  posix_spawn_file_actions_destroy(&quiet);
  return pass;
}

/// A line a spawned program wrote on its standard output: when it arrived (seconds since the
/// start) and the program's peak of anonymous memory until then (MiB, sampled).
struct OutputLine {
  double seconds = 0;
  double privatePeakMiB = 0;
  std::string text;
};

/// The first line of `lines` that is `text`; null when none is.
inline const OutputLine* lineOf(const std::vector<OutputLine>& lines, const std::string& text) {
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const OutputLine& line) { return line.text == text; });
  return found == lines.end() ? nullptr : &*found;
}

/// As spawned(), with the program's standard output read as it comes: each line in `lines`,
/// stamped on arrival, so a benchmark can time what happened between two of them.
inline Pass spawnedReading(std::vector<std::string> words, std::vector<OutputLine>& lines) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) platform::fatalError("cannot make a pipe");
  posix_spawn_file_actions_t piped;
  posix_spawn_file_actions_init(&piped);
  posix_spawn_file_actions_adddup2(&piped, output[1], STDOUT_FILENO);
  Pass pass;
  const auto start = std::chrono::steady_clock::now();
  const auto now = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], &piped, nullptr, argv.data(), environ) != 0) {
    platform::fatalError("cannot start " + words.front());
  }
  posix_spawn_file_actions_destroy(&piped);
  ::close(output[1]);
  long privateKiB = 0;
  std::string pending;
  char buffer[4096];
  for (;;) {
    privateKiB = std::max(privateKiB, anonymousKiB(child));
    pollfd readable{output[0], POLLIN, 0};
    if (::poll(&readable, 1, 1) <= 0) continue;
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;  // the program closed its output: it is ending
    pending.append(buffer, static_cast<std::size_t>(got));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      lines.push_back({now(), static_cast<double>(privateKiB) / 1024.0, pending.substr(0, end)});
      pending.erase(0, end + 1);
    }
  }
  ::close(output[0]);
  waitForChild(child, pass);
  pass.privatePeakMiB = std::max(pass.privatePeakMiB, static_cast<double>(privateKiB) / 1024.0);
  pass.seconds = now();
  return pass;
}

/// Our pass beside a peer's (`peer` names it in the counters): each one's seconds, private
/// memory peak (_private_MiB) and resident peak (_MiB), and ours over theirs (x_<peer>: time,
/// mem_x_<peer>: private memory; below 1 is better).
inline void reportPair(benchmark::State& state, const Pass& ours, const std::string& peer,
                       const Pass& theirs) {
  state.counters["ours_s"] = ours.seconds;
  state.counters["ours_private_MiB"] = ours.privatePeakMiB;
  state.counters["ours_MiB"] = ours.peakMiB;
  state.counters[peer + "_s"] = theirs.seconds;
  state.counters[peer + "_private_MiB"] = theirs.privatePeakMiB;
  state.counters[peer + "_MiB"] = theirs.peakMiB;
  state.counters["x_" + peer] = ours.seconds / theirs.seconds;
  state.counters["mem_x_" + peer] = ours.privatePeakMiB / theirs.privatePeakMiB;
}

inline bool gpsbabelInstalled() {
  return std::system("command -v gpsbabel >/dev/null 2>&1") == 0;
}

}  // namespace korvane::bench
