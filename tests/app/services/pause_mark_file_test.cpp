// The pause file: what it says of a trip, and that a mark needs no room beyond what prepare()
// took.

#include "app/services/pause_mark_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/files.hpp"

namespace korvane {
namespace {

TEST(PauseMarkFileTest, SaysWhetherItsTripWasPausedAndMarksInPlace) {
  platform::files::ScratchDirectory scratch("pause-mark");
  const auto path = scratch.path() / ".recording-pause";
  PauseMarkFile file(path);
  EXPECT_FALSE(file.isPaused(7)) << "no file: the store's own mark holds";
  EXPECT_FALSE(file.mark(7, TripMark::paused))
      << "a mark takes no new room: without prepare() it fails";
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_TRUE(file.prepare(7));
  const auto room = std::filesystem::file_size(path);
  struct Row {
    const char* what;
    TripMark mark;  // the mark written for trip 7
  };
  for (const Row& row : {Row{"paused", TripMark::paused}, Row{"resumed", TripMark::recording},
                         Row{"paused again", TripMark::paused}}) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(file.mark(7, row.mark));
    EXPECT_EQ(file.isPaused(7), row.mark == TripMark::paused);
    EXPECT_FALSE(file.isPaused(8)) << "it says nothing of another trip";
    EXPECT_EQ(std::filesystem::file_size(path), room) << "the same bytes, overwritten";
  }
  ASSERT_TRUE(file.prepare(8));  // a new trip takes the room over, recording
  EXPECT_FALSE(file.isPaused(7));
  EXPECT_FALSE(file.isPaused(8));
}

}  // namespace
}  // namespace korvane
