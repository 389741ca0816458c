// korvane --watch end to end: the host replays the sample drive in real time and korvane-watch,
// run once per turn of the user's wrist, plays the watch on the host's watch socket. The watch
// starts, pauses, resumes and ends a trip and sees its values grow; the store keeps what it
// should.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "programs/korvane/host_options.hpp"
#include "programs/korvane/host_run.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::ChildProcess;

const std::string kWatchSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

class KorvaneWatchLinkTest : public ::testing::Test {
 protected:
  std::filesystem::path data() const { return folder / "data"; }
  std::filesystem::path socketPath() const { return folder / "link" / "watch.sock"; }
  std::filesystem::path errFile() const { return folder / "stderr.txt"; }
  std::string errText() const { return platform::files::read(errFile()).value_or(""); }

  /// Runs korvane-watch with `script` (--command/--expect-state pairs) to its end: its lines.
  std::vector<std::string> watch(const std::vector<std::string>& script, int expectedExit = 0) {
    std::vector<std::string> arguments = {"--socket", socketPath().string(), "--summary"};
    arguments.insert(arguments.end(), script.begin(), script.end());
    ChildProcess peer(KORVANE_WATCH_BINARY, arguments);
    EXPECT_EQ(peer.finish(), expectedExit) << peer.output();
    return peer.lines();
  }

  /// The distance in the newest summary line of `lines` that has one ("distance=1.2km").
  static std::optional<double> lastDistance(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      const std::size_t at = line->find("distance=");
      if (at == std::string::npos) continue;
      std::string number = line->substr(at + 9);
      std::replace(number.begin(), number.end(), ',', '.');  // a decimal comma
      return std::stod(number);
    }
    return std::nullopt;
  }

  platform::files::ScratchDirectory scratch{"korvane-watch-link"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneWatchLinkTest, TheWatchDrivesARecordingAndSeesItsValues) {
  // Four times real time and a long run, so the host waits for the watch; SIGTERM ends it.
  // Kilometres, so a few hundred metres show in the one digit a distance has.
  Child host({"--watch-socket", socketPath().string(), "--consent", "--data-dir", data().string(),
              "--locale", "de_DE", "--replay", kWatchSample, "--speed", "4", "--run-for", "1200"},
             errFile());
  ASSERT_EQ(host.waitFor("watch socket "), "watch socket " + socketPath().string())
      << host.output() << errText();

  // Ready to record: the first state the watch hears is 0; start records.
  const auto started = watch(
      {"--command", "update", "--expect-state", "0", "--command", "start", "--expect-state", "1"});
  EXPECT_TRUE(host.waitFor("watch peer connected")) << host.output() << errText();
  const auto recording = host.waitFor("state 1 route ");
  ASSERT_TRUE(recording) << host.output() << errText();
  EXPECT_EQ(host.waitFor("watch command startRoute"),
            "watch command startRoute carried out (state 1)");
  EXPECT_TRUE(host.waitFor("watch peer left"));

  // After some fixes the watch sees enough data, and a distance that grows.
  ASSERT_TRUE(host.waitFor("points 2")) << host.output() << errText();
  const auto early = watch({"--command", "update", "--expect-state", "1"});
  ASSERT_FALSE(early.empty());
  EXPECT_NE(early.back().find("state 1 enough=true distance="), std::string::npos) << early.back();
  ASSERT_TRUE(host.waitFor("points 5")) << host.output() << errText();
  const auto later = watch({"--command", "update", "--expect-state", "1"});
  ASSERT_TRUE(lastDistance(early) && lastDistance(later)) << early.back() << later.back();
  EXPECT_GT(*lastDistance(later), *lastDistance(early));

  // Pause and resume keep the trip; a second start is ignored and changes nothing.
  watch({"--command", "pause", "--expect-state", "2", "--command", "resume", "--expect-state", "1",
         "--command", "start", "--expect-state", "1"});
  EXPECT_EQ(host.waitFor("state 2"), "state 2" + recording->substr(7));
  EXPECT_EQ(host.waitFor("state 1"), *recording);
  EXPECT_EQ(host.waitFor("watch command startRoute"), "watch command startRoute ignored (state 1)");

  // The end saves the trip; a second trip ended with discard leaves nothing.
  watch({"--command", "stop", "--expect-state", "0"});
  EXPECT_EQ(host.waitFor("watch command stopRoute"),
            "watch command stopRoute carried out (state 0)");
  watch({"--command", "start", "--expect-state", "1", "--command", "stop discard", "--expect-state",
         "0"});
  EXPECT_EQ(host.waitFor("watch command stopRoute"),
            "watch command stopRoute carried out (state 0)");

  host.terminate();
  EXPECT_EQ(host.finish(), 0) << errText();
  EXPECT_TRUE(host.saw("saved 1 state 0")) << host.output();
  EXPECT_EQ(
      korvane::testing_support::rows(data() / "Documents" / "TrackedRoutes.sqlite", "RouteInfo"),
      1);
}

TEST(KorvaneWatchLinkOptions, WatchFlagsAreParsedAndDocumented) {
  const auto plain = korvane::host::parseHostOptions({"--watch"});
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->watch);
  EXPECT_FALSE(plain->watchSocket);
  const auto placed = korvane::host::parseHostOptions({"--watch-socket", "/tmp/w.sock"});
  ASSERT_TRUE(placed.ok());
  EXPECT_TRUE(placed->watch);
  EXPECT_EQ(placed->watchSocket, std::filesystem::path("/tmp/w.sock"));
  EXPECT_FALSE(korvane::host::parseHostOptions({"--watch-socket"}).ok());
  EXPECT_FALSE(korvane::host::parseHostOptions({})->watch);
  EXPECT_NE(korvane::host::usageText().find("--watch-socket PATH"), std::string::npos);
}

}  // namespace
