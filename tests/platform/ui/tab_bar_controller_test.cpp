/*
 * Exercises a tab bar controller inside a window: which tab is showing, how taps pass through the
 * delegate, and how the bar and the selection come through changes. The fixture puts three titled
 * tabs in a 300 by 600 window and drains the task queue, so a test starts with the first tab on
 * screen. Taps enter through the window while selections from code go straight to the controller,
 * and the delegate hears only of the former.
 */
#include "platform/ui/tab_bar_controller.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

class Tab : public ViewController {
 public:
  explicit Tab(std::string name) { setTitle(std::move(name)); }
  StatusBarStyle preferredStatusBarStyle() const override { return style; }
  StatusBarStyle style = StatusBarStyle::lightContent;
};

// Refuses the tabs in `blocked`; records what it was told.
class Gate : public TabBarControllerDelegate {
 public:
  bool shouldSelect(TabBarController&, ViewController& c) override {
    asked.push_back(c.title());
    return c.title() != blocked;
  }
  void didSelect(TabBarController&, ViewController& c) override { selected.push_back(c.title()); }
  std::string blocked;
  std::vector<std::string> asked;
  std::vector<std::string> selected;
};

class TabBarControllerTest : public ::testing::Test {
 protected:
  // The members below are built before this body runs, the task environment first, so it also
  // outlives the controllers and the window.
  TabBarControllerTest() {
    tabs->setViewControllers({a, b, c});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }
  testing::TaskEnvironment env;
  std::shared_ptr<Tab> a = std::make_shared<Tab>("a");
  std::shared_ptr<Tab> b = std::make_shared<Tab>("b");
  std::shared_ptr<Tab> c = std::make_shared<Tab>("c");
  std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
  std::shared_ptr<Window> window = Window::create(Rect::make(0, 0, 300, 600));
};

TEST_F(TabBarControllerTest, ShowsTheSelectedTabAboveTheBar) {
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(tabs->children().size(), 3u);
  EXPECT_EQ(b->tabBarItem()->title(), "b");
  EXPECT_EQ(a->appearanceState(), ViewController::AppearanceState::appeared);
  // isViewLoaded only looks; calling view() on b here would load it and spoil the check.
  EXPECT_FALSE(b->isViewLoaded());
  const Rect bar = tabs->tabBar()->frame();
  EXPECT_EQ(bar, Rect::make(0, 600 - TabBar::barHeight, 300, TabBar::barHeight));
  EXPECT_EQ(b->tabBarController(), tabs);

  tabs->setSelectedIndex(2);
  EXPECT_EQ(a->appearanceState(), ViewController::AppearanceState::disappeared);
  EXPECT_EQ(c->appearanceState(), ViewController::AppearanceState::appeared);
  EXPECT_EQ(tabs->tabBar()->selectedItem(), c->tabBarItem());
  tabs->setSelectedIndex(7);  // out of range: ignored
  EXPECT_EQ(tabs->selectedIndex(), 2u);

  // The status bar follows the selected tab.
  c->style = StatusBarStyle::darkContent;
  EXPECT_EQ(tabs->effectiveStatusBarStyle(), StatusBarStyle::darkContent);
}

TEST_F(TabBarControllerTest, ATapAsksTheDelegateThenSelects) {
  auto gate = std::make_shared<Gate>();
  gate->blocked = "c";
  tabs->setDelegate(gate);
  // Three tabs share 300 points, 100 each: x 150 falls in slot 1 (100..200), which is b, and x 280
  // in slot 2 (200..300), which is c.
  const Rect bar = tabs->tabBar()->frame();
  // A tap in the middle slot (window coordinates), then one on the blocked last slot.
  window->tap(Point{150, bar.midY()});
  window->tap(Point{280, bar.midY()});
  // A refused tab is asked about but not reported as selected, so c stands in the first list
  // alone.
  EXPECT_EQ(gate->asked, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(gate->selected, (std::vector<std::string>{"b"}));
  EXPECT_EQ(tabs->selectedViewController(), b);
  // From code: nobody is told.
  tabs->setSelectedIndex(0);
  EXPECT_EQ(gate->selected.size(), 1u);
}

TEST_F(TabBarControllerTest, ABarMovedByTheAppStaysWhereItWasPut) {
  auto bar = tabs->tabBar();
  // Shifts the bar down by its own height, so its top edge lands at 600, just below the window.
  bar->setFrame(bar->frame().offsetBy(0, bar->frame().height()));
  const Rect moved = bar->frame();
  tabs->view()->setNeedsLayout();
  tabs->view()->layoutIfNeeded();
  EXPECT_EQ(bar->frame(), moved);
  // A new size places it again.
  window->setFrame(Rect::make(0, 0, 600, 300));
  window->layoutIfNeeded();
  EXPECT_EQ(bar->frame(), Rect::make(0, 300 - TabBar::barHeight, 600, TabBar::barHeight));
}

TEST_F(TabBarControllerTest, ReplacingTheTabsReleasesTheOldOnes) {
  tabs->setSelectedIndex(1);
  auto d = std::make_shared<Tab>("d");
  // b goes from index 1 to index 0, so the selection has to follow the controller, not the number.
  tabs->setViewControllers({b, d});
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(tabs->selectedViewController(), b);  // the selection survives when it stays
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(tabs->tabBar()->items().size(), 2u);
}

}  // namespace
}  // namespace platform
