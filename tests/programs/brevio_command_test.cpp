// brevio as the assistant runs it: one request, one JSON line, exit codes by outcome.

#include "programs/brevio/brevio_command.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"

namespace korvane {
namespace {

// Keeps the two streams apart, so a test can tell an answer on stdout from a complaint on stderr.
struct BrevioRun {
  int code;
  std::string out;
  std::string err;
};

// Calls the command in this process with string streams, so the exit code is its return value and
// no program is started.
BrevioRun runBrevio(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int code = runBrevioCommand(arguments, out, err);
  return {code, out.str(), err.str()};
}

TEST(BrevioCommandTest, AStartWorkoutIntentIsAnsweredWithContinueInApp) {
  platform::files::ScratchDirectory scratch{"brevio"};
  const auto contents = scratch.path() / "intent.json";
  ASSERT_TRUE(platform::files::writeAtomically(contents, R"({"workoutName":"evening ride"})"));
  // The same answer is expected with and without the contents file, so the workout name does not
  // appear in it.
  const std::string answer = R"({"code":2,"userActivity":{"activityType":"INStartWorkoutIntent"}})";
  // The second and third lists differ only in the order of their flags, which must not matter.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"handle", "--intent", "INStartWorkoutIntent"},
           {"handle", "--intent", "INStartWorkoutIntent", "--json", contents.string()},
           {"handle", "--json", contents.string(), "--intent", "INStartWorkoutIntent"}}) {
    const BrevioRun run = runBrevio(arguments);
    EXPECT_EQ(run.code, kBrevioExitAnswered) << run.err;
    EXPECT_EQ(run.out, answer + "\n");
  }
  const BrevioRun other = runBrevio({"handle", "--intent", "INSendMessageIntent"});
  // An intent nobody handles has an exit code of its own, but stdout still gets one JSON line for
  // the caller to parse.
  EXPECT_EQ(other.code, kBrevioExitNoHandler);
  EXPECT_EQ(other.out, "{\"handler\":null}\n");
}

TEST(BrevioCommandTest, BadUsageAndContentsThatAreNotAnObjectAreRefused) {
  platform::files::ScratchDirectory scratch{"brevio"};
  const auto write = [&](const std::string& name, const std::string& text) {
    // `EXPECT_TRUE` rather than `ASSERT_TRUE`, because the fatal form returns without a value and
    // this lambda returns a string.
    EXPECT_TRUE(platform::files::writeAtomically(scratch.path() / name, text));
    return (scratch.path() / name).string();
  };
  const std::string start = "INStartWorkoutIntent";
  // The files fail for different reasons: absent, an array instead of an object, cut off, a
  // repeated key, and too long. The last holds a valid `{}` followed by 1 << 20 = 1,048,576
  // spaces, so only its length can get it refused.
  const std::vector<std::vector<std::string>> usages = {
      {},
      {"answer", "--intent", start},
      {"handle"},
      {"handle", "--intent"},
      {"handle", "--intent", start, "--bogus"},
      {"handle", "--intent", start, "--json", (scratch.path() / "missing.json").string()},
      {"handle", "--intent", start, "--json", write("array.json", "[1,2]")},
      {"handle", "--intent", start, "--json", write("broken.json", "{\"workoutName\":")},
      {"handle", "--intent", start, "--json", write("twice.json", R"({"a":1,"a":2})")},
      {"handle", "--intent", start, "--json",
       write("long.json", "{}" + std::string(std::size_t{1} << 20, ' '))},
  };
  for (const auto& arguments : usages) {
    const BrevioRun run = runBrevio(arguments);
    EXPECT_EQ(run.code, kBrevioExitUsage) << ::testing::PrintToString(arguments);
    // Nothing may reach stdout on a refusal, or a caller could take it for an answer.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: brevio handle"), std::string::npos) << run.err;
  }
  // Asking for help is no usage error: the usage goes to stdout and the exit is 0.
  for (const std::vector<std::string>& help :
       {std::vector<std::string>{"--help"}, {"handle", "-h"}}) {
    // The second form has "handle" without an intent, which is refused above, but `-h` takes
    // precedence.
    const BrevioRun run = runBrevio(help);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("usage: brevio handle")) << run.out;
    EXPECT_NE(run.out.find("--json FILE"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace korvane
