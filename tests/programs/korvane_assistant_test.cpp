// korvane-assistant end to end: the start-workout intent goes through brevio (a child of the
// assistant) to the running korvane, with tamsel following the recording it starts; phrases
// find the donated activity or the app shortcut.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "programs/korvane-assistant/assistant_command.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::ChildProcess;

const std::string kAssistantSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

/// Whether the child has printed a line starting with `prefix`, or does so before its output ends.
bool seen(ChildProcess& child, const std::string& prefix) {
  return child.saw(prefix) || child.waitFor(prefix).has_value();
}

class KorvaneAssistantTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return scratch.data(); }
  std::string errText(const std::string& name) const { return scratch.text(name); }
  std::vector<std::string> environment() const {
    return scratch.environment("", {std::string("KORVANE_BREVIO=") + KORVANE_BREVIO_BINARY});
  }
  /// korvane-assistant with `arguments` and the test's data folder, run to its end.
  int assistant(std::vector<std::string> arguments, std::string* output = nullptr) const {
    // A generous wait for the app's answer: a loaded machine may take seconds to perform an intent.
    arguments.insert(arguments.end(), {"--data-dir", data().string(), "--timeout", "20000"});
    ChildProcess voice(KORVANE_ASSISTANT_BINARY, arguments,
                       {folder / "assistant-stderr.txt", environment()});
    const int code = voice.finish();
    if (output) *output = voice.output();
    return code;
  }
  /// The host, listening, recording nothing until asked; the sample drive replays at 5 times
  /// real time once a recording starts.
  std::unique_ptr<Child> startHost() const {
    auto host = std::make_unique<Child>(
        std::vector<std::string>{"--data-dir", data().string(), "--consent", "--answer",
                                 "Action__Accept", "--listen", "--replay", kAssistantSample,
                                 "--speed", "5", "--run-for", "3000"},
        folder / "host-stderr.txt", environment());
    return host;
  }

  korvane::testing_support::RequestScratch scratch{"korvane-assistant"};
  const std::filesystem::path& folder = scratch.folder();
};

TEST(AssistantPhraseTest, APhraseMatchesWithBlanksAroundItAndInAnyCase) {
  using korvane::assistant::phraseMatches;
  EXPECT_TRUE(phraseMatches("Start My Track", "Start My Track"));
  EXPECT_TRUE(phraseMatches("  start my TRACK\n", "Start My Track"));
  EXPECT_TRUE(phraseMatches("ÖFFNEN", "öffnen"));
  EXPECT_FALSE(phraseMatches("Start My", "Start My Track"));
  EXPECT_FALSE(phraseMatches("Start  My Track", "Start My Track"));
  EXPECT_FALSE(phraseMatches("", ""));
}

TEST_F(KorvaneAssistantTest, TheStartWorkoutIntentStartsOneRecordingThatTamselFollows) {
  auto host = startHost();
  ASSERT_TRUE(host->waitFor("listening ")) << host->output() << errText("host-stderr.txt");
  ChildProcess widget(KORVANE_TAMSEL_BINARY, {"watch", "--data-dir", data().string()},
                      {folder / "tamsel-stderr.txt", environment()});
  ASSERT_TRUE(widget.waitFor("Time\t")) << widget.output() << errText("tamsel-stderr.txt");

  std::string output;
  ASSERT_EQ(assistant({"start-workout"}, &output), 0) << errText("assistant-stderr.txt");
  EXPECT_EQ(output, "delivered INStartWorkoutIntent\n");
  ASSERT_TRUE(seen(*host, "user-activity INStartWorkoutIntent accepted")) << host->output();
  ASSERT_TRUE(seen(*host, "state 1 route ")) << host->output();

  // tamsel, visible all along, shows the recording and its distance growing.
  ASSERT_TRUE(widget.waitFor("Recording\t")) << widget.output();
  bool grew = false;
  while (!grew) {
    const auto line = widget.waitFor("Distance\t");
    if (!line) break;
    grew = std::strtod(line->c_str() + std::string("Distance\t").size(), nullptr) > 0;
  }
  EXPECT_TRUE(grew) << widget.output();

  // Again while recording: the recording goes on unchanged.
  const auto json = folder / "intent.json";
  ASSERT_TRUE(platform::files::writeAtomically(json, R"({"workoutName":"ride"})"));
  ASSERT_EQ(assistant({"start-workout", "--json", json.string()}, &output), 0)
      << errText("assistant-stderr.txt");
  ASSERT_TRUE(host->waitFor("user-activity INStartWorkoutIntent accepted")) << host->output();

  // The start donated the start button's activity: the phrase finds it.
  ASSERT_TRUE(seen(*host, "donated com.Korvane.SiriShortcut.StartRecording")) << host->output();
  ASSERT_EQ(assistant({"say", "  start my track "}, &output), 0) << errText("assistant-stderr.txt");
  EXPECT_EQ(output,
            "donated activity com.Korvane.SiriShortcut.StartRecording\n"
            "delivered com.Korvane.SiriShortcut.StartRecording\n");
  EXPECT_TRUE(host->waitFor("user-activity com.Korvane.SiriShortcut.StartRecording accepted"))
      << host->output();

  EXPECT_EQ(assistant({"say", "Stop everything"}, &output), 1);
  EXPECT_NE(errText("assistant-stderr.txt").find("no shortcut for Stop everything"),
            std::string::npos);

  widget.terminate();
  EXPECT_EQ(widget.finish(), 0) << errText("tamsel-stderr.txt");
  host->terminate();
  EXPECT_EQ(host->finish(), 0) << errText("host-stderr.txt");
  const auto& lines = host->lines();
  const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("state 1 route ");
  });
  EXPECT_TRUE(std::none_of(std::next(start), lines.end(),
                           [](const std::string& line) { return line.starts_with("state "); }))
      << "one start, no change after it: " << host->output();
}

TEST_F(KorvaneAssistantTest, WithoutADonationThePhraseRunsTheAppShortcut) {
  auto host = startHost();
  ASSERT_TRUE(host->waitFor("listening ")) << host->output();
  std::string output;
  ASSERT_EQ(assistant({"say", "Start My Track"}, &output), 0) << errText("assistant-stderr.txt");
  EXPECT_EQ(output, "app shortcut StartRideIntent\nOpening Korvane to start your track.\n");
  EXPECT_TRUE(host->waitFor("app-intent StartRideIntent dialog")) << host->output();
  host->terminate();
  EXPECT_EQ(host->finish(), 0);
}

TEST_F(KorvaneAssistantTest, AnAnswerThatIsNotContinueInAppOrNoAppIsReported) {
  // No app listening and no launch command.
  std::string output;
  EXPECT_EQ(assistant({"start-workout"}, &output), 3) << errText("assistant-stderr.txt");
  // brevio refuses contents that are not an object: nothing reaches the app.
  const auto json = folder / "list.json";
  ASSERT_TRUE(platform::files::writeAtomically(json, "[1]"));
  EXPECT_EQ(assistant({"start-workout", "--json", json.string()}), 1);
  EXPECT_NE(errText("assistant-stderr.txt").find("brevio gave no answer"), std::string::npos)
      << errText("assistant-stderr.txt");
  EXPECT_EQ(assistant({"start-workout", "--brevio", (folder / "nothing-here").string()}), 1);
  for (const auto& usage :
       std::vector<std::vector<std::string>>{{"sing"},
                                             {"say"},
                                             {"say", "a", "b"},
                                             {"start-workout", "now"},
                                             {"say", "x", "--json", "f"},
                                             {"start-workout", "--timeout", "0"}}) {
    EXPECT_EQ(assistant(usage), 2) << usage.front();
  }
}

}  // namespace
