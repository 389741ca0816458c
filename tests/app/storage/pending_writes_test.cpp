#include "app/storage/pending_writes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/operation_queue.hpp"

namespace korvane {
namespace {

using platform::QueuePriority;

// A write the tests take groups of by hand; its name tells it apart.
class NamedPendingWrite final : public PendingWrites::Write {
 public:
  NamedPendingWrite(std::string name, QueuePriority priority, bool alone = false)
      : Write(priority, {}, {}, alone ? Kind::alone : Kind::write), name(std::move(name)) {}
  const std::string name;

 protected:
  void main() override {}
};

class PendingWritesTest : public ::testing::Test {
 protected:
  std::shared_ptr<PendingWrites::Write> write(std::string name,
                                              QueuePriority priority = QueuePriority::normal,
                                              bool alone = false) {
    return std::make_shared<NamedPendingWrite>(std::move(name), priority, alone);
  }
  void add(const std::vector<std::shared_ptr<PendingWrites::Write>>& writes) {
    pending.add(writes);
  }
  std::vector<std::string> takeGroup(const std::shared_ptr<PendingWrites::Write>& first) {
    std::vector<std::string> names;
    for (const auto& taken : pending.takeGroup(first)) {
      names.push_back(static_cast<const NamedPendingWrite&>(*taken).name);
    }
    return names;
  }

  PendingWrites pending;
};

using WriteNames = std::vector<std::string>;

TEST_F(PendingWritesTest, AGroupTakesTheWaitingWritesInTheQueuesOrderOnce) {
  auto point = write("point");
  auto header = write("header", QueuePriority::veryHigh);
  auto nextPoint = write("next point");
  auto tombstone = write("tombstone", QueuePriority::veryLow);
  add({point, header});
  add({nextPoint, tombstone});
  EXPECT_EQ(takeGroup(header), (WriteNames{"header", "point", "next point", "tombstone"}));
  // Their own operations find nothing left to do; nor does a write that was never added.
  EXPECT_EQ(takeGroup(point), WriteNames{});
  EXPECT_EQ(takeGroup(tombstone), WriteNames{});
  EXPECT_EQ(takeGroup(write("never added")), WriteNames{});
}

// The queue starts a write behind one that waits for a dependency: it is found there, and the
// waiting one keeps every write after it for a later group.
TEST_F(PendingWritesTest, AWriteStartedBehindAWaitingOneLeavesItAndWhatFollowsItWaiting) {
  platform::OperationQueue elsewhere("test.pendingWrites.elsewhere",
                                     platform::OperationQueue::Execution::manual);
  auto dependency = platform::BlockOperation::create([] {});
  elsewhere.addOperation(dependency);
  auto rewrite = write("rewrite", QueuePriority::veryHigh);
  rewrite->addDependency(dependency);
  auto header = write("header", QueuePriority::veryHigh);
  auto point = write("point");
  add({rewrite, header, point});

  EXPECT_EQ(takeGroup(header), WriteNames{"header"});
  ASSERT_TRUE(elsewhere.runNextOperation());
  EXPECT_EQ(takeGroup(rewrite), (WriteNames{"rewrite", "point"}));
  EXPECT_EQ(takeGroup(header), WriteNames{});
  EXPECT_EQ(takeGroup(point), WriteNames{});
}

// A recording's backlog: headers go ahead of their points, and a pause mark waits for the point
// it rewrites. A group passes over the mark, takes the headers behind it and the points up to
// that one, and ends there: the mark is ready then and runs before the points after it.
TEST_F(PendingWritesTest, AWriteWaitingForAWaitingOneIsPassedOverUntilThatOneIsTaken) {
  auto point1 = write("point 1");
  auto header1 = write("header 1", QueuePriority::veryHigh);
  auto point2 = write("point 2");
  auto header2 = write("header 2", QueuePriority::veryHigh);
  auto mark = write("mark", QueuePriority::veryHigh);
  mark->addDependency(point2);
  auto point3 = write("point 3");
  auto header3 = write("header 3", QueuePriority::veryHigh);
  add({point1, header1});
  add({point2, header2});
  add({mark});
  add({point3, header3});

  EXPECT_EQ(takeGroup(header1),
            (WriteNames{"header 1", "header 2", "header 3", "point 1", "point 2"}));
  // Until point 2's own operation has finished, the mark waits on a write no longer waiting
  // here: a group started behind it leaves it, and what follows it, alone.
  EXPECT_EQ(takeGroup(point3), WriteNames{"point 3"});
  EXPECT_EQ(takeGroup(mark), WriteNames{"mark"});
}

TEST_F(PendingWritesTest, AWriteOnItsOwnConnectionIsAGroupByItself) {
  auto before = write("before");
  auto mirrored = write("mirrored", QueuePriority::normal, true);
  auto after = write("after");
  auto header = write("header", QueuePriority::veryHigh);
  add({before, mirrored, after, header});
  EXPECT_EQ(takeGroup(header), (WriteNames{"header", "before"}));
  EXPECT_EQ(takeGroup(mirrored), WriteNames{"mirrored"});
  EXPECT_EQ(takeGroup(after), WriteNames{"after"});
}

TEST_F(PendingWritesTest, ACancelledWriteLeavesTheWaitingOnesWithTheGroupThatFindsIt) {
  auto first = write("first");
  auto cancelled = write("cancelled");
  auto last = write("last");
  add({first, cancelled, last});
  cancelled->cancel();
  EXPECT_EQ(takeGroup(first), (WriteNames{"first", "last"}));
  EXPECT_EQ(takeGroup(cancelled), WriteNames{});
}

TEST_F(PendingWritesTest, AGroupHoldsAtMostTheLargestGroupSize) {
  std::vector<std::shared_ptr<PendingWrites::Write>> writes;
  for (std::size_t i = 0; i <= PendingWrites::kMaxGroupSize; ++i) {
    writes.push_back(write(std::to_string(i)));
  }
  add(writes);
  EXPECT_EQ(pending.takeGroup(writes.front()).size(), PendingWrites::kMaxGroupSize);
  EXPECT_EQ(takeGroup(writes.back()), WriteNames{std::to_string(PendingWrites::kMaxGroupSize)});
}

}  // namespace
}  // namespace korvane
