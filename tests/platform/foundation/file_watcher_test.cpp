#include "platform/foundation/file_watcher.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/foundation/files.hpp"
#include "tests/platform/foundation/wait_on_loop.hpp"

namespace platform {
namespace {

using test_support::runLoopUntil;
using test_support::threadCount;

class FileWatcherTest : public ::testing::Test {
 protected:
  // Counts reports and wakes runLoopUntil.
  FileWatcher::Callback counter() {
    return [this] {
      ++reports_;
      loop_.stop();
    };
  }

  files::ScratchDirectory scratch_{"korvane-watcher-test"};
  const std::filesystem::path file_ = scratch_.path() / "suite.json";
  RunLoop loop_{std::make_shared<VirtualClock>()};
  int reports_ = 0;
};

TEST_F(FileWatcherTest, ReportsEveryWayTheFileChanges) {
  struct Row {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
  };
  const std::vector<Row> rows = {
      // The way UserDefaults writes: a temporary file renamed into place.
      {"replaced by rename",
       [](const auto& file) { ASSERT_TRUE(files::writeAtomically(file, "1")); }},
      // Edited in place, as by hand.
      {"rewritten in place", [](const auto& file) { std::ofstream(file) << "2"; }},
      {"removed", [](const auto& file) { ASSERT_EQ(std::remove(file.c_str()), 0); }},
  };
  FileWatcher watcher(file_, loop_, counter());
  ASSERT_TRUE(watcher.valid()) << watcher.error();
  for (const Row& row : rows) {
    const int before = reports_;
    row.change(file_);
    EXPECT_TRUE(runLoopUntil(loop_, [&] { return reports_ > before; })) << row.what;
  }
}

TEST_F(FileWatcherTest, AMissingFolderCannotBeWatched) {
  FileWatcher watcher(scratch_.path() / "missing" / "suite.json", loop_, counter());
  EXPECT_FALSE(watcher.valid());
  EXPECT_NE(watcher.error().find("missing"), std::string::npos) << watcher.error();
}

TEST_F(FileWatcherTest, DestructionEndsTheThreadAndNothingIsReportedAfterwards) {
  const std::size_t before = threadCount();
  {
    FileWatcher watcher(file_, loop_, counter());
    ASSERT_TRUE(watcher.valid()) << watcher.error();
    EXPECT_EQ(threadCount(), before + 1);
    // Its report may already wait on the loop when the watcher goes.
    ASSERT_TRUE(files::writeAtomically(file_, "1"));
  }
  EXPECT_EQ(threadCount(), before);
  loop_.runUntilIdle();  // the thread is joined: nothing more can be posted
  EXPECT_EQ(reports_, 0);
}

}  // namespace
}  // namespace platform
