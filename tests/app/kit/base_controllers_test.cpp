/*
 * Checks the kit's controllers, alerts and nib-backed views: how alerts are worded and queued, the
 * order of life-cycle calls, status bar hiding, sheet sizes, the top border, and lookup of scenes
 * and nibs by name. Most tests build a simulated device from a profile, show a controller on it,
 * and move time forward by hand with env.advance where a transition or a waiting alert needs it.
 * Order is checked through one log vector that the test owns and its Logged controllers write to.
 * The storyboard and nib tests add entries to registries reached through main() and remove them at
 * the end.
 */
#include <gtest/gtest.h>

#include "app/kit/action_view_controller.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/base_navigation_controller.hpp"
#include "app/kit/common_constants.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/kit/xib_view.hpp"
#include "platform/ui/nib.hpp"
#include "tests/app/kit/kit_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::DeviceProfile;
using platform::Rect;
using platform::Size;

// Writes its life cycle into a shared log as "<name>.<call>".
class Logged : public testing::InEnvironment<BaseController> {
 public:
  // instantiateByTypeName<Logged> looks a scene up by this name, so it has to match the key that
  // StoryboardByTypeNameTest registers.
  static constexpr std::string_view typeName = "Logged";
  // The log is held by reference, so the vector has to stay alive for as long as the controller
  // still gets calls. Several controllers can write to the same one, which is what makes the order
  // between them visible.
  Logged(std::string name, std::vector<std::string>& log, ScreenEnvironment environment = {})
      : InEnvironment(std::move(environment)), name_(std::move(name)), log_(log) {}
  // The entry is written before the base runs, so whatever the base sets off is logged after it.
  // The expected logs have localize straight after didLoad.
  void viewDidLoad() override {
    log_.push_back(name_ + ".didLoad");
    BaseController::viewDidLoad();
  }
  void localize() override { log_.push_back(name_ + ".localize"); }
  // The animated flag is left out of the entries, so animated and plain transitions can be
  // compared with the same kind of list.
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
  // The parent is null when the controller leaves its container. That case gets a name of its own,
  // so a log can tell entering from leaving: popping "pushed" gives pushed.willLeave and later
  // pushed.didLeave.
  void willMove(ViewController* p) override {
    log_.push_back(name_ + (p ? ".willMove" : ".willLeave"));
  }
  void didMove(ViewController* p) override {
    log_.push_back(name_ + (p ? ".didMove" : ".didLeave"));
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Runs each pair through alertMessage and through makeAlert, so the helper and the finished alert
// have to agree on the leading newline.
TEST(AlertMessageTest, ANonEmptyTitlePutsTheMessageOnItsOwnLine) {
  struct Row {
    std::optional<std::string> title;
    std::optional<std::string> message;
    // Nullopt expects no message at all, which is not the same as an empty one.
    std::optional<std::string> shown;
  };
  const Row rows[] = {
      {"Title", "Body", "\nBody"},            // both given: a newline first
      {"", "Body", "Body"},                   // an empty title adds nothing
      {std::nullopt, "Body", "Body"},         // no title at all
      {"Title", std::nullopt, std::nullopt},  // no message stays none
  };
  for (const auto& row : rows) {
    EXPECT_EQ(alertMessage(row.title, row.message), row.shown)
        << row.title.value_or("<none>") << " / " << row.message.value_or("<none>");
    // The action list can stay empty, as only the composed message is read back.
    EXPECT_EQ(
        makeAlert(row.title, row.message, platform::AlertControllerStyle::alert, {})->message(),
        row.shown);
  }
}

// Follows one alert from presentation to answer: the topmost controller is the root, then the
// alert, then the root again.
TEST(AlertPresentingTest, PresentsOnTopAndTheTopMostFollowsTheChain) {
  testing::TestDevice device(DeviceProfile::phone());
  std::vector<std::string> log;
  auto root = std::make_shared<Logged>("root", log);
  device.show(root);
  EXPECT_EQ(topMostPresented(root), root);  // presents nothing: itself

  // The action's handler captures this vector by reference, so it is declared before the alert and
  // lives to the end of the test.
  std::vector<std::string> answers;
  presentAlert(
      *root, "Signal", "No GPS", platform::AlertControllerStyle::alert,
      {platform::AlertAction::create("OK", platform::AlertActionStyle::defaultStyle,
                                     [&](platform::AlertAction&) { answers.push_back("ok"); })});
  // The cast gives null if anything but an alert is on top. The ASSERT then ends the test, because
  // the lines below dereference the pointer.
  auto shown = std::dynamic_pointer_cast<platform::AlertController>(topMostPresented(root));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->message(), "\nNo GPS");
  // back() is the latest entry in the animator's log, so it has to be read before anything else
  // animates.
  EXPECT_EQ(platform::Animator::main().log().back().duration,
            platform::ViewController::presentationDuration);  // animated
  // The action is picked by its title and its handler runs within this call. The root is topmost
  // again without any step of the clock.
  EXPECT_TRUE(shown->answer("OK"));
  EXPECT_EQ(answers, (std::vector<std::string>{"ok"}));
  EXPECT_EQ(topMostPresented(root), root);
}

// Alerts take turns on a screen: one that comes while another alert (or action sheet) stands is
// shown once that one is answered, in the order they came; over a sheet that is no alert it is
// shown at once. Each row presents from a screen contained in a navigation controller.
TEST(AlertPresentingTest, AnAlertThatComesWhileAnotherStandsIsShownAfterIt) {
  struct Row {
    const char* what;
    bool sheetFirst;          // a plain sheet (no alert) stands on the screen before the alerts
    bool firstIsActionSheet;  // the first alert is an action sheet
  };
  const Row rows[] = {
      {"an alert over an alert", false, false},
      {"an alert over an action sheet", false, true},
      {"alerts over a sheet that is no alert", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::TestDevice device(DeviceProfile::phone());
    std::vector<std::string> log;
    auto screen = std::make_shared<Logged>("screen", log);
    auto root = std::make_shared<BaseNavigationController>(screen);
    device.show(root);
    // The controller that every alert is expected to be presented from: the navigation controller,
    // or the plain sheet when the row puts one up first.
    std::shared_ptr<platform::ViewController> below = root;
    if (row.sheetFirst) {
      below = std::make_shared<platform::ViewController>();
      ASSERT_TRUE(screen->present(below, false));
    }
    // Makes a new action on each call, so the three alerts do not share one.
    const auto ok = [] {
      return platform::AlertAction::create("OK", platform::AlertActionStyle::defaultStyle);
    };
    const auto first =
        makeAlert("Store", "Write failed",
                  row.firstIsActionSheet ? platform::AlertControllerStyle::actionSheet
                                         : platform::AlertControllerStyle::alert,
                  {ok()});
    const auto second = makeAlert("Trip", "Saved", platform::AlertControllerStyle::alert, {ok()});
    const auto third = makeAlert("Log", "Loading", platform::AlertControllerStyle::alert, {ok()});

    // The contained screen is passed, not the navigation controller, so presentOnTop has to find
    // the top of the whole chain by itself.
    EXPECT_TRUE(presentOnTop(*screen, first));
    EXPECT_EQ(topMostPresented(root), first) << "shown at once over whatever is no alert";
    EXPECT_TRUE(presentOnTop(*screen, second)) << "placed: it waits its turn";
    EXPECT_TRUE(presentOnTop(*screen, third));
    // Lets time pass without an answer, to show that the clock alone does not bring up the next
    // alert.
    device.env.advance(1);
    EXPECT_EQ(topMostPresented(root), first) << "the first stands until it is answered";
    // The waiting alerts are held back, not stacked on the one that stands.
    EXPECT_FALSE(first->presentedViewController());

    // Each pass answers the alert on top and expects its successor: first gives way to second,
    // then second to third. The loop therefore ends with third still standing.
    for (const auto& next : {second, third}) {
      ASSERT_TRUE(std::dynamic_pointer_cast<platform::AlertController>(topMostPresented(root))
                      ->answer("OK"));
      // The next alert is looked for only after a transition's time has passed and the pending
      // work has run, not straight after the answer.
      device.env.advance(platform::ViewController::presentationDuration);
      device.env.runUntilIdle();
      EXPECT_EQ(topMostPresented(root), next) << "the next in the order they came";
      // A queued alert is presented from the same controller as the first one was, not from the
      // alert it follows.
      EXPECT_EQ(next->presentingViewController(), below);
    }
    ASSERT_TRUE(third->answer("OK"));
    device.env.advance(1);
    EXPECT_EQ(topMostPresented(root), below) << "none is left waiting";
  }
}

// An alert whose screen is gone when its turn comes is dropped, not shown over another screen; so
// is one that speaks of what its screen shows once the screen is no longer shown.
TEST(AlertPresentingTest, AWaitingAlertWhoseScreenIsGoneOrHiddenIsDroppedWhereAsked) {
  struct Row {
    const char* what;
    bool screenGone;        // the screen is freed before the turn comes
    WhenHidden whenHidden;  // what the alert asks for
    bool shown;             // it is shown when its turn comes
  };
  const Row rows[] = {
      {"its screen is gone", true, WhenHidden::shows, false},
      {"its screen is hidden, and it speaks of the screen", false, WhenHidden::drops, false},
      {"its screen is hidden, and it does not", false, WhenHidden::shows, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::TestDevice device(DeviceProfile::phone());
    std::vector<std::string> log;
    auto root = std::make_shared<Logged>("root", log);
    device.show(root);
    // This alert is built without actions, so OK is added by hand; otherwise there would be
    // nothing to answer it with. The waiting alert needs none, as the test does not answer it.
    const auto standing = alert("Store", "Write failed");
    standing->addAction(
        platform::AlertAction::create("OK", platform::AlertActionStyle::defaultStyle));
    ASSERT_TRUE(presentOnTop(*root, standing));
    const auto waiting = alert("Log", "Loading");
    {
      // A screen of the root that is not on screen (another tab's, say).
      auto screen = std::make_shared<Logged>("screen", log);
      // The root now holds the screen too, which keeps it alive after the local pointer goes at
      // the end of this block, unless the row removes it.
      root->addChild(screen);
      // True is expected in all three rows: the alert is accepted now, and whether it is shown is
      // settled when its turn comes.
      EXPECT_TRUE(presentOnTop(*screen, waiting, row.whenHidden));
      // Once the root lets go, the local pointer is the last owner the test knows of, so the
      // screen is freed at the closing brace, before the standing alert is answered. This works
      // only if the queue does not keep the screen alive.
      if (row.screenGone) screen->removeFromParent();
    }
    ASSERT_TRUE(standing->answer("OK"));
    device.env.advance(1);
    // Compares two truth values, so one line covers both outcomes: in the dropped rows the topmost
    // controller must be something other than the waiting alert.
    EXPECT_EQ(topMostPresented(root) == waiting, row.shown);
  }
}

// Covers three cases with the log cleared in between: a root shown in a navigation controller, a
// modal presented and dismissed, and a screen pushed and popped. The lists are compared whole, so
// an extra, missing or swapped call fails the test.
TEST(LifeCycleTest, PresentedAndContainedControllersRunTheirCallsInOrder) {
  testing::TestDevice device(DeviceProfile::phone());
  std::vector<std::string> log;
  auto root = std::make_shared<Logged>("root", log);
  auto nav = std::make_shared<BaseNavigationController>(root);
  device.show(nav);
  // The containment calls come first, since the root joins the navigation controller before its
  // view is loaded.
  EXPECT_EQ(log, (std::vector<std::string>{"root.willMove", "root.didMove", "root.didLoad",
                                           "root.localize", "root.willAppear", "root.didAppear"}));
  log.clear();
  auto modal = std::make_shared<Logged>("modal", log);
  // A full-screen modal covers its presenter, which is why the root gets disappear and appear
  // calls of its own.
  modal->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
  root->present(modal, true);
  // The presentation is animated, so its duration has to pass before the modal is dismissed. The
  // dismissal is not animated and needs no wait.
  device.env.advance(platform::ViewController::presentationDuration);
  modal->dismiss(false);
  // The calls of the two controllers interleave. The modal finishes first both ways:
  // modal.didAppear comes before root.didDisappear, and modal.didDisappear before root.didAppear.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "modal.didLoad", "modal.localize", "root.willDisappear", "modal.willAppear",
                     "modal.didAppear", "root.didDisappear", "root.willAppear",
                     "modal.willDisappear", "modal.didDisappear", "root.didAppear"}));
  log.clear();
  auto pushed = std::make_shared<Logged>("pushed", log);
  nav->pushViewController(pushed, false);
  nav->popViewController(false);
  // Unlike with the modal, the leaving screen finishes both of its disappear calls before the
  // arriving one starts to appear. The pushed view is loaded in between, and didMove and didLeave
  // close the push and the pop.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "pushed.willMove", "root.willDisappear", "root.didDisappear", "pushed.didLoad",
                     "pushed.localize", "pushed.willAppear", "pushed.didAppear", "pushed.didMove",
                     "pushed.willLeave", "pushed.willDisappear", "pushed.didDisappear",
                     "root.willAppear", "root.didAppear", "pushed.didLeave"}));
}

// Asks the same question at two levels, the CommonConstants rule and a controller, which must
// agree for each profile. The light style is expected whether or not the bar is hidden.
TEST(StatusBarTest, HiddenOnlyOnAPhoneWithoutASensorHousing) {
  struct Row {
    DeviceProfile profile;
    bool hidden;
  };
  const Row rows[] = {
      {DeviceProfile::phone(), false},        // a cut-out: the status bar stays
      {DeviceProfile::phoneClassic(), true},  // no cut-out: hidden
      {DeviceProfile::tablet(), false},       // tablets keep it
  };
  for (const auto& row : rows) {
    testing::TestDevice device(row.profile);
    EXPECT_EQ(CommonConstants::hidesStatusBar(device.environment()), row.hidden)
        << row.profile.name;
    std::vector<std::string> log;
    // The controller is neither shown nor put in a container: it answers from the environment
    // passed in here.
    Logged screen("s", log, device.environment());
    EXPECT_EQ(screen.prefersStatusBarHidden(), row.hidden) << row.profile.name;
    EXPECT_EQ(screen.preferredStatusBarStyle(), platform::StatusBarStyle::lightContent);
  }
}

using Sheet = testing::InEnvironment<ActionViewController>;

// A tablet and a sheet made from its environment. Members are initialised in the order they are
// declared, so device has to stay above sheet, which reads it.
class SheetSizeTest : public ::testing::Test {
 protected:
  testing::TestDevice device{DeviceProfile::tablet()};
  std::shared_ptr<ActionViewController> sheet = std::make_shared<Sheet>(device.environment());
};

TEST_F(SheetSizeTest, TabletSheetsFollowTheResolvedOrientation) {
  // A size unlike either tablet size, so the checks can tell which of them is returned.
  sheet->setPreferredContentSize(Size{100, 100});
  device.turn(DeviceOrientation::landscapeLeft);
  EXPECT_EQ(sheet->preferredContentSize(), (Size{540, 480}));
  device.turn(DeviceOrientation::portrait);
  EXPECT_EQ(sheet->preferredContentSize(), (Size{540, 620}));
  // Face up on a screen wider than high counts as landscape.
  device.screenEnvironment.screen->setInterfaceOrientation(
      platform::InterfaceOrientation::landscapeLeft);
  // Face up names neither portrait nor landscape, so the screen has to be made wide before this
  // turn. Coming from portrait, the height goes from 620 back to 480.
  device.turn(DeviceOrientation::faceUp);
  EXPECT_EQ(sheet->preferredContentSize(), (Size{540, 480}));
  // With the flag off, the 100 by 100 set at the start comes back, so the tablet sizes replaced it
  // only on reading and did not overwrite it.
  sheet->setShoudUpdatePreferredContentSize(false);
  EXPECT_EQ(sheet->preferredContentSize(), (Size{100, 100}));
}

// The update flag is left at its default here, so it is the phone that makes the sheet return the
// size as set.
TEST(SheetOnPhoneTest, APhoneSheetKeepsWhatWasSet) {
  testing::TestDevice device(DeviceProfile::phone());
  auto sheet = std::make_shared<Sheet>(device.environment());
  sheet->setPreferredContentSize(Size{320, 200});
  EXPECT_EQ(sheet->preferredContentSize(), (Size{320, 200}));
  EXPECT_EQ(sheet->animationDuration(), 0.3);
}

TEST(TopBorderTest, OnlyTheTopEdgeAndCornersShowAndTheBorderFollowsLayout) {
  testing::TestDevice device(DeviceProfile::phone());
  auto sheet = std::make_shared<Sheet>(device.environment());
  device.show(sheet);
  auto panel = std::make_shared<platform::View>(Rect::make(0, 400, 300, 200));
  sheet->view()->addSubview(panel);
  sheet->addTopBorder(panel, 11);
  const auto& border = sheet->topBorderLayer();
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(sheet->viewWithTopBorder(), panel);
  // The layer sticks out of the 300 by 200 panel on three sides: by 1 on the left and right (from
  // -1 to 301) and by 2 at the bottom. Only the top line falls inside.
  EXPECT_EQ(border->frame(), Rect::make(-1, 0, 302, 202));
  EXPECT_EQ(border->maskedCorners(),
            platform::CornerMask::topLeft | platform::CornerMask::topRight);
  EXPECT_EQ(border->cornerRadius(), 11);
  EXPECT_EQ(border->borderColor(), platform::Color::white().withAlpha(0.1));
  // Without clipping, the sides and the bottom of the oversized border would be seen.
  EXPECT_TRUE(panel->clipsToBounds());
  panel->setFrame(Rect::make(0, 300, 390, 250));
  // Called by hand to refit the border to the new panel: 390 + 2 = 392 and 250 + 2 = 252. The
  // panel's new origin plays no part, as the border lies in the panel's own coordinates.
  sheet->viewDidLayoutSubviews();
  EXPECT_EQ(border->frame(), Rect::make(-1, 0, 392, 252));
}

// A sheet that lays its bordered panel along the bottom of its view, as the GPS status sheet does.
class PanelSheet : public Sheet {
 public:
  using Sheet::Sheet;
  // Public so that the test can add it to the view and read its size. Its frame comes from
  // layoutSheet.
  std::shared_ptr<platform::View> panel = std::make_shared<platform::View>();

 protected:
  // Has to place the panel before the border is fitted to it in the same pass. With bounds of 390
  // by 844 the panel gets the frame 0, 644, 390, 200.
  void layoutSheet() override {
    const Rect b = view()->bounds();
    panel->setFrame(Rect::make(0, b.height() - 200, b.width(), 200));
  }
};

// However the window's width changes (a turn either way, or back), the border frames the panel as
// the sheet has just laid it out, in the same layout pass: never the width it had before.
TEST(TopBorderTest, TheBorderFollowsThePanelTheSheetLaysOutInTheSamePass) {
  testing::TestDevice device(DeviceProfile::phone());
  auto sheet = std::make_shared<PanelSheet>(device.environment());
  sheet->view()->addSubview(sheet->panel);
  // The border is added before the sheet is shown, so the frames checked below have to come from
  // later layout passes.
  sheet->addTopBorder(sheet->panel, 11);
  device.show(sheet);
  // Neighbouring sizes differ in width, so a border one pass behind would be caught: going from
  // 390 to 667, a stale one would be 392 wide instead of 669.
  for (const Size window : {Size{844, 390}, Size{390, 844}, Size{667, 375}, Size{390, 844}}) {
    device.window->setFrame(Rect{{0, 0}, window});
    device.window->layoutIfNeeded();
    EXPECT_EQ(sheet->panel->bounds().width(), window.width);
    EXPECT_EQ(sheet->topBorderLayer()->frame(), Rect::make(-1, 0, window.width + 2, 202))
        << window.width << " x " << window.height;
  }
}

// A type whose name is registered with a controller of another type.
struct WronglyBuilt : Sheet {
  // Names a scene that the test does register, but with a plain BaseController. The lookup
  // therefore succeeds and the type check is what fails.
  static constexpr std::string_view typeName = "ActionViewController";
};

TEST(StoryboardByTypeNameTest, FindsTheSceneNamedAfterTheType) {
  testing::TestDevice device(DeviceProfile::phone());
  // Static, so the factory below can use it without a capture and it outlives the registry entry.
  static std::vector<std::string> log;
  platform::StoryboardRegistry::main().add("KitTest", "Logged", [] {
    // The scene pairs the controller with a function that gives it its view. The 10 by 10 frame is
    // the mark by which the test recognises that view.
    return platform::Scene{std::make_shared<Logged>("scene", log), [](platform::ViewController& c) {
                             c.setView(std::make_shared<platform::View>(Rect::make(0, 0, 10, 10)));
                           }};
  });
  platform::StoryboardRegistry::main().add("KitTest", "ActionViewController", [] {
    return std::make_shared<testing::InEnvironment<BaseController>>();
  });
  platform::Storyboard storyboard("KitTest");
  auto screen = instantiateByTypeName<Logged>(storyboard);
  EXPECT_EQ(screen->view()->frame(), Rect::make(0, 0, 10, 10));  // the scene's view
  // No move or appear entries are expected, as the screen is neither contained nor shown.
  EXPECT_EQ(log, (std::vector<std::string>{"scene.didLoad", "scene.localize"}));
  // The statement runs in a child process, so its abort does not end the test, and the text is
  // matched against what the child writes to its error output.
  EXPECT_DEATH(instantiateByTypeName<WronglyBuilt>(storyboard), "Wrong type");
  platform::StoryboardRegistry::main().remove("KitTest");
}

// A nib-backed view with a device-specific nib.
class Gauge : public XibView {
 public:
  Gauge(const Rect& frame, platform::UserInterfaceIdiom idiom) : XibView(frame), idiom_(idiom) {}
  std::string_view typeName() const override { return "Gauge"; }
  // The nib's name joins the type name and the idiom: pad gives Gauge_Pad, phone gives
  // Gauge_Phone. This override reads idiom_, and a base constructor could not reach it, so loading
  // has to wait until the gauge is constructed. The test therefore creates gauges through
  // XibView::make.
  std::shared_ptr<platform::View> loadViewFromNib() override {
    return loadNib(deviceNibName(typeName(), idiom_));
  }
  // Set by the nib's builder through the owner, not by this class.
  std::shared_ptr<platform::View> dial;  // outlet

 private:
  platform::UserInterfaceIdiom idiom_;
};

TEST(XibViewTest, TheNibsFirstViewFillsTheOwner) {
  const auto tablet = platform::UserInterfaceIdiom::pad;
  // The builder is handed the owner so that it can connect outlets, here dial. The view it returns
  // is the one expected as the content view.
  platform::NibRegistry::main().add("Gauge_Pad", [](const platform::NibOwner& owner) {
    auto content = std::make_shared<platform::View>();
    owner.as<Gauge>().dial = content;
    return std::vector<std::shared_ptr<platform::View>>{content};
  });
  auto gauge = XibView::make<Gauge>(Rect::make(0, 0, 200, 120), tablet);
  ASSERT_NE(gauge->contentView(), nullptr);
  EXPECT_EQ(gauge->contentView(), gauge->dial);
  EXPECT_EQ(gauge->contentView()->frame(), Rect::make(0, 0, 200, 120));
  EXPECT_EQ(gauge->contentView()->superview(), gauge);
  // Both flexible sizes let the content follow the owner when that is resized later.
  EXPECT_EQ(gauge->contentView()->autoresizingMask(),
            platform::AutoresizingMask::flexibleWidth | platform::AutoresizingMask::flexibleHeight);
  // A nib with nothing at the top leaves the content view empty.
  platform::NibRegistry::main().add("Gauge_Pad", [](const platform::NibOwner&) {
    return std::vector<std::shared_ptr<platform::View>>{};
  });
  // The second builder added under Gauge_Pad has replaced the first, so this gauge gets an empty
  // list. That is no error: the gauge is still made, with a null content view.
  EXPECT_EQ(XibView::make<Gauge>(Rect{}, tablet)->contentView(), nullptr);
  platform::NibRegistry::main().remove("Gauge_Pad");
  // A nib that is not registered, unlike an empty one, ends the process, and the message has to
  // contain the nib's name.
  EXPECT_DEATH(XibView::make<Gauge>(Rect{}, tablet), "Gauge_Pad");
  // A phone loads the other nib.
  EXPECT_DEATH(XibView::make<Gauge>(Rect{}, platform::UserInterfaceIdiom::phone), "Gauge_Phone");
}

}  // namespace
}  // namespace korvane
