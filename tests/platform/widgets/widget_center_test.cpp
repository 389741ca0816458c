/*
 * Exercises `WidgetCenter` against a scratch folder and a virtual clock. Each reload request shows
 * up in two places: in the center's own memory (`requests()`, `count()`, `kindCount()`) and in a
 * small record file per kind under `WidgetKit`, whose sequence number goes on from what the file
 * already holds. The fixture's center has no queue, so its file can be read right after the call.
 * Tests that build a center on a `CoalescingWriteQueue` see the file only after `drain()`.
 */
#include "platform/widgets/widget_center.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/foundation/coalescing_write_queue.hpp"
#include "platform/foundation/file_watcher.hpp"
#include "platform/foundation/files.hpp"
#include "tests/platform/foundation/wait_on_loop.hpp"

namespace platform::widgets {
namespace {

class WidgetCenterTest : public ::testing::Test {
 protected:
  files::ScratchDirectory group_{"korvane-widget-center"};
  std::shared_ptr<VirtualClock> clock_ =
      std::make_shared<VirtualClock>(Date::fromUnixTime(1700000000));
  // Built from `group_` and `clock_`, so it has to stay declared after both: members are
  // initialised in declaration order.
  WidgetCenter center_{group_.path(), clock_};
};

TEST_F(WidgetCenterTest, EachReloadReplacesTheKindsFileWithTheNextSequence) {
  center_.reloadTimelines("org.example.quickStartWidget");
  // Moves time between the two reloads so that the record's time, 1700000001, can only come from
  // the second one.
  clock_->advance(1);
  center_.reloadTimelines("org.example.quickStartWidget");
  center_.reloadTimelines("org.example.lastTripWidget");
  EXPECT_EQ(center_.requests(),
            (std::deque<std::string>{"org.example.quickStartWidget", "org.example.quickStartWidget",
                                     "org.example.lastTripWidget"}));
  EXPECT_EQ(center_.count("org.example.quickStartWidget"), 2u);

  const auto file = reloadFilePath(group_.path(), "org.example.quickStartWidget");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, group_.path() / "WidgetKit" / "reload-org.example.quickStartWidget");
  const auto record = readReloadRecord(*file);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->kind, "org.example.quickStartWidget");
  EXPECT_EQ(record->sequence, 2);
  EXPECT_EQ(record->time, 1700000001);

  // A new center (the app started again) goes on from the file's sequence.
  WidgetCenter again(group_.path(), clock_);
  // `again` has seen no request yet, so the 3 can only come from reading the 2 left in the file.
  again.reloadTimelines("org.example.quickStartWidget");
  EXPECT_EQ(readReloadRecord(*file)->sequence, 3);
}

TEST_F(WidgetCenterTest, WhatItRemembersStaysBoundedOverALongRecording) {
  // Ten hours of a reload a second for each of two kinds, and a refused kind now and then, with
  // the files written on a queue that catches up once a minute, as the app's does now and then.
  auto queue = std::make_shared<CoalescingWriteQueue>([](std::function<void()>) {});
  // A center of its own, because the fixture's `center_` has no queue and would write on each of
  // the 72,000 requests.
  WidgetCenter center(group_.path(), clock_, queue);
  const std::vector<std::string> kinds{"org.example.quickStartWidget",
                                       "org.example.lastTripWidget"};
  for (int second = 0; second < 36'000; ++second) {
    for (const std::string& kind : kinds) center.reloadTimelines(kind);
    // Hits seconds 0, 1000, ... 35000, which makes 36 refused requests.
    if (second % 1000 == 0) center.reloadTimelines("a/b");
    // Drains at seconds 59, 119, ... 35999. The last drain falls after the last reload, so no
    // request is still waiting when the file is read below.
    if (second % 60 == 59) queue->drain();
  }
  // The list of requests is cut to a fixed length, while the counts per kind below still cover the
  // whole run.
  EXPECT_EQ(center.requests().size(), WidgetCenter::kRememberedRequests);
  EXPECT_EQ(center.requests().back(), "org.example.lastTripWidget");
  // The refused "a/b" takes a place among the kinds too, next to the two that have files.
  EXPECT_EQ(center.kindCount(), 3u);
  EXPECT_EQ(center.count("org.example.quickStartWidget"), 36'000u);
  EXPECT_EQ(center.count("a/b"), 36u);
  EXPECT_EQ(center.count("never asked"), 0u);
  // Each drain stands for 60 requests of the kind, yet the sequence ends at 36,000: it counts
  // requests, not writes.
  EXPECT_EQ(
      readReloadRecord(*reloadFilePath(group_.path(), "org.example.lastTripWidget"))->sequence,
      36'000);
}

TEST_F(WidgetCenterTest, AReloadAfterTheFolderWasRemovedMakesItAgain) {
  const auto file = reloadFilePath(group_.path(), "org.example.quickStartWidget");
  ASSERT_TRUE(file);
  center_.reloadTimelines("org.example.quickStartWidget");
  ASSERT_TRUE(files::remove(group_.path() / "WidgetKit"));
  ::testing::internal::CaptureStderr();
  // Making the folder again is part of an ordinary write, so nothing may be printed about it.
  center_.reloadTimelines("org.example.quickStartWidget");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto record = readReloadRecord(*file);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->sequence, 1);  // the old file went with its folder
}

TEST_F(WidgetCenterTest, KindsThatAreNotOnePathComponentReloadNothing) {
  for (const char* kind : {"", ".", "..", "../escape", "a/b"}) {
    EXPECT_FALSE(reloadFilePath(group_.path(), kind)) << kind;
    center_.reloadTimelines(kind);
  }
  // A refused kind still counts as a request; it only gets no path and no file.
  EXPECT_EQ(center_.requests().size(), 5u);
  EXPECT_FALSE(files::exists(group_.path() / "escape"));
  EXPECT_TRUE(files::list(group_.path() / "WidgetKit").empty());
}

TEST_F(WidgetCenterTest, AWatcherOfTheKindsFileSeesTheReload) {
  const auto file = *reloadFilePath(group_.path(), "org.example.statistics");
  // The watched file does not exist yet, but its folder does, so the reload below is what first
  // creates the file.
  ASSERT_TRUE(files::createDirectories(file.parent_path()));
  RunLoop loop{std::make_shared<VirtualClock>()};
  int reports = 0;
  // The callback holds `reports` and `loop` by reference, so both are declared before the watcher
  // and outlive it. Stopping the loop at the first report lets the wait below end.
  FileWatcher watcher(file, loop, [&] {
    ++reports;
    loop.stop();
  });
  ASSERT_TRUE(watcher.valid()) << watcher.error();
  center_.reloadTimelines("org.example.statistics");
  EXPECT_TRUE(test_support::runLoopUntil(loop, [&] { return reports > 0; }));
  EXPECT_EQ(readReloadRecord(file)->sequence, 1);
}

TEST_F(WidgetCenterTest, AFileThatDoesNotDecodeStartsTheSequenceAgain) {
  const auto file = *reloadFilePath(group_.path(), "k");
  ASSERT_TRUE(files::createDirectories(file.parent_path()));
  // A fraction, a count that the next reload would carry past the largest integer, a negative
  // one or time, and a record padded far beyond what one takes.
  const std::string record = R"({"kind":"k","sequence":1,"time":0})";
  // Each pass overwrites the good record that the reload of the pass before has left, so every
  // text is met on its own.
  for (const std::string& text :
       {std::string(R"({"kind":"k","sequence":1.5,"time":0})"),
        std::string(R"({"kind":"k","sequence":9223372036854775807,"time":0})"),
        std::string(R"({"kind":"k","sequence":-1,"time":0})"),
        std::string(R"({"kind":"k","sequence":1,"time":-1})"),
        record + std::string(kMaxReloadFileBytes, ' ')}) {
    ASSERT_TRUE(files::writeAtomically(file, text));
    // Cuts the message to 60 characters, since the last text is mostly padding.
    EXPECT_FALSE(readReloadRecord(file)) << text.substr(0, 60);
    center_.reloadTimelines("k");
    // The sequence comes from the file and not from the center's memory: by the fifth pass the
    // same center has been asked for "k" five times, yet the record says 1.
    EXPECT_EQ(readReloadRecord(file)->sequence, 1) << text.substr(0, 60);
  }
  // The same record without its padding parses, so the last text above is refused for its size
  // alone.
  EXPECT_TRUE(parseReloadRecord(record));
}

TEST_F(WidgetCenterTest, FailedReloadWritesAreToldOncePerEpisode) {
  // A file where the reload files' folder belongs: no reload file can be written.
  ASSERT_TRUE(files::writeAtomically(group_.path() / "WidgetKit", "in the way"));
  ::testing::internal::CaptureStderr();
  // 200 writes fail across two kinds, but one line is expected: an episode belongs to the center,
  // not to a kind.
  for (int second = 0; second < 100; ++second) {
    center_.reloadTimelines("org.example.quickStartWidget");
    center_.reloadTimelines("org.example.lastTripWidget");
  }
  const std::string failing = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(failing.begin(), failing.end(), '\n'), 1) << failing;
  // Matches the path only up to the folder, so the test does not depend on which kind's file is
  // named.
  EXPECT_NE(failing.find("widget center: cannot write " + group_.path().string() + "/WidgetKit/"),
            std::string::npos)
      << failing;

  // With the obstacle gone the next write succeeds, which ends the episode. The second reload
  // below has to be silent for the recovery line to appear once.
  ASSERT_TRUE(files::remove(group_.path() / "WidgetKit"));
  ::testing::internal::CaptureStderr();
  center_.reloadTimelines("org.example.quickStartWidget");
  center_.reloadTimelines("org.example.quickStartWidget");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "widget center: reload files are written again\n");
  // The 100 failed requests for this kind left no file to go on from, so the two that succeed give
  // 1 and 2.
  EXPECT_EQ(
      readReloadRecord(*reloadFilePath(group_.path(), "org.example.quickStartWidget"))->sequence,
      2);
}

TEST_F(WidgetCenterTest, QueuedReloadsOfAKindLandAsOneFileThatCountsThemAfterTheWritesBefore) {
  std::vector<std::string> order;
  // The function that should schedule the work drops it, so queued writes wait until the test
  // calls `drain()`.
  auto queue =
      std::make_shared<CoalescingWriteQueue>([](std::function<void()>) {});  // runs on drain()
  WidgetCenter center(group_.path(), clock_, queue);
  const auto file = *reloadFilePath(group_.path(), "k");
  queue->submit("payload", [&] { order.push_back("payload"); });
  center.reloadTimelines("k");
  clock_->advance(1);
  // Uses the same key as the first payload, so the two merge into one run. The text it records
  // tells whether the reload file was already there when it ran.
  queue->submit("payload",
                [&] { order.push_back(files::exists(file) ? "payload after reload" : "payload"); });
  center.reloadTimelines("k");
  EXPECT_FALSE(files::exists(file));
  // The count rises at the request, while the file has to wait for the queue.
  EXPECT_EQ(center.count("k"), 2u);

  queue->drain();
  EXPECT_EQ(order, (std::vector<std::string>{"payload"})) << "the payload lands first";
  const auto record = readReloadRecord(file);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->sequence, 2) << "one write counts both requests";
  EXPECT_EQ(record->time, 1700000001) << "the later request's time";

  // After a drain the next queued write goes on from the file's 2 rather than starting over.
  center.reloadTimelines("k");
  queue->drain();
  EXPECT_EQ(readReloadRecord(file)->sequence, 3);
}

}  // namespace
}  // namespace platform::widgets
