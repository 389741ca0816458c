#pragma once

// A korvane child process (and a file reader) for the host's end-to-end tests: stdout is read line
// by line; stderr goes to a file. Killed on destruction if it still runs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace korvane::testing_support {

class Child {
 public:
  /// `environment` holds NAME=value entries that replace (or add to) the test's own.
  Child(std::vector<std::string> arguments, const std::filesystem::path& errFile,
        const std::vector<std::string>& environment = {}) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const auto& own : environment) {
        if (entry.substr(0, entry.find('=') + 1) == own.substr(0, own.find('=') + 1))
          replaced = true;
      }
      if (!replaced) variables.push_back(entry);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    arguments.insert(arguments.begin(), KORVANE_BINARY);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, KORVANE_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) throw std::runtime_error("spawn");
    out_ = fdopen(fds[0], "r");
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  /// The next line of output (without its newline); none at the end of the output.
  std::optional<std::string> line() {
    char* text = nullptr;
    std::size_t capacity = 0;
    const ssize_t n = getline(&text, &capacity, out_);
    std::optional<std::string> result;
    if (n >= 0) {
      result = std::string(text, static_cast<std::size_t>(n));
      if (!result->empty() && result->back() == '\n') result->pop_back();
      lines.push_back(*result);
    }
    free(text);
    return result;
  }
  /// Reads lines until one starts with `prefix` and returns it; none if the output ended first.
  std::optional<std::string> waitFor(const std::string& prefix) {
    while (auto next = line()) {
      if (next->rfind(prefix, 0) == 0) return next;
    }
    return std::nullopt;
  }
  /// Reads the rest of the output and waits for the exit status.
  int finish() {
    while (line()) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// Asks the child to stop (SIGTERM), as a user's session ending would.
  void terminate() { kill(pid_, SIGTERM); }
  void killHard() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool saw(const std::string& prefix) const {
    for (const auto& l : lines) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::string output() const {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }
  std::vector<std::string> lines;

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

/// The whole file as text; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace korvane::testing_support
