// korvane-open end to end: the host runs as a child listening on a runtime folder of the test's
// own, and korvane-open, another child, hands it requests or starts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::ChildProcess;

const std::string kOpenSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";
const std::string kStartRideDialog = "Opening Korvane to start your track.";

class KorvaneOpenTest : public ::testing::Test {
 protected:
  KorvaneOpenTest() {
    std::filesystem::create_directory(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  }
  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path runtime() const { return folder / "runtime"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  std::string errText() const { return platform::files::read(errFile()).value_or(""); }
  /// The children's own runtime folder (so the socket is the test's), and `launch` as the
  /// launch command (none from the test's environment).
  std::vector<std::string> environment(const std::string& launch = "") const {
    return {"XDG_RUNTIME_DIR=" + runtime().string(), "KORVANE_LAUNCH=" + launch};
  }
  /// korvane-open with `arguments`, run to its end: its exit code; its output in `output`.
  int open(const std::vector<std::string>& arguments, std::string* output = nullptr) const {
    ChildProcess opener(KORVANE_OPEN_BINARY, arguments,
                        {folder / "open-stderr.txt", environment()});
    const int code = opener.finish();
    if (output) *output = opener.output();
    return code;
  }
  std::string openErr() const {
    return platform::files::read(folder / "open-stderr.txt").value_or("");
  }
  /// The host's command for --launch: a short run at full speed of the sample drive.
  std::string launchCommand() const {
    return std::string(KORVANE_BINARY) + " --data-dir '" + data().string() +
           "' --consent --answer Action__Accept --replay '" + kOpenSample +
           "' --speed max --run-for 30";
  }

  platform::files::ScratchDirectory scratch{"korvane-open"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneOpenTest, WithoutAnAppItSaysSoAndBadUsageIsRefused) {
  EXPECT_EQ(open({}), 3);
  EXPECT_NE(openErr().find("no korvane is listening"), std::string::npos) << openErr();
  EXPECT_EQ(open({"--app-intent", "StartRideIntent"}), 3);
  const std::vector<std::string> usages[] = {
      {"--timeout", "soon"},
      {"--timeout", "0"},
      {"--activity"},
      {"--app-intent"},
      {"widget://a", "widget://b"},
      {"--app-intent", "A", "widget://b"},
      {"--bogus"},
      {"--socket"},
      {""},
  };
  for (const auto& arguments : usages) {
    EXPECT_EQ(open(arguments), 2) << arguments.front();
    EXPECT_NE(openErr().find("usage: korvane-open"), std::string::npos) << openErr();
  }
  // Asking for help is no usage error: the usage goes to stdout and the exit is 0.
  std::string usage;
  EXPECT_EQ(open({"--help"}, &usage), 0) << openErr();
  EXPECT_TRUE(usage.starts_with("usage: korvane-open")) << usage;
  EXPECT_NE(usage.find("--app-intent NAME"), std::string::npos) << usage;
}

TEST_F(KorvaneOpenTest, TheRunningAppTakesEachKindOfRequestAndRefusesAnEmptyOne) {
  // Real time and a long run, so the host waits for the test; SIGTERM ends it the orderly way.
  Child host({"--data-dir", data().string(), "--consent", "--answer", "Action__Accept", "--listen",
              "--replay", kOpenSample, "--speed", "1", "--run-for", "600"},
             errFile(), environment());
  ASSERT_TRUE(host.waitFor("listening ")) << host.output() << errText();

  std::string output;
  ASSERT_EQ(open({"widget://startRecording"}, &output), 0) << openErr();
  EXPECT_EQ(output, "delivered widget://startRecording\n");
  ASSERT_TRUE(host.waitFor("state 1 route")) << host.output() << errText();
  // A start from outside while ready is the start button's: it donates the voice shortcut.
  ASSERT_TRUE(host.waitFor("donated com.Korvane.SiriShortcut.StartRecording"))
      << host.output() << errText();

  ASSERT_EQ(open({"widget://pauseRecording"}), 0) << openErr();
  EXPECT_TRUE(host.waitFor("state 2 route")) << host.output() << errText();
  EXPECT_TRUE(host.waitFor("open-url widget://pauseRecording accepted")) << host.output();

  // The app intent is answered with its dialog once performed; a paused trip stays paused.
  ASSERT_EQ(open({"--app-intent", "StartRideIntent"}, &output), 0) << openErr();
  EXPECT_EQ(output, kStartRideDialog + "\n");
  EXPECT_TRUE(host.waitFor("app-intent StartRideIntent dialog \"" + kStartRideDialog + "\""))
      << host.output();
  EXPECT_EQ(open({"--app-intent", "NoSuchIntent"}), 4) << openErr();
  EXPECT_NE(openErr().find("no app intent named \"NoSuchIntent\""), std::string::npos) << openErr();

  // The plain open only brings the app forward.
  ASSERT_EQ(open({}), 0) << openErr();
  EXPECT_TRUE(host.waitFor("open-url orrashi-korvane:// ")) << host.output();
  EXPECT_EQ(open({"--activity", ""}), 4) << openErr();
  // An activity the app does not continue is refused by the app, not taken and dropped.
  EXPECT_EQ(open({"--activity", "org.example.NotKorvanes"}), 4) << openErr();
  EXPECT_NE(openErr().find("the app refused org.example.NotKorvanes"), std::string::npos)
      << openErr();
  EXPECT_TRUE(host.waitFor("user-activity org.example.NotKorvanes refused")) << host.output();

  host.terminate();
  EXPECT_EQ(host.finish(), 0) << errText();
  const auto& lines = host.lines();
  const auto intent = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("app-intent StartRideIntent");
  });
  EXPECT_TRUE(std::none_of(intent, lines.end(),
                           [](const std::string& line) { return line.starts_with("state 1"); }))
      << "the paused trip was resumed: " << host.output();
  EXPECT_TRUE(host.saw("saved ")) << host.output();
}

TEST_F(KorvaneOpenTest, WithALaunchCommandItStartsAnAppThatCarriesTheRequestOut) {
  ChildProcess opener(KORVANE_OPEN_BINARY, {"--launch", launchCommand(), "widget://startRecording"},
                      {errFile(), environment()});
  // The started app writes to the same output, which stays open until the app ends.
  opener.readToEnd();
  EXPECT_EQ(opener.wait(), 0) << errText();
  EXPECT_TRUE(opener.saw("launched widget://startRecording")) << opener.output();
  EXPECT_TRUE(opener.saw("listening ")) << opener.output() << errText();
  EXPECT_TRUE(opener.saw("open-url widget://startRecording accepted")) << opener.output();
  EXPECT_TRUE(opener.saw("state 1 route")) << opener.output();
}

TEST_F(KorvaneOpenTest, KORVANE_LAUNCHStartsAnAppForTheAppIntent) {
  ChildProcess opener(KORVANE_OPEN_BINARY, {"--app-intent", "StartRideIntent"},
                      {errFile(), environment(launchCommand())});
  opener.readToEnd();
  EXPECT_EQ(opener.wait(), 0) << errText();
  EXPECT_TRUE(opener.saw("launched StartRideIntent")) << opener.output();
  EXPECT_TRUE(opener.saw("app-intent StartRideIntent dialog \"" + kStartRideDialog + "\""))
      << opener.output();
  // Held until launch had finished, then carried out: the recording starts.
  EXPECT_TRUE(opener.saw("state 1 route")) << opener.output() << errText();
}

}  // namespace
