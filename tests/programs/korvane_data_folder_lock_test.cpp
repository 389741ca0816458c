// One app per data folder, end to end: while a korvane records, a second one on the same folder
// is turned away with its own status and a message, the first records on unharmed, and the
// widget programs read beside it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/korvane/host_run.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;
using korvane::testing_support::ChildProcess;
using korvane::testing_support::rows;

const std::string kLockSample =
    std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx";

/// The count of the newest "points N" line of `child` so far; 0 before any.
long long lastPointsLine(const ChildProcess& child) {
  long long count = 0;
  for (const auto& line : child.lines()) {
    if (line.rfind("points ", 0) == 0) count = std::stoll(line.substr(7));
  }
  return count;
}

TEST(DataFolderLockTest, ASecondAppIsTurnedAwayWhileTheFirstRecordsOnAndWidgetsRead) {
  korvane::testing_support::RequestScratch scratch("korvane-lock");
  const std::string data = scratch.data().string();
  const auto environment = scratch.environment("", {"KORVANE_SYSTEM_VERSION=17"});
  Child first(
      {"--data-dir", data, "--consent", "--answer", "Action__Accept", "--open-url",
       "widget://startRecording", "--replay", kLockSample, "--speed", "20", "--run-for", "3000"},
      scratch.folder() / "first-stderr.txt", environment);
  ASSERT_TRUE(first.waitFor("points 20")) << first.output() << scratch.text("first-stderr.txt");

  struct Row {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    int status;
    const char* message;  // on stderr; none for a reader
  };
  const std::string png = (scratch.folder() / "widget.png").string();
  const Row table[] = {
      {"a second app, idle",
       KORVANE_BINARY,
       {"--data-dir", data, "--speed", "max"},
       korvane::host::kDataFolderInUse,
       "is in use by another app (process "},
      // Started by the widget's link as the first was: it must not write into the same trip.
      {"a second app, recording",
       KORVANE_BINARY,
       {"--data-dir", data, "--consent", "--answer", "Action__Accept", "--open-url",
        "widget://startRecording", "--replay", kLockSample, "--speed", "max"},
       korvane::host::kDataFolderInUse,
       "one app per data folder"},
      {"quillet render",
       QUILLET_BINARY,
       {"--data-dir", data, "render", "--kind", "quickStartWidget", "--family", "systemSmall",
        "--out", png},
       0,
       nullptr},
      {"tamsel show", KORVANE_TAMSEL_BINARY, {"show", "--data-dir", data, "--text"}, 0, nullptr},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.what);
    ChildProcess other(row.program, row.arguments,
                       {scratch.folder() / "other-stderr.txt", environment});
    EXPECT_EQ(other.finish(), row.status) << scratch.text("other-stderr.txt");
    const std::string err = scratch.text("other-stderr.txt");
    if (row.message) {
      EXPECT_NE(err.find("korvane: the data folder " + data + " is in use by another app"),
                std::string::npos)
          << err;
      EXPECT_NE(err.find(row.message), std::string::npos) << err;
      EXPECT_TRUE(other.lines().empty()) << "nothing launched: " << other.output();
    }
  }

  // The first records on, into the one trip.
  const long long seen = lastPointsLine(first);
  ASSERT_TRUE(first.waitFor("points " + std::to_string(seen + 10)))
      << first.output() << scratch.text("first-stderr.txt");
  first.terminate();
  EXPECT_EQ(first.finish(), 0) << scratch.text("first-stderr.txt");
  const auto store = scratch.data() / "Documents" / "TrackedRoutes.sqlite";
  EXPECT_EQ(rows(store, "RouteInfoInterrupted"), 1);
  EXPECT_GE(rows(store, "RoutePointInterrupted"), seen + 10);
  EXPECT_EQ(rows(store, "RouteInfo"), 0) << "no second trip";
}

}  // namespace
