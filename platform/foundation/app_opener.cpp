/*
 * Hands a request to a running app over a local socket, or starts the app with the request as
 * arguments. Only a socket where nobody listens leads to a launch; a refusal or another failure is
 * returned as it is.
 */
#include "platform/foundation/app_opener.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

AppOpenResult AppOpener::open(const LocalRequest& request) const {
  const LocalRequestAnswer answer =
      LocalRequestClient::send(options_.socketPath, request, options_.timeout);
  if (answer.ok) return {AppOpenOutcome::delivered, {}, answer.dialog};
  if (answer.failure != LocalRequestAnswer::Failure::notListening) {
    return {answer.failure == LocalRequestAnswer::Failure::refused ? AppOpenOutcome::refused
                                                                   : AppOpenOutcome::unreachable,
            answer.error};
  }
  if (!options_.launchCommand) return {AppOpenOutcome::notRunning, answer.error};
  if (std::optional<std::string> error = launch(request)) {
    return {AppOpenOutcome::unreachable, *error};
  }
  // Launched means that the program was started, not that it has dealt with the request.
  return {AppOpenOutcome::launched, {}};
}

std::vector<std::string> AppOpener::launchArguments(const LocalRequest& request) {
  const char* flag = "--open-url";
  switch (request.kind) {
    case LocalRequest::Kind::openURL:
      break;
    case LocalRequest::Kind::userActivity:
      flag = "--user-activity";
      break;
    case LocalRequest::Kind::appIntent:
      flag = "--app-intent";
      break;
  }
  return {"--listen", flag, request.value};
}

std::optional<std::vector<std::string>> AppOpener::splitCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote != 0) {
      if (c == quote) {
        // Closing a quote doesn't end the word, so a"b c"d becomes ab cd.
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
        word += command[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      // Kept apart from the text so that '' counts as an empty word.
      inWord = true;
      if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '\\' && i + 1 < command.size()) {
        word += command[++i];
      } else {
        word += c;
      }
    }
  }
  if (quote != 0) return std::nullopt;
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) return std::nullopt;
  return words;
}

std::optional<std::string> AppOpener::launch(const LocalRequest& request) const {
  std::optional<std::vector<std::string>> words = splitCommand(*options_.launchCommand);
  if (!words) return "the launch command \"" + *options_.launchCommand + "\" is empty or unclosed";
  // Added after splitting, so blanks or quotes in the request's value stay inside one argument.
  for (std::string& argument : launchArguments(request)) words->push_back(std::move(argument));
  // These pointers lead into words, which must not change from here until the exec.
  std::vector<char*> argv;
  for (std::string& word : *words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A pipe closed on exec tells the parent whether the program started.
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) return std::string("cannot launch: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(status[0]);
    ::close(status[1]);
    return std::string("cannot launch: ") + std::strerror(errno);
  }
  if (child == 0) {
    // Detached: a session of its own, and a grandchild that init adopts once we exit.
    ::close(status[0]);
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    ::execvp(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const auto written = ::write(status[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(status[1]);
  int error = 0;
  // A successful exec closes the last write end and this reads 0 bytes; a failed one sends its
  // errno. The parent must close its own write end first, or the read would never end after a
  // success.
  const ssize_t got = ::read(status[0], &error, sizeof error);
  ::close(status[0]);
  ::waitpid(child, nullptr, 0);
  if (got == static_cast<ssize_t>(sizeof error)) {
    return "cannot start " + (*words)[0] + ": " + std::strerror(error);
  }
  return std::nullopt;
}

}  // namespace platform
