// The programs' readers of outside input, end to end, each handed what it must refuse at once: a
// FIFO nobody writes to, a folder, a file far above its limit. Each program answers with a clear
// message and its documented outcome instead of waiting for ever.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/bridge/shared/app_group.hpp"
#include "platform/location/replay_track.hpp"
#include "tests/programs/korvane_child.hpp"
#include "tests/support/unreadable_input.hpp"

namespace {

using korvane::testing_support::ChildProcess;
using korvane::testing_support::UnreadableInput;

TEST(UnreadableInputsTest, EveryProgramRefusesWhatNoReaderShouldTakeWithoutWaiting) {
  korvane::testing_support::RequestScratch scratch("korvane-unreadable");
  const std::string data = scratch.data().string();
  const std::string suiteName(korvane::kAppGroupSuiteName);
  const auto suite = scratch.data() / "Group" / std::string(korvane::kAppGroupIdentifier) /
                     "Library" / "Preferences" / (suiteName + ".json");
  const auto track = scratch.folder() / "track.gpx";
  const auto tiles = scratch.folder() / "tiles.mbtiles";
  const std::string png = (scratch.folder() / "widget.png").string();
  const std::string fifo = "it is a FIFO, not a regular file";
  const std::string folder = "it is a folder, not a file";

  struct Row {
    const char* program;
    std::vector<std::string> arguments;
    UnreadableInput::Kind kind;
    std::filesystem::path input;
    int status;
    std::string message;  // on stderr
  };
  const Row table[] = {
      {KORVANE_BINARY,
       {"--data-dir", data, "--replay", track.string()},
       UnreadableInput::Kind::fifo,
       track,
       3,
       track.string() + ": " + fifo},
      {KORVANE_BINARY,
       {"--data-dir", data, "--replay", track.string()},
       UnreadableInput::Kind::folder,
       track,
       3,
       track.string() + ": " + folder},
      {KORVANE_BINARY,
       {"--data-dir", data, "--replay", track.string()},
       UnreadableInput::Kind::oversized,
       track,
       3,
       track.string() + ": the file is larger than 1024 MiB"},
      // The maps draw their plain fill; the run goes on.
      {KORVANE_BINARY,
       {"--data-dir", data, "--map-tiles", tiles.string(), "--verbose", "--speed", "max",
        "--run-for", "1"},
       UnreadableInput::Kind::fifo,
       tiles,
       0,
       "Map tiles " + tiles.string() + ": " + fifo + "; drawing the plain map"},
      {KORVANE_BINARY,
       {"--data-dir", data, "--map-tiles", tiles.string(), "--verbose", "--speed", "max",
        "--run-for", "1"},
       UnreadableInput::Kind::folder,
       tiles,
       0,
       "Map tiles " + tiles.string() + ": " + folder + "; drawing the plain map"},
      // The widgets show what they show with no payload; the suite is kept aside, whole.
      {KORVANE_TAMSEL_BINARY,
       {"show", "--data-dir", data, "--text"},
       UnreadableInput::Kind::fifo,
       suite,
       0,
       "cannot be read (" + fifo + "); kept as " + suiteName + ".json.corrupt-"},
      {KORVANE_TAMSEL_BINARY,
       {"show", "--data-dir", data, "--text"},
       UnreadableInput::Kind::oversized,
       suite,
       0,
       "cannot be read (the file is larger than 4 MiB); kept as " + suiteName + ".json.corrupt-"},
      {QUILLET_BINARY,
       {"--data-dir", data, "render", "--kind", "quickStartWidget", "--family", "systemSmall",
        "--out", png},
       UnreadableInput::Kind::fifo,
       suite,
       0,
       "cannot be read (" + fifo + ")"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(std::string(row.program) + " with " +
                 std::string(UnreadableInput::name(row.kind)) + " " + row.input.string());
    std::filesystem::remove_all(row.input);  // what an earlier row's run left there
    std::filesystem::create_directories(row.input.parent_path());
    const UnreadableInput input(row.kind, row.input, platform::kMaxTrackFileBytes + 1);
    ASSERT_TRUE(input.made());
    ChildProcess child(row.program, row.arguments,
                       {scratch.folder() / "stderr.txt", scratch.environment()});
    EXPECT_EQ(child.finish(), row.status) << child.output() << scratch.text("stderr.txt");
    EXPECT_NE(scratch.text("stderr.txt").find(row.message), std::string::npos)
        << scratch.text("stderr.txt");
  }
}

}  // namespace
