/*
 * Exercises the coordinator tree: who counts as a child, how far an external action travels down,
 * and when a finish callback still fires. Recording writes each action it handles into a log
 * shared by the whole tree, so one vector shows both which coordinators were reached and in what
 * order.
 */
#include "app/kit/coordinator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

class Recording final : public BaseExternalActionCoordinator {
 public:
  // The log is held by reference and must outlive each Recording that writes to it.
  Recording(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void handle(ExternalAction action) override {
    log_.push_back(name_ + ":" + std::string(toString(action)));
    // The base call hands the action on to the children. Logging before it puts a parent ahead of
    // its descendants in the log.
    BaseExternalActionCoordinator::handle(action);
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(CoordinatorTest, ChildrenAreUniqueByIdentityAndRemovalOfAStrangerChangesNothing) {
  auto parent = std::make_shared<BaseCoordinator>();
  auto child = std::make_shared<BaseCoordinator>();
  parent->addChild(child);
  parent->addChild(child);
  EXPECT_EQ(parent->children().size(), 1u);
  // The stranger is equal in type and state to the child, so only identity can tell them apart.
  parent->removeChild(std::make_shared<BaseCoordinator>());
  EXPECT_EQ(parent->children().size(), 1u);
  parent->removeChild(child);
  EXPECT_TRUE(parent->children().empty());
}

TEST(CoordinatorTest, ActionsReachGrandchildrenOnlyThroughForwardingChildren) {
  std::vector<std::string> log;
  auto root = std::make_shared<Recording>("root", log);
  auto forwarding = std::make_shared<Recording>("child", log);
  auto grandchild = std::make_shared<Recording>("grandchild", log);
  auto plain = std::make_shared<BaseCoordinator>();  // not an action coordinator: skipped
  auto underPlain = std::make_shared<Recording>("hidden", log);
  plain->addChild(underPlain);
  forwarding->addChild(grandchild);
  root->addChild(plain);
  root->addChild(forwarding);
  root->handle(ExternalAction::pauseRecording);
  EXPECT_EQ(log, (std::vector<std::string>{"root:pauseRecording", "child:pauseRecording",
                                           "grandchild:pauseRecording"}));
}

TEST(CoordinatorTest, FinishCallbackOfAReleasedCoordinatorDoesNothing) {
  int finished = 0;
  auto coordinator = std::make_shared<BaseCoordinator>();
  coordinator->setOnFinish([&] { ++finished; });
  auto callback = finishCallback(coordinator);
  callback();
  EXPECT_EQ(finished, 1);
  coordinator.reset();
  // The count can stay at 1 only if the callback neither keeps the coordinator alive nor calls
  // into it after its release.
  callback();
  EXPECT_EQ(finished, 1);

  auto withoutOnFinish = std::make_shared<BaseCoordinator>();
  finishCallback(withoutOnFinish)();  // no onFinish: nothing, no crash
}

}  // namespace
}  // namespace korvane
