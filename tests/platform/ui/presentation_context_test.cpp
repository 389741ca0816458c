// The members a controller reads from its containers (navigation and tab items, the enclosing
// navigation and tab bar controllers, the view loader) and presentation from a child controller.

#include <gtest/gtest.h>

#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"
#include "presenting_fixture.hpp"

namespace platform {
namespace {

std::shared_ptr<ViewController> titled(const std::string& title) {
  auto controller = std::make_shared<ViewController>();
  controller->setTitle(title);
  return controller;
}

// The window's root is a tab bar controller whose first tab is a navigation stack.
class PresentationContextTest : public PresentingFixture<TabBarController> {
 protected:
  void SetUp() override {
    presenter->setViewControllers({nav, other});
    standUp(DeviceProfile::phone());
    nav->pushViewController(pushed, false);
    env.runUntilIdle();
  }

  std::shared_ptr<ViewController> first = titled("first");
  std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(first);
  std::shared_ptr<ViewController> other = titled("other");
  std::shared_ptr<ViewController> pushed = titled("pushed");
};

TEST_F(PresentationContextTest, ContainersAreTheNearestAncestorsOfTheirType) {
  EXPECT_EQ(pushed->navigationController(), nav);
  EXPECT_EQ(pushed->tabBarController(), presenter);  // through the navigation controller
  EXPECT_EQ(other->tabBarController(), presenter);
  EXPECT_EQ(other->navigationController(), nullptr);
  EXPECT_EQ(nav->navigationController(), nullptr);  // itself does not count
  EXPECT_EQ(presenter->tabBarController(), nullptr);
  auto loose = titled("loose");
  EXPECT_EQ(loose->navigationController(), nullptr);
  EXPECT_EQ(loose->tabBarController(), nullptr);

  // Popped: no longer inside the navigation controller.
  nav->popViewController(false);
  EXPECT_EQ(pushed->navigationController(), nullptr);
  EXPECT_EQ(pushed->tabBarController(), nullptr);
}

TEST_F(PresentationContextTest, ItemsAreMadeOnceFromTheTitleAndShownByTheBars) {
  const auto item = pushed->navigationItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->title(), "pushed");
  EXPECT_EQ(pushed->navigationItem(), item);  // the same item every time
  EXPECT_EQ(nav->navigationBar()->items(),
            (std::vector<std::shared_ptr<NavigationItem>>{first->navigationItem(), item}));

  // Popped and pushed again: the controller keeps its item.
  nav->popViewController(false);
  nav->pushViewController(pushed, false);
  EXPECT_EQ(nav->navigationBar()->topItem(), item);

  EXPECT_EQ(other->tabBarItem()->title(), "other");
  EXPECT_EQ(presenter->tabBar()->items(),
            (std::vector<std::shared_ptr<TabBarItem>>{nav->tabBarItem(), other->tabBarItem()}));
  EXPECT_EQ(presenter->tabBar()->selectedItem(), nav->tabBarItem());

  // A replaced item shows in the bar at once, keeping the selection.
  auto replacement = std::make_shared<TabBarItem>("trips", nullptr);
  nav->setTabBarItem(replacement);
  EXPECT_EQ(nav->tabBarItem(), replacement);
  EXPECT_EQ(presenter->tabBar()->items().front(), replacement);
  EXPECT_EQ(presenter->tabBar()->selectedItem(), replacement);
}

TEST_F(PresentationContextTest, AViewLoaderBuildsTheViewOnFirstUseOnly) {
  class Screen : public ViewController {
   public:
    void viewDidLoad() override { sawLabel = label != nullptr; }
    std::shared_ptr<View> label;  // outlet
    bool sawLabel = false;
  };
  auto screen = std::make_shared<Screen>();
  int loads = 0;
  screen->setViewLoader([&](ViewController& c) {
    ++loads;
    auto& s = dynamic_cast<Screen&>(c);
    auto root = std::make_shared<View>(Rect::make(0, 0, 10, 20));
    s.label = std::make_shared<View>();
    root->addSubview(s.label);
    s.setView(root);
  });
  EXPECT_EQ(loads, 0);
  EXPECT_FALSE(screen->isViewLoaded());
  EXPECT_EQ(screen->view()->frame(), Rect::make(0, 0, 10, 20));
  EXPECT_TRUE(screen->sawLabel);  // outlets connected before viewDidLoad
  screen->setView(nullptr);       // a view loaded again is a plain one: the loader ran once
  EXPECT_NE(screen->view()->frame(), Rect::make(0, 0, 10, 20));
  EXPECT_EQ(loads, 1);
}

TEST_F(PresentationContextTest, AChildPresentsThroughTheRootMostAncestor) {
  auto alert = AlertController::create("Title", "Message", AlertControllerStyle::alert);
  alert->addAction(AlertAction::create("OK", AlertActionStyle::defaultStyle, nullptr));
  bool shown = false;
  ASSERT_TRUE(pushed->present(alert, false, [&] { shown = true; }));
  EXPECT_EQ(presenter->presentedViewController(), alert);
  EXPECT_EQ(alert->presentingViewController(), presenter);
  EXPECT_EQ(pushed->presentedViewController(), alert);  // the child that asked sees it
  EXPECT_EQ(nav->presentedViewController(), nullptr);   // a container between them does not
  EXPECT_EQ(other->presentedViewController(), nullptr);
  EXPECT_EQ(alert->view()->superview().get(), window.get());
  env.runUntilIdle();
  EXPECT_TRUE(shown);

  // The context already presents: another child's request is refused, with no completion.
  auto second = titled("second");
  bool secondShown = false;
  EXPECT_FALSE(other->present(second, false, [&] { secondShown = true; }));
  env.runUntilIdle();
  EXPECT_FALSE(secondShown);
  EXPECT_EQ(presenter->presentedViewController(), alert);
  EXPECT_EQ(second->presentingViewController(), nullptr);

  // Answering the alert dismisses it from the context.
  EXPECT_TRUE(alert->answer("OK"));
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  EXPECT_EQ(alert->presentingViewController(), nullptr);
  EXPECT_EQ(alert->view()->superview(), nullptr);
  EXPECT_EQ(pushed->presentedViewController(), nullptr);

  // A child dismissing while the context presents dismisses that presentation.
  ASSERT_TRUE(other->present(second, false));
  bool dismissed = false;
  pushed->dismiss(false, [&] { dismissed = true; });
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  EXPECT_EQ(second->view()->superview(), nullptr);
  env.runUntilIdle();
  EXPECT_TRUE(dismissed);
  // With nothing presented anywhere, a child's dismissal changes nothing.
  pushed->dismiss(false);
  EXPECT_EQ(pushed->navigationController(), nav);
  EXPECT_EQ(window->rootViewController(), presenter);
}

TEST_F(PresentationContextTest, AChildOfAPresentedContainerPresentsOverThatContainer) {
  auto inner = titled("inner");
  auto sheet = std::make_shared<NavigationController>(inner);
  sheet->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  ASSERT_TRUE(pushed->present(sheet, false));
  ASSERT_EQ(sheet->presentingViewController(), presenter);
  // Covered: the context and its visible descendants disappear, a hidden tab stays as it was.
  for (const auto& c : std::vector<std::shared_ptr<ViewController>>{presenter, nav, pushed}) {
    EXPECT_EQ(c->appearanceState(), ViewController::AppearanceState::disappeared);
  }
  EXPECT_FALSE(other->isViewLoaded());

  // The presented navigation controller is the top of its chain: it presents the next one.
  auto alert = AlertController::create("Title", std::nullopt, AlertControllerStyle::alert);
  ASSERT_TRUE(inner->present(alert, false));
  EXPECT_EQ(sheet->presentedViewController(), alert);
  EXPECT_EQ(alert->presentingViewController(), sheet);
  EXPECT_EQ(presenter->presentedViewController(), sheet);

  // The presented one's dismissal leaves the container up; the inner child's then closes it.
  alert->dismiss(false);
  EXPECT_EQ(sheet->presentedViewController(), nullptr);
  EXPECT_EQ(presenter->presentedViewController(), sheet);
  inner->dismiss(false);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  for (const auto& c : std::vector<std::shared_ptr<ViewController>>{presenter, nav, pushed}) {
    EXPECT_EQ(c->appearanceState(), ViewController::AppearanceState::appeared);
  }
  EXPECT_EQ(first->appearanceState(), ViewController::AppearanceState::disappeared);  // below
}

}  // namespace
}  // namespace platform
