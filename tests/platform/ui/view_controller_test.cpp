/*
 * Pins down the order of life-cycle calls when a view controller is loaded, made root, embedded,
 * presented and dismissed. `Logged` controllers append their calls to one shared list, so
 * comparing that list checks both which calls came and how those of two controllers interleave.
 * Where setup would fill the log, a test clears it before the step of interest. The life-cycle
 * calls are expected as soon as the triggering call returns, while completions wait for the task
 * environment.
 */
#include "platform/ui/view_controller.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// Writes every life-cycle call, prefixed by the controller's name, into a shared log.
class Logged : public ViewController {
 public:
  // The log is held by reference and must outlive the controller; in these tests it belongs to the
  // fixture and the controllers are locals.
  Logged(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
  void viewWillLayoutSubviews() override { log_.push_back(name_ + ".willLayout"); }
  void viewDidLayoutSubviews() override { log_.push_back(name_ + ".didLayout"); }
  void willMove(ViewController* parent) override {
    log_.push_back(name_ + (parent ? ".willMove(parent)" : ".willMove(null)"));
  }
  void didMove(ViewController* parent) override {
    log_.push_back(name_ + (parent ? ".didMove(parent)" : ".didMove(null)"));
  }
  StatusBarStyle preferredStatusBarStyle() const override { return style; }
  std::shared_ptr<ViewController> childForStatusBarStyle() const override {
    // Answers the child added last, or null without children, in which case the controller's own
    // style counts.
    return children().empty() ? nullptr : children().back();
  }
  StatusBarStyle style = StatusBarStyle::lightContent;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class ViewControllerTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  std::vector<std::string> log;
};

TEST_F(ViewControllerTest, ViewLoadsLazilyOnce) {
  auto c = std::make_shared<Logged>("c", log);
  EXPECT_FALSE(c->isViewLoaded());
  auto v = c->view();
  EXPECT_TRUE(c->isViewLoaded());
  EXPECT_EQ(c->view(), v);
  EXPECT_EQ(log, (std::vector<std::string>{"c.didLoad"}));
  EXPECT_EQ(v->viewController(), c);
}

TEST_F(ViewControllerTest, RootAppearsWithTheWindowAndLaysOut) {
  auto window = Window::create(Rect::make(0, 0, 320, 480));
  auto root = std::make_shared<Logged>("root", log);
  window->setRootViewController(root);
  // Becoming root loads the view and fits it to the window even while hidden. Appearance and
  // layout wait for makeKeyAndVisible, where the layout falls between willAppear and didAppear.
  EXPECT_EQ(root->view()->frame(), window->bounds());
  EXPECT_EQ(log, (std::vector<std::string>{"root.didLoad"}));  // not visible yet
  window->makeKeyAndVisible();
  EXPECT_EQ(log, (std::vector<std::string>{"root.didLoad", "root.willAppear", "root.willLayout",
                                           "root.didLayout", "root.didAppear"}));

  // Replacing the root: the old one disappears, the new one appears; the hook runs first.
  log.clear();
  auto next = std::make_shared<Logged>("next", log);
  window->setRootChangeHook([&](const auto& oldRoot, const auto& newRoot) {
    // A mismatched pair is logged as "hook?", so wrong arguments fail the comparison of the log
    // below.
    log.push_back(oldRoot == root && newRoot == next ? "hook" : "hook?");
  });
  window->setRootViewController(next);
  // The old root has finished disappearing before the new one even loads. There are no layout
  // entries for next: no layout pass has reached it by this point.
  EXPECT_EQ(log, (std::vector<std::string>{"hook", "root.willDisappear", "root.didDisappear",
                                           "next.didLoad", "next.willAppear", "next.didAppear"}));
  EXPECT_EQ(window->subviews().front(), next->view());
}

TEST_F(ViewControllerTest, ContainedChildFollowsItsParent) {
  auto window = Window::create(Rect::make(0, 0, 320, 480));
  auto parent = std::make_shared<Logged>("parent", log);
  window->setRootViewController(parent);
  window->makeKeyAndVisible();
  // Runs what is still pending, so that no late entry lands in the log after it is cleared.
  env.runUntilIdle();
  log.clear();

  auto child = std::make_shared<Logged>("child", log);
  // One call does the whole containment: it announces the parent, loads and places the view, runs
  // the appearance pair and confirms the parent last. The parent is already on screen, so the
  // child appears at once.
  parent->embedChild(child, *parent->view());
  EXPECT_EQ(child->parent(), parent);
  EXPECT_EQ(child->view()->frame(), parent->view()->bounds());
  EXPECT_EQ(child->view()->autoresizingMask(),
            AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  EXPECT_EQ(log,
            (std::vector<std::string>{"child.willMove(parent)", "child.didLoad", "child.willAppear",
                                      "child.didAppear", "child.didMove(parent)"}));
  // Status bar style comes from the child when the parent says so.
  child->style = StatusBarStyle::darkContent;
  EXPECT_EQ(parent->effectiveStatusBarStyle(), StatusBarStyle::darkContent);

  log.clear();
  // Leaving puts the disappearance pair between the two move calls, both of which now get null.
  child->unembedFromParent();
  EXPECT_EQ(log, (std::vector<std::string>{"child.willMove(null)", "child.willDisappear",
                                           "child.didDisappear", "child.didMove(null)"}));
  EXPECT_TRUE(parent->children().empty());
  EXPECT_EQ(parent->effectiveStatusBarStyle(), StatusBarStyle::lightContent);
}

TEST_F(ViewControllerTest, AppearanceCallsComeInPairs) {
  auto c = std::make_shared<Logged>("c", log);
  // The transitions are driven by hand, without a window. Six calls leave four entries, because
  // the second begin and the second end change nothing.
  c->beginAppearanceTransition(true, false);
  c->beginAppearanceTransition(true, false);  // already appearing: nothing
  c->endAppearanceTransition();
  c->endAppearanceTransition();  // nothing pending
  c->beginAppearanceTransition(false, true);
  c->endAppearanceTransition();
  EXPECT_EQ(log, (std::vector<std::string>{"c.willAppear", "c.didAppear", "c.willDisappear",
                                           "c.didDisappear"}));
}

TEST_F(ViewControllerTest, PresentedControllerLifeCycleAndRefusal) {
  auto window = Window::create(Rect::make(0, 0, 320, 480));
  auto root = std::make_shared<Logged>("root", log);
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  log.clear();

  auto modal = std::make_shared<Logged>("modal", log);
  modal->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  bool presented = false;
  ASSERT_TRUE(root->present(modal, true, [&] { presented = true; }));
  // The calls interleave: root starts to leave before modal starts to appear, and root's
  // didDisappear comes last, once modal is up.
  EXPECT_EQ(log,
            (std::vector<std::string>{"modal.didLoad", "root.willDisappear", "modal.willAppear",
                                      "modal.didAppear", "root.didDisappear"}));
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_EQ(modal->presentingViewController(), root);
  EXPECT_EQ(modal->view()->frame(), window->bounds());
  EXPECT_EQ(window->subviews().back(), modal->view());
  env.runUntilIdle();
  // runUntilIdle does not bring the completion, because the presentation is animated; the clock
  // has to advance by presentationDuration first.
  EXPECT_FALSE(presented);  // the transition takes its recorded time
  env.advance(ViewController::presentationDuration);
  EXPECT_TRUE(presented);

  // Already presenting: refused, nothing changes, no completion.
  auto other = std::make_shared<Logged>("other", log);
  bool otherDone = false;
  EXPECT_FALSE(root->present(other, false, [&] { otherDone = true; }));
  // Gives a wrongly queued completion time to fire before the check that it did not.
  env.advance(1);
  EXPECT_FALSE(otherDone);
  EXPECT_EQ(root->presentedViewController(), modal);
  EXPECT_FALSE(other->isViewLoaded());

  log.clear();
  bool dismissed = false;
  // Not animated, so the completion needs no advance of the clock: running the queue below is
  // enough.
  modal->dismiss(false, [&] { dismissed = true; });  // asks its presenter
  EXPECT_EQ(log, (std::vector<std::string>{"root.willAppear", "modal.willDisappear",
                                           "modal.didDisappear", "root.didAppear"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->superview(), nullptr);
  env.runUntilIdle();
  EXPECT_TRUE(dismissed);
}

}  // namespace
}  // namespace platform
