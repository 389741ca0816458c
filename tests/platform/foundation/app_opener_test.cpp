/*
 * Checks how a local request reaches the app when none is listening: the launch command is split
 * into words, the request is appended as arguments, and open() reports whether a program was
 * started. The first test covers the two text steps alone; the second runs real commands from a
 * scratch folder, with a named pipe carrying back the arguments the started program received.
 */
#include "platform/foundation/app_opener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

TEST(AppOpenerTest, TheLaunchCommandIsSplitIntoWordsWithoutAShell) {
  using Words = std::vector<std::string>;
  // Outside quotes a backslash joins the next character to the word, in double quotes it can
  // escape a quote, and in single quotes it stays as text. A command without words, or with a
  // quote left open, gives nullopt.
  const std::pair<const char*, std::optional<Words>> rows[] = {
      {"korvane --data-dir /d", Words{"korvane", "--data-dir", "/d"}},
      {"  korvane\t'--data-dir' \"/my data\"  ", Words{"korvane", "--data-dir", "/my data"}},
      {"a\\ b \"c\\\"d\" 'e\\f'", Words{"a b", "c\"d", "e\\f"}},
      {"echo $(rm -rf x) `id` ;", Words{"echo", "$(rm", "-rf", "x)", "`id`", ";"}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"korvane 'open", std::nullopt},
  };
  for (const auto& [command, expected] : rows) {
    EXPECT_EQ(AppOpener::splitCommand(command), expected) << command;
  }
  EXPECT_EQ(AppOpener::launchArguments({LocalRequest::Kind::openURL, "widget://x; rm -rf /"}),
            (std::vector<std::string>{"--listen", "--open-url", "widget://x; rm -rf /"}));
  EXPECT_EQ(AppOpener::launchArguments({LocalRequest::Kind::userActivity, "T"}),
            (std::vector<std::string>{"--listen", "--user-activity", "T"}));
  EXPECT_EQ(AppOpener::launchArguments({LocalRequest::Kind::appIntent, "I"}),
            (std::vector<std::string>{"--listen", "--app-intent", "I"}));
}

TEST(AppOpenerTest, WithNoAppTheOutcomeSaysWhetherOneWasStarted) {
  files::ScratchDirectory folder("korvane-opener");
  const std::filesystem::path socket = folder.path() / "requests.sock";
  const LocalRequest request{LocalRequest::Kind::openURL, "widget://startRecording"};
  EXPECT_EQ(AppOpener({socket, std::nullopt}).open(request).outcome, AppOpenOutcome::notRunning);

  // A started command gets the request as words of its own, unread by any shell: this one
  // writes its arguments into a pipe the test reads to its end.
  const std::filesystem::path fifo = folder.path() / "arguments";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const LocalRequest tricky{LocalRequest::Kind::openURL, "widget://x; echo $(id) > out"};
  // The single-quoted script is one word, and the final sh becomes its $0, so the appended
  // arguments start at $1. printf repeats its format for each, ending every argument with a bar.
  const AppOpenResult launched =
      AppOpener({socket, "sh -c 'printf \"%s|\" \"$@\" > \"" + fifo.string() + "\"' sh"})
          .open(tricky);
  // Must stop the test here: with no command started, opening the pipe below would wait forever
  // for a writer.
  ASSERT_EQ(launched.outcome, AppOpenOutcome::launched) << launched.detail;
  std::ifstream arguments(fifo);  // waits for the command to open its end
  const std::string written{std::istreambuf_iterator<char>(arguments), {}};
  EXPECT_EQ(written, "--listen|--open-url|widget://x; echo $(id) > out|");
  EXPECT_FALSE(files::exists(folder.path() / "out"));

  const AppOpenResult missing =
      AppOpener({socket, folder.path().string() + "/no-such-program"}).open(request);
  EXPECT_EQ(missing.outcome, AppOpenOutcome::unreachable);
  EXPECT_NE(missing.detail.find("cannot start"), std::string::npos) << missing.detail;
}

}  // namespace
}  // namespace platform
