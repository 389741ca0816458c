#pragma once

// ChildProcess: a program run as a child process by an end-to-end test. Its stdout is read line by
// line, each read waiting at most kReadTimeoutMs for the child to write, and a wait for its exit
// at most kExitTimeoutMs (a hung child fails the test instead of hanging it; nothing sleeps); its
// stderr goes to a file, or to the test's own. The child is killed on destruction if it still runs.
//
// Invariants:
//  1. pid_ > 0 while the child may run and has not been reaped; -1 after wait(), finish() or
//     killHard() (or when it could not be started).
//  2. lines() holds every line read so far, in order, without its newline.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing_support {

class ChildProcess {
 public:
  // Bounds on a child that hangs, loose enough for a sanitized child on a loaded machine.
  static constexpr int kReadTimeoutMs = 240000;
  static constexpr int kExitTimeoutMs = 240000;

  struct Options {
    std::filesystem::path errFile;           // empty: the child writes to the test's stderr
    std::vector<std::string> environment;    // NAME=value entries that replace or add to the test's
    std::filesystem::path workingDirectory;  // empty: the test's own
  };

  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const Options& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }

  /// The next line of output; nothing at the end of the output or when the child hangs.
  std::optional<std::string> readLine();
  /// Reads lines until one starts with `prefix` and returns it; nothing if the output ended first.
  std::optional<std::string> waitFor(const std::string& prefix);
  void readToEnd();
  /// Waits for the child to exit: its exit code, or -1 when it did not exit normally or was
  /// killed for not exiting within kExitTimeoutMs.
  int wait();
  /// readToEnd(), then wait().
  int finish();
  /// Asks the child to stop (SIGTERM), as a user's session ending would.
  void terminate();
  /// SIGKILL, then reap; whether the child died of it. What it wrote before stays readable.
  bool killHard();

  const std::vector<std::string>& lines() const { return lines_; }
  /// Whether a line read so far starts with `prefix`.
  bool saw(const std::string& prefix) const;
  /// The lines read so far, each with a newline.
  std::string output() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
};

}  // namespace korvane::testing_support
