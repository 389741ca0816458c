#include "platform/ui/navigation_controller.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/tab_bar.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// Records appearance and containment calls as "<name>.<call>".
class Page : public ViewController {
 public:
  Page(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
    setTitle(name_);
  }
  void viewDidLoad() override { log_.push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
  void willMove(ViewController* parent) override {
    log_.push_back(name_ + (parent ? ".willMove(parent)" : ".willMove(null)"));
  }
  void didMove(ViewController* parent) override {
    log_.push_back(name_ + (parent ? ".didMove(parent)" : ".didMove(null)"));
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class ShowLog : public NavigationControllerDelegate {
 public:
  void didShow(NavigationController&, ViewController& c, bool) override {
    shown.push_back(c.title());
  }
  std::vector<std::string> shown;
};

class NavigationControllerTest : public ::testing::Test {
 protected:
  NavigationControllerTest() {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }
  testing::TaskEnvironment env;
  std::vector<std::string> log;
  std::shared_ptr<Page> root = std::make_shared<Page>("root", log);
  std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>(root);
  std::shared_ptr<Window> window = Window::create(Rect::make(0, 0, 320, 480));
};

TEST_F(NavigationControllerTest, RootJoinsAsAChildAndFillsTheAreaBelowTheBar) {
  EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{root}));
  EXPECT_EQ(root->parent(), nav);
  EXPECT_EQ(log, (std::vector<std::string>{"root.willMove(parent)", "root.didMove(parent)",
                                           "root.didLoad", "root.willAppear", "root.didAppear"}));
  const Rect bar = nav->navigationBar()->frame();
  EXPECT_EQ(bar.height(), NavigationBar::barHeight);
  EXPECT_EQ(root->view()->convert(Point{0, 0}, window.get()).y, bar.maxY());
  EXPECT_EQ(nav->navigationBar()->topItem()->title(), "root");
}

TEST_F(NavigationControllerTest, PushAndPopRunTheLifeCycleInOrder) {
  log.clear();
  auto next = std::make_shared<Page>("next", log);
  nav->pushViewController(next, false);
  EXPECT_EQ(log, (std::vector<std::string>{"next.willMove(parent)", "root.willDisappear",
                                           "root.didDisappear", "next.didLoad", "next.willAppear",
                                           "next.didAppear", "next.didMove(parent)"}));
  EXPECT_EQ(nav->topViewController(), next);
  EXPECT_EQ(next->navigationController(), nav);
  EXPECT_EQ(nav->navigationBar()->backButtonTitle(), "root");
  ASSERT_NE(nav->navigationBar()->backButton(), nullptr);

  log.clear();
  // The back button pops, as a tap on it does.
  nav->navigationBar()->backButton()->sendActions(ControlEvent::touchUpInside);
  EXPECT_EQ(log, (std::vector<std::string>{"next.willMove(null)", "next.willDisappear",
                                           "next.didDisappear", "root.willAppear", "root.didAppear",
                                           "next.didMove(null)"}));
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_EQ(next->parent(), nullptr);
  EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);

  // The root never pops.
  EXPECT_EQ(nav->popViewController(false), nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationControllerTest, AnimatedPushTellsTheDelegateWhenTheTransitionEnds) {
  auto delegate = std::make_shared<ShowLog>();
  nav->setDelegate(delegate);
  Animator::main().clearLog();
  nav->pushViewController(std::make_shared<Page>("a", log), true);
  ASSERT_EQ(Animator::main().log().size(), 1u);
  EXPECT_EQ(Animator::main().log()[0].duration, NavigationController::transitionDuration);
  env.runUntilIdle();
  EXPECT_TRUE(delegate->shown.empty());
  env.advance(NavigationController::transitionDuration);
  EXPECT_EQ(delegate->shown, (std::vector<std::string>{"a"}));

  // Unanimated: on the next turn of the run loop.
  nav->pushViewController(std::make_shared<Page>("b", log), false);
  EXPECT_EQ(delegate->shown.size(), 1u);
  env.runUntilIdle();
  EXPECT_EQ(delegate->shown, (std::vector<std::string>{"a", "b"}));
}

TEST_F(NavigationControllerTest, PopToRootReleasesEveryControllerAbove) {
  auto a = std::make_shared<Page>("a", log);
  auto b = std::make_shared<Page>("b", log);
  nav->pushViewController(a, false);
  nav->pushViewController(b, false);
  // A controller already in the stack is refused.
  nav->pushViewController(a, false);
  EXPECT_EQ(nav->viewControllers().size(), 3u);

  const auto popped = nav->popToRootViewController(false);
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{a, b}));
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(nav->children(), (std::vector<std::shared_ptr<ViewController>>{root}));
  EXPECT_EQ(root->appearanceState(), ViewController::AppearanceState::appeared);
  EXPECT_EQ(b->appearanceState(), ViewController::AppearanceState::disappeared);
}

TEST_F(NavigationControllerTest, BarButtonItemsGetViewsInTheBar) {
  int presses = 0;
  auto item = BarButtonItem::withTitle("More", BarButtonItemStyle::plain,
                                       [&](BarButtonItem&) { ++presses; });
  item->setAccessibilityIdentifier("screen.more");
  root->navigationItem()->setRightBarButtonItem(item);
  nav->navigationBar()->itemsDidChange();
  nav->view()->layoutIfNeeded();
  auto button = item->view();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->superview(), nav->navigationBar());
  EXPECT_EQ(button->accessibilityIdentifier(), "screen.more");
  EXPECT_GT(button->frame().minX(), 320 / 2.0);  // on the right
  std::static_pointer_cast<Control>(button)->sendActions(ControlEvent::touchUpInside);
  EXPECT_EQ(presses, 1);
  item->setEnabled(false);
  EXPECT_FALSE(item->press());
  EXPECT_EQ(presses, 1);
}

TEST_F(NavigationControllerTest, HiddenBarGivesTheWholeHeightToTheContent) {
  nav->setNavigationBarHidden(true);
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  EXPECT_EQ(root->view()->convert(Point{0, 0}, window.get()).y, 0);
  EXPECT_EQ(root->view()->bounds().height(), 480);
}

// Colour assets on the bars are resolved for the appearance each time they are drawn, so a
// switch to dark changes the title, the tints and the unselected tab items without setting them
// again.
TEST(BarColourAssetsTest, TitleAndTintsFollowTheAppearance) {
  const DynamicColor titleAsset{Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
  const DynamicColor tintAsset{Color::white(), Color::black()};
  const DynamicColor unselectedAsset{Color{0, 0, 1, 1}, Color{1, 1, 0, 1}};
  auto window = Window::create(Rect::make(0, 0, 390, 200));
  auto bar = std::make_shared<NavigationBar>(Rect::make(0, 0, 390, 44));
  auto tabs = std::make_shared<TabBar>(Rect::make(0, 100, 390, 49));
  window->addSubview(bar);
  window->addSubview(tabs);
  NavigationBarAppearance look;
  look.configureWithOpaqueBackground();
  look.backgroundColor = Color::white();
  look.titleTextAttributes.foregroundColor = Paint{Color::black()};  // the asset wins
  look.titleColor = titleAsset;
  bar->setStandardAppearance(look);
  bar->setItems({std::make_shared<NavigationItem>("MMMMMM")});
  bar->setTintColor(tintAsset);
  tabs->setUnselectedItemTintColor(unselectedAsset);

  // The title's strongest ink along the bar's middle row.
  auto titleInk = [&] {
    auto image = Renderer::render(*bar, 1);
    Color strongest = Color::white();
    for (int x = 140; x < 250; ++x) {
      const Color c = image->pixel(x, 22);
      if (c.red + c.green + c.blue < strongest.red + strongest.green + strongest.blue) {
        strongest = c;
      }
    }
    return strongest;
  };
  const Color light = titleInk();
  EXPECT_GT(light.red, 0.8);
  EXPECT_LT(light.green, 0.3);
  EXPECT_EQ(bar->tintColor(), Color::white());
  EXPECT_EQ(tabs->unselectedItemTintColor(), (Color{0, 0, 1, 1}));

  TraitCollection dark = window->windowTraits();
  dark.userInterfaceStyle = UserInterfaceStyle::dark;
  window->setWindowTraits(dark);
  const Color darkInk = titleInk();
  EXPECT_GT(darkInk.green, 0.8);
  EXPECT_LT(darkInk.red, 0.3);
  EXPECT_EQ(bar->tintColor(), Color::black());
  EXPECT_EQ(tabs->unselectedItemTintColor(), (Color{1, 1, 0, 1}));

  // A plain colour set afterwards is the same in both appearances.
  tabs->setUnselectedItemTintColor(Color::white());
  EXPECT_EQ(tabs->unselectedItemTintColor(), Color::white());
}

TEST_F(NavigationControllerTest, TheBarDrawsItsBackgroundLineAndCentredTitle) {
  NavigationBarAppearance look;
  look.configureWithOpaqueBackground();
  look.backgroundColor = Color::white();
  look.shadowColor = Color{1, 0, 0, 1};
  nav->navigationBar()->setStandardAppearance(look);
  root->view()->setBackgroundColor(Color{0, 0, 1, 1});
  auto image = Renderer::render(*window);
  const Rect bar = nav->navigationBar()->frame();
  // The title's ink sits around the middle of the bar; the bar's ends stay white.
  int ink = 0;
  for (int x = 120; x < 200; ++x) {
    const Color c = image->pixel(x, static_cast<int>(bar.midY()));
    if (c.red < 0.5) ++ink;
  }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(image->pixel(5, static_cast<int>(bar.midY())), Color::white());
  // The hairline at the bar's bottom edge, then the content's blue below it.
  const Color line = image->pixel(5, static_cast<int>(bar.maxY() - 0.5));
  EXPECT_GT(line.red, 0.4);
  EXPECT_LT(line.green, 0.6);
  EXPECT_EQ(image->pixel(5, static_cast<int>(bar.maxY()) + 2), (Color{0, 0, 1, 1}));
}

// Screens name themselves and set their buttons once loaded, after the push; the bar shows what
// the items ask at the next layout pass, whether that pass comes with a drawn frame, runs at
// once (a scripted tap looks for a button as a user sees it) or in the run loop's turn, and
// follows later changes of a button's title and state and of the back button's text.
TEST_F(NavigationControllerTest, TheBarFollowsTitleAndButtonsSetAfterThePush) {
  struct Pass {
    const char* name;
    std::function<void()> run;
  };
  const Pass passes[] = {
      {"a drawn frame", [&] { Renderer::render(*window); }},
      {"a layout pass", [&] { window->layoutIfNeeded(); }},
      {"the run loop's turn", [&] { env.runUntilIdle(); }},
  };
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.name);
    auto next = std::make_shared<Page>("", log);
    nav->pushViewController(next, false);
    next->setTitle("Trips");
    auto edit = BarButtonItem::withTitle("Edit");
    next->navigationItem()->setRightBarButtonItem(edit);
    pass.run();
    EXPECT_EQ(nav->navigationBar()->topItem()->title(), "Trips");
    auto button = std::dynamic_pointer_cast<Button>(edit->view());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->superview().get(), nav->navigationBar().get());
    EXPECT_EQ(button->title(ControlState::normal), "Edit");
    EXPECT_GT(button->frame().width(), 0);  // placed in the pass that made it
    EXPECT_GT(button->frame().minX(), 320 / 2.0);

    edit->setTitle("Cancel");
    edit->setEnabled(false);
    root->navigationItem()->setBackButtonTitle("Log");
    pass.run();
    button = std::dynamic_pointer_cast<Button>(edit->view());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->title(ControlState::normal), "Cancel");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_LT(button->titleColor(ControlState::disabled).alpha,
              button->titleColor(ControlState::normal).alpha);  // a disabled button looks it
    auto back = nav->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(ControlState::normal), "‹ Log");
    EXPECT_GT(back->frame().width(), 0);

    root->navigationItem()->setBackButtonTitle(std::nullopt);
    nav->popToRootViewController(false);
    env.runUntilIdle();
  }
}

// A title stands between the buttons on either side, centred on the bar where it has room; a
// longer one ends with an ellipsis there rather than running under the buttons or off the bar.
TEST_F(NavigationControllerTest, ATitleStaysBetweenTheButtonsAndALongOneIsCut) {
  NavigationBarAppearance look;
  look.configureWithOpaqueBackground();
  look.backgroundColor = Color::white();
  nav->navigationBar()->setStandardAppearance(look);
  const std::string fiftyWs(50, 'W');
  const std::string sentence = "SONNTAGSFAHRT ÜBER DEN GOTTHARDPASS ZU OMA, TEIL 2";
  struct Row {
    std::string title;
    bool pushed;  // a back button on the left
    bool button;  // a bar button on the right
    bool large;
  };
  const Row rows[] = {
      {"Trips", true, true, false},    {fiftyWs, true, true, false}, {sentence, true, true, false},
      {sentence, false, false, false}, {fiftyWs, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    auto page = std::make_shared<Page>(row.title, log);
    if (row.pushed) {
      nav->pushViewController(page, false);
    } else {
      nav->setViewControllers({page}, false);
    }
    page->navigationItem()->setLargeTitleDisplayMode(NavigationItem::LargeTitleDisplayMode::never);
    if (row.button) page->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("Edit"));
    auto image = Renderer::render(*window);
    const auto& bar = *nav->navigationBar();
    const Rect title = bar.titleFrame();
    const double size = 17;  // points, the title's font
    const double natural = measureText(row.title, Font::fallback(size)).width;
    double left = 0;
    double right = bar.bounds().width();
    if (const auto& back = bar.backButton()) left = back->frame().maxX();
    if (row.button) right = page->navigationItem()->rightBarButtonItem()->view()->frame().minX();
    EXPECT_GE(title.minX(), left);
    EXPECT_LE(title.maxX(), right);
    if (natural <= title.width()) {
      EXPECT_NEAR(title.midX(), bar.bounds().midX(), 1) << "centred on the bar";
    } else {
      EXPECT_GT(title.width(), (right - left) / 2) << "cut where the room ends";
    }
    // No title ink outside its frame on its row, and some within a letter of its end (the last
    // letters or the ellipsis).
    const Rect onWindow = bar.convert(title, nullptr);
    const Rect room =
        bar.convert(Rect::make(left, title.minY(), right - left, title.height()), nullptr);
    int inkNearEnd = 0;
    for (int y = static_cast<int>(room.minY()); y < room.maxY(); ++y) {
      for (int x = static_cast<int>(room.minX()); x < room.maxX(); ++x) {
        const Color c = image->pixel(x, y);
        const bool ink = c.red < 0.5 && c.blue < 0.5;  // black title ink, not a blue button
        const bool outside = x < onWindow.minX() - 1 || x > onWindow.maxX() + 1;
        EXPECT_FALSE(outside && ink) << x << "," << y;
        if (ink && x > onWindow.maxX() - size) ++inkNearEnd;
      }
    }
    EXPECT_GT(inkNearEnd, 0);
    nav->setViewControllers({root}, false);
    env.runUntilIdle();
  }
}

}  // namespace
}  // namespace platform
