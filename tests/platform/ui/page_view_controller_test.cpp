/*
 * Drives a pager through three fixed pages and checks which page it shows and what it reports. One
 * helper object serves as both data source and delegate, so the pages offered and the events
 * recorded share the same list. A swipe asks it for a neighbour, announces the change at once and
 * reports the end only after the transition time has been advanced.
 */
#include "platform/ui/page_view_controller.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// Three fixed pages in a row.
class Pages : public PageViewControllerDataSource, public PageViewControllerDelegate {
 public:
  Pages() {
    for (int i = 0; i < 3; ++i) {
      pages.push_back(std::make_shared<ViewController>());
      pages.back()->setTitle("p" + std::to_string(i));
    }
  }
  std::shared_ptr<ViewController> pageBefore(PageViewController&, ViewController& c) override {
    // Index 0 has nothing before it, so the null returned here is what makes a reverse swipe fail
    // on the first page.
    const int i = indexOf(c);
    return i > 0 ? pages[i - 1] : nullptr;
  }
  std::shared_ptr<ViewController> pageAfter(PageViewController&, ViewController& c) override {
    const int i = indexOf(c);
    // The size is cast so the comparison stays signed. From page 2, 3 < 3 is false and the result
    // is null.
    return i + 1 < static_cast<int>(pages.size()) ? pages[i + 1] : nullptr;
  }
  void willTransition(PageViewController&,
                      const std::vector<std::shared_ptr<ViewController>>& pending) override {
    // Requires a non-empty list, as front() on an empty vector is undefined.
    events.push_back("will " + pending.front()->title());
  }
  void didFinishAnimating(PageViewController&, bool finished,
                          const std::vector<std::shared_ptr<ViewController>>& previous,
                          bool completed) override {
    events.push_back("did from " + previous.front()->title() + (completed ? " completed" : ""));
  }
  int indexOf(ViewController& c) const {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Matches by address, so equal titles would not confuse two pages.
      if (pages[i].get() == &c) return static_cast<int>(i);
    }
    return -1;
  }
  // Owning the pages here keeps them alive for checks after the pager has dropped them.
  std::vector<std::shared_ptr<ViewController>> pages;
  std::vector<std::string> events;
};

TEST(PageViewControllerTest, SwipesFollowTheDataSourceAndTellTheDelegate) {
  testing::TaskEnvironment env;
  auto source = std::make_shared<Pages>();
  auto pager = std::make_shared<PageViewController>();
  pager->setDataSource(source);
  pager->setDelegate(source);
  pager->setViewControllers({source->pages[0]}, PageNavigationDirection::forward, false);
  auto window = Window::create(Rect::make(0, 0, 200, 300));
  window->setRootViewController(pager);
  window->makeKeyAndVisible();
  env.runUntilIdle();
  EXPECT_EQ(source->pages[0]->view()->superview(), pager->view());
  EXPECT_EQ(source->pages[0]->appearanceState(), ViewController::AppearanceState::appeared);

  EXPECT_FALSE(pager->swipe(PageNavigationDirection::reverse));  // nothing before the first
  EXPECT_TRUE(pager->swipe(PageNavigationDirection::forward));
  EXPECT_EQ(pager->viewControllers().front(), source->pages[1]);
  // The old page has left the children already, before the transition time is advanced.
  EXPECT_EQ(pager->children(), (std::vector<std::shared_ptr<ViewController>>{source->pages[1]}));
  EXPECT_EQ(source->pages[0]->appearanceState(), ViewController::AppearanceState::disappeared);
  EXPECT_EQ(source->events, (std::vector<std::string>{"will p1"}));
  env.advance(PageViewController::transitionDuration);
  EXPECT_EQ(source->events, (std::vector<std::string>{"will p1", "did from p0 completed"}));

  // Pages set from code tell no one.
  pager->setViewControllers({source->pages[2]}, PageNavigationDirection::forward, false);
  env.runUntilIdle();
  // Still the two events from the swipe.
  EXPECT_EQ(source->events.size(), 2u);
  EXPECT_FALSE(pager->swipe(PageNavigationDirection::forward));
}

}  // namespace
}  // namespace platform
