/*
 * Runs a program with its stdout on a pipe and hands that output to a test line by line. The
 * constructor spawns the child; readLine() fills a buffer from the pipe and records each finished
 * line, which output() and saw() look through later, while waitFor() and readToEnd() are loops
 * over it. A read that stays silent too long gives up, so a stuck child fails the test. pid_ is
 * above zero only while there is a child to reap; wait() and killHard() set it to -1 afterwards.
 */
#include "tests/support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

namespace korvane::testing_support {

namespace {

std::string variableName(const std::string& entry) {
  // The '=' is kept; an entry without one gives npos + 1, which is 0, and so an empty name.
  return entry.substr(0, entry.find('=') + 1);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const Options& options) {
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& own : options.environment) {
      if (variableName(entry) == variableName(own)) replaced = true;
    }
    if (!replaced) variables.push_back(entry);
  }
  variables.insert(variables.end(), options.environment.begin(), options.environment.end());

  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (!options.errFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // File actions run in the order they are added, so a relative errFile is opened from the test's
  // own folder, before the child changes to its working directory.
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  std::string path = program.string();
  std::vector<std::string> argumentTexts = arguments;
  std::vector<char*> argv{path.data()};
  // The pointers are taken once the vector is complete, since growing it could move the texts.
  for (auto& a : argumentTexts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // With this write end open in the parent, the pipe would never report its end and readLine()
  // would wait out its limit.
  close(fds[1]);
  out_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

std::optional<std::string> ChildProcess::readLine() {
  while (true) {
    if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      lines_.push_back(line);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, kReadTimeoutMs) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    // At the end of the output, a last piece without a line break stays in the buffer and is not
    // returned.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> ChildProcess::waitFor(const std::string& prefix) {
  while (auto line = readLine()) {
    if (line->starts_with(prefix)) return line;
  }
  return std::nullopt;
}

void ChildProcess::readToEnd() {
  while (readLine()) {
  }
}

int ChildProcess::wait() {
  if (pid_ <= 0) return -1;
  // A child that never exits fails the test instead of hanging it: its pid descriptor becomes
  // readable when it exits, so the wait is bounded like a read.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (exited >= 0) {
    pollfd fd{exited, POLLIN, 0};
    const bool ended = poll(&fd, 1, kExitTimeoutMs) > 0;
    close(exited);
    if (!ended) {
      std::fprintf(stderr, "child %d did not exit within %d ms; killed\n", pid_, kExitTimeoutMs);
      killHard();
      return -1;
    }
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // The system may reuse the number once the child is reaped, so terminate() and the destructor
  // must no longer signal it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::finish() {
  // Reading comes first: a child blocked on a full pipe could not exit.
  readToEnd();
  return wait();
}

void ChildProcess::terminate() {
  if (pid_ > 0) kill(pid_, SIGTERM);
}

bool ChildProcess::killHard() {
  if (pid_ <= 0) return false;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // True only when SIGKILL ended the child; one that had already exited by itself gives false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool ChildProcess::saw(const std::string& prefix) const {
  for (const auto& line : lines_) {
    if (line.starts_with(prefix)) return true;
  }
  return false;
}

std::string ChildProcess::output() const {
  std::string all;
  for (const auto& line : lines_) all += line + "\n";
  return all;
}

}  // namespace korvane::testing_support
