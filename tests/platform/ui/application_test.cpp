/*
 * Runs the application object through its life cycle, outside requests, device profiles, rotation
 * and sheet framing, without a real device. Application calls the delegate and posts to the
 * NotificationCenter it was created with; RecordingDelegate and the two view controllers write
 * down what reaches them for the tests to compare. One Application can exist at a time, so loops
 * that need one create it inside the body and drop it before the next pass. A turn travels from
 * Device or rotateInterface to the interface orientation, the screen, the window and its root
 * view, and on to presented sheets.
 */
#include "platform/ui/application.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/settings_url.hpp"
#include "platform/ui/sheet_frame.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

// Logs each life-cycle call, URL and shortcut in the order they arrive, and answers from the two
// fields a test can set, launchAnswer and mask. Remote notifications and orientation queries are
// answered but not logged.
class RecordingDelegate : public ApplicationDelegate {
 public:
  std::vector<std::string> calls;
  bool launchAnswer = true;
  std::optional<InterfaceOrientationMask> mask;

  bool didFinishLaunching(Application&, const LaunchOptions& options) override {
    calls.push_back(options.shortcutItem ? "didFinishLaunching(" + options.shortcutItem->type + ")"
                                         : "didFinishLaunching");
    return launchAnswer;
  }
  void didBecomeActive(Application&) override { calls.push_back("didBecomeActive"); }
  void willResignActive(Application&) override { calls.push_back("willResignActive"); }
  void didEnterBackground(Application&) override { calls.push_back("didEnterBackground"); }
  void willEnterForeground(Application&) override { calls.push_back("willEnterForeground"); }
  void willTerminate(Application&) override { calls.push_back("willTerminate"); }
  bool openURL(Application&, const std::string& url, const OpenURLOptions&) override {
    calls.push_back("openURL " + url);
    return url.starts_with("widget://");
  }
  void performActionForShortcutItem(Application&, const ShortcutItem& item,
                                    std::function<void(bool)> completion) override {
    calls.push_back("perform " + item.type);
    // Completed on the spot, so deliverShortcutItem has its answer by the time it returns.
    completion(true);
  }
  void didReceiveRemoteNotification(Application&, const RemoteNotificationInfo& info,
                                    std::function<void(BackgroundFetchResult)> done) override {
    // Only the key "ck" matters, not its value: {"ck": "{}"} gives newData, a payload without it
    // noData.
    done(info.count("ck") ? BackgroundFetchResult::newData : BackgroundFetchResult::noData);
  }
  std::optional<InterfaceOrientationMask> supportedInterfaceOrientations(Application&,
                                                                         Window*) override {
    // Empty until a test sets it, so by default the delegate names no mask of its own.
    return mask;
  }
};

// Remembers the size and rotation of the last transition it was told about.
class RotationWatcher : public ViewController {
 public:
  std::optional<Size> size;
  AffineTransform rotation;
  bool alongsideRan = false;
  void viewWillTransition(Size newSize, TransitionCoordinator& coordinator) override {
    size = newSize;
    rotation = coordinator.targetTransform();
    // alongsideRan is set by the closure rather than here, so it stays false if the coordinator
    // never runs what it was given.
    coordinator.animateAlongsideTransition([this] { alongsideRan = true; });
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  testing::TaskEnvironment env;
  NotificationCenter center;
};

TEST_F(ApplicationTest, LifeCycleCallsAndNotificationsInOrder) {
  // Static, so the name is registered once per process; when the test is repeated, the first
  // answer is kept and add isn't called again.
  static bool registered = ApplicationDelegateRegistry::add(
      "RecordingDelegate", [] { return std::make_shared<RecordingDelegate>(); });
  ASSERT_TRUE(registered);
  auto app = Application::create(DeviceProfile::phone(), center);
  std::vector<std::string> posted;
  std::vector<ObserverToken> tokens;
  for (const char* name :
       {ApplicationNotifications::didBecomeActive, ApplicationNotifications::willResignActive,
        ApplicationNotifications::didEnterBackground, ApplicationNotifications::willEnterForeground,
        ApplicationNotifications::willTerminate}) {
    // name is copied into the lambda because the loop variable changes; posted is shared, so one
    // list holds the order across all five names.
    tokens.push_back(
        center.addObserver(name, [&posted, name](const Notification&) { posted.push_back(name); }));
  }
  ASSERT_TRUE(app->launch("RecordingDelegate"));
  // The cast holds because the registry builds a RecordingDelegate for this name. The pointer is
  // borrowed and is good only while the app keeps its delegate.
  auto* delegate = static_cast<RecordingDelegate*>(app->delegate().get());
  // A cold launch: no will-enter-foreground.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didFinishLaunching", "didBecomeActive"}));
  // Each of the next two steps makes two calls: willResignActive then didEnterBackground, and
  // willEnterForeground then didBecomeActive. Terminating from the active state adds only
  // willTerminate, without resigning first.
  app->enterBackground();
  app->enterForeground();
  app->terminate();
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "willResignActive",
                                      "didEnterBackground", "willEnterForeground",
                                      "didBecomeActive", "willTerminate"}));
  EXPECT_EQ(posted, (std::vector<std::string>{ApplicationNotifications::didBecomeActive,
                                              ApplicationNotifications::willResignActive,
                                              ApplicationNotifications::didEnterBackground,
                                              ApplicationNotifications::willEnterForeground,
                                              ApplicationNotifications::didBecomeActive,
                                              ApplicationNotifications::willTerminate}));
  EXPECT_EQ(app->state(), ApplicationState::terminated);
}

TEST_F(ApplicationTest, ShortcutAtLaunchIsDeliveredOnlyWhenLaunchSaysYes) {
  for (bool answer : {true, false}) {
    auto app = Application::create(DeviceProfile::phone(), center);
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->launchAnswer = answer;
    app->setDelegate(delegate);
    LaunchOptions options;
    options.shortcutItem = ShortcutItem{"com.Korvane.QuickShortcut.StartRecording", "Start"};
    // launch hands back the delegate's own answer, and a no also holds back the shortcut call that
    // would follow.
    EXPECT_EQ(app->launch(options), answer);
    const bool performed =
        std::find(delegate->calls.begin(), delegate->calls.end(),
                  "perform com.Korvane.QuickShortcut.StartRecording") != delegate->calls.end();
    EXPECT_EQ(performed, answer) << "launch answered " << answer;
  }
}

TEST_F(ApplicationTest, OutsideRequestsAndRecordedCalls) {
  auto app = Application::create(DeviceProfile::phone(), center);
  auto delegate = std::make_shared<RecordingDelegate>();
  app->setDelegate(delegate);
  app->launch();
  EXPECT_TRUE(app->deliverOpenURL("widget://start"));
  EXPECT_FALSE(app->deliverOpenURL("other://x"));
  EXPECT_EQ(app->deliverShortcutItem(ShortcutItem{"t", ""}), true);
  EXPECT_EQ(app->deliverRemoteNotification({{"ck", "{}"}}), BackgroundFetchResult::newData);
  EXPECT_FALSE(app->deliverUserActivity("unknown"));  // the default delegate answer

  bool opened = false;
  app->open(openSettingsURLString, [&](bool ok) { opened = ok; });
  EXPECT_TRUE(opened);
  EXPECT_EQ(app->openedURLs(), (std::vector<std::string>{"app-settings:"}));
  app->setIdleTimerDisabled(true);
  EXPECT_TRUE(app->isIdleTimerDisabled());
  const auto task = app->beginBackgroundTask("NSPersistentStore migration");
  EXPECT_NE(task, invalidBackgroundTask);
  EXPECT_EQ(app->activeBackgroundTasks(),
            (std::vector<std::string>{"NSPersistentStore migration"}));
  app->endBackgroundTask(task);
  EXPECT_TRUE(app->activeBackgroundTasks().empty());
}

TEST_F(ApplicationTest, OneApplicationAtATime) {
  {
    auto app = Application::create(DeviceProfile::tablet(), center);
    EXPECT_EQ(&Application::shared(), app.get());
    // The death check runs in a child process, so the tablet app in this process stays installed
    // until the scope closes.
    EXPECT_DEATH(Application::create(DeviceProfile::phone(), center), "already installed");
  }
  EXPECT_FALSE(Application::isInstalled());
  EXPECT_DEATH(Application::shared(), "No application");
  EXPECT_DEATH(ApplicationDelegateRegistry::make("NoSuchDelegate"), "NoSuchDelegate");
}

TEST_F(ApplicationTest, DeviceProfilesAndTheModelCatalogue) {
  struct Case {
    DeviceProfile profile;
    Size points;
    double scale;
    Size pixels;
    bool phone, pad, housing;
  };
  // Points times scale must give the native pixels: 390 x 844 at 3 is 1170 x 2532, and 820 x 1180
  // at 2 is 1640 x 2360.
  const Case cases[] = {
      {DeviceProfile::phone(), {390, 844}, 3, {1170, 2532}, true, false, true},
      {DeviceProfile::phoneClassic(), {375, 667}, 2, {750, 1334}, true, false, false},
      {DeviceProfile::tablet(), {820, 1180}, 2, {1640, 2360}, false, true, false},
  };
  for (const auto& c : cases) {
    auto app = Application::create(c.profile, center);
    EXPECT_EQ(app->screen().bounds().size, c.points) << c.profile.name;
    EXPECT_EQ(app->screen().scale(), c.scale) << c.profile.name;
    EXPECT_EQ(app->screen().nativeBounds().size, c.pixels) << c.profile.name;
    EXPECT_EQ(app->device().isPhone(), c.phone) << c.profile.name;
    EXPECT_EQ(app->device().isPad(), c.pad) << c.profile.name;
    EXPECT_EQ(app->device().hasSensorHousing(), c.housing) << c.profile.name;
    EXPECT_EQ(DeviceProfile::named(c.profile.name)->name, c.profile.name);
  }
  EXPECT_FALSE(DeviceProfile::named("watch").has_value());
}

TEST_F(ApplicationTest, OrientationNotificationsAndForcedRotation) {
  auto app = Application::create(DeviceProfile::phone(), center);
  auto delegate = std::make_shared<RecordingDelegate>();
  app->setDelegate(delegate);
  app->launch();
  auto window = Window::create(app->screen().bounds());
  auto root = std::make_shared<RotationWatcher>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();

  int changes = 0;
  auto token = center.addObserver(Device::orientationDidChangeNotification,
                                  [&](const Notification&) { ++changes; });
  Device& device = app->device();
  // The orientation does change here, silently. That is why the later turn to portrait counts as a
  // change and brings the count to 1.
  device.setOrientation(DeviceOrientation::landscapeLeft);
  EXPECT_EQ(changes, 0);  // not generating notifications yet
  device.beginGeneratingDeviceOrientationNotifications();
  device.setOrientation(DeviceOrientation::portrait);
  device.setOrientation(DeviceOrientation::portrait);  // no change, no post
  EXPECT_EQ(changes, 1);

  // Turning the device turns the interface where the masks allow it.
  device.setOrientation(DeviceOrientation::landscapeRight);
  // Device and interface names are mirrored: a device turned landscapeRight shows the interface
  // landscapeLeft.
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::landscapeLeft);
  device.setOrientation(DeviceOrientation::faceUp);  // no interface orientation of its own
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::landscapeLeft);
  device.setOrientation(DeviceOrientation::portrait);
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::portrait);
  // One post after notifications began, then three more for landscapeRight, faceUp and portrait.
  // faceUp posts although the interface doesn't turn.
  EXPECT_EQ(changes, 4);

  // Forcing turns the interface when the mask allows it.
  delegate->mask = InterfaceOrientationMask::allButUpsideDown();
  device.forceOrientation(DeviceOrientation::landscapeLeft);
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::landscapeRight);
  EXPECT_EQ(app->screen().bounds().size, (Size{844, 390}));
  EXPECT_EQ(window->bounds().size, (Size{844, 390}));
  EXPECT_EQ(root->view()->bounds().size, (Size{844, 390}));
  EXPECT_EQ(root->size, (Size{844, 390}));
  EXPECT_TRUE(root->alongsideRan);
  // The device turned a quarter left (home on the right): the content turns a quarter right.
  EXPECT_NEAR(root->rotation.b, 1, 1e-12);

  // A mask that forbids the orientation keeps the interface where it is.
  delegate->mask = InterfaceOrientationMask::portrait();
  // Upside down isn't in the portrait mask, so the interface stays in landscape; forcing portrait
  // next is allowed and swaps the sizes back to 390 x 844.
  device.forceOrientation(DeviceOrientation::portraitUpsideDown);
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::landscapeRight);
  device.forceOrientation(DeviceOrientation::portrait);
  EXPECT_EQ(app->statusBarOrientation(), InterfaceOrientation::portrait);
  EXPECT_EQ(window->bounds().size, (Size{390, 844}));
}

TEST_F(ApplicationTest, AppearanceChangesReachTheKeyWindow) {
  auto app = Application::create(DeviceProfile::phone(), center);
  auto window = Window::create(app->screen().bounds());
  auto view = View::create(Rect::make(0, 0, 10, 10));
  window->addSubview(view);
  window->makeKeyAndVisible();
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(app->keyWindow(), window);
  EXPECT_EQ(view->traitCollection().displayScale, 3);
  EXPECT_FALSE(view->traitCollection().isDark());
  app->setUserInterfaceStyle(UserInterfaceStyle::dark);
  EXPECT_TRUE(view->traitCollection().isDark());
  EXPECT_EQ(window->windowSafeAreaInsets(), (EdgeInsets{47, 0, 34, 0}));
}

TEST_F(ApplicationTest, FormSheetOnATabletIsCentredAndLeavesThePresenterShown) {
  auto app = Application::create(DeviceProfile::tablet(), center);
  auto window = Window::create(app->screen().bounds());
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto sheet = std::make_shared<ViewController>();
  sheet->setModalPresentationStyle(ModalPresentationStyle::formSheet);
  ASSERT_TRUE(root->present(sheet, false));
  // The numbers for 540 x 620: x = (820 - 540) / 2 = 140 and y = (1180 - 620) / 2 = 280.
  EXPECT_EQ(sheet->view()->frame(), Rect::make(140, 280, 540, 620));  // centred in 820 x 1180
  EXPECT_EQ(root->appearanceState(), ViewController::AppearanceState::appeared);
  EXPECT_EQ(sheet->appearanceState(), ViewController::AppearanceState::appeared);
  // What is behind the sheet is dimmed (and out of reach) until it goes.
  const auto& shown = window->subviews();
  // Needed before size() - 2 is used: the size is unsigned and would wrap round with fewer than
  // two views.
  ASSERT_GE(shown.size(), 2u);
  // Copied, so the view can still be asked for its superview after the dismissal has removed it
  // from the window.
  const auto dim = shown[shown.size() - 2];
  EXPECT_EQ(shown.back(), sheet->view());
  EXPECT_EQ(dim->frame(), window->bounds());
  ASSERT_TRUE(dim->backgroundColor());
  EXPECT_GT(dim->backgroundColor()->alpha, 0.2);
  // The point (20, 20) lies outside the sheet, which starts at (140, 280), so the touch could
  // reach the root view if the dimming didn't take it.
  EXPECT_EQ(window->hitTest(Point{20, 20}, nullptr), dim);
  // The new size is checked on the next presentation, not on the sheet still showing.
  sheet->setPreferredContentSize(Size{540, 480});
  root->dismiss(false);
  EXPECT_EQ(dim->superview(), nullptr);
  ASSERT_TRUE(root->present(sheet, false));
  EXPECT_EQ(sheet->view()->frame().size, (Size{540, 480}));
}

// A sheet that asks for another size turned sideways, as the app's action sheets do, and counts
// the layouts of its view.
class TurningSheet : public ViewController {
 public:
  // Must be set before the sheet is presented: calling an empty std::function throws.
  std::function<Size(bool landscape)> sizeFor;
  int layouts = 0;
  Size preferredContentSize() const override {
    // Asks for the orientation at each call, so a size requested after a turn is the one for the
    // new side. It needs an installed Application.
    return sizeFor(isLandscape(Application::shared().statusBarOrientation()));
  }
  void viewWillLayoutSubviews() override { ++layouts; }
};

// Every kind of sheet a tablet shows, turned through every side: after each turn it stands
// wholly inside the window, centred at the size it asks for then (cut to the window where it is
// larger), over a dimming that covers the window, and its content is laid out again even where
// its size stayed.
TEST_F(ApplicationTest, TabletSheetsAreFramedAgainForTheWindowAfterEveryTurn) {
  struct Case {
    const char* name;
    ModalPresentationStyle style;
    std::function<Size(bool landscape)> sizeFor;
  };
  // The expected frames follow from sheetFrame. In a landscape window of 1180 x 820, 540 x 480
  // stands at (320, 170), while 540 x 1000 is cut to 540 x 820 at (320, 0). An empty size falls
  // back to 540 x 620.
  const Case cases[] = {
      {"default form sheet", ModalPresentationStyle::formSheet, [](bool) { return Size{}; }},
      {"page sheet (the mail composer)", ModalPresentationStyle::pageSheet,
       [](bool) {
         return Size{540, 620};
       }},
      {"shorter sideways", ModalPresentationStyle::formSheet,
       [](bool landscape) {
         return landscape ? Size{540, 480} : Size{540, 620};
       }},
      {"taller than a landscape window", ModalPresentationStyle::formSheet,
       [](bool) {
         return Size{540, 1000};
       }},
  };
  // Starting from portrait, each step swaps landscape and portrait, so the window changes size at
  // every turn.
  const InterfaceOrientation turns[] = {
      InterfaceOrientation::landscapeLeft, InterfaceOrientation::portrait,
      InterfaceOrientation::landscapeRight, InterfaceOrientation::portraitUpsideDown,
      InterfaceOrientation::landscapeLeft};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = Application::create(DeviceProfile::tablet(), center);
    auto window = Window::create(app->screen().bounds());
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<TurningSheet>();
    sheet->sizeFor = c.sizeFor;
    sheet->setModalPresentationStyle(c.style);
    ASSERT_TRUE(root->present(sheet, false));
    // The second from the top of the window's subviews, just under the sheet; the copy is held
    // across the turns to show that the same view is resized.
    const auto dim = window->subviews()[window->subviews().size() - 2];
    for (const InterfaceOrientation turn : turns) {
      const int layoutsBefore = sheet->layouts;
      app->rotateInterface(turn);
      // Layout may still be queued after the turn, so it is let finish before the frames and the
      // layout count are read.
      env.runUntilIdle();
      const Rect area = window->bounds();
      const Rect frame = sheet->view()->frame();
      SCOPED_TRACE(::testing::Message() << "turned to " << static_cast<int>(turn) << ", window "
                                        << area.width() << " x " << area.height());
      EXPECT_EQ(frame, ViewController::sheetFrame(c.sizeFor(isLandscape(turn)), area));
      // These four bounds don't rest on sheetFrame, so they would catch a mistake shared by the
      // rule and the sheet.
      EXPECT_GE(frame.minX(), area.minX());
      EXPECT_GE(frame.minY(), area.minY());
      EXPECT_LE(frame.maxX(), area.maxX());
      EXPECT_LE(frame.maxY(), area.maxY());
      EXPECT_EQ(dim->frame(), area);
      EXPECT_GT(sheet->layouts, layoutsBefore);
    }
    root->dismiss(false);
  }
  // The rule itself: centred, and never larger than the window.
  const Rect portrait = Rect::make(0, 0, 820, 1180);
  EXPECT_EQ(ViewController::sheetFrame(Size{}, portrait), Rect::make(140, 280, 540, 620));
  // Both sides are too large, 900 against 820 and 2000 against 1180, so the result is the window
  // itself.
  EXPECT_EQ(ViewController::sheetFrame(Size{900, 2000}, portrait), portrait);
}

// A sheet that slides up over its superview stands open from edge to edge of the window: the
// only band it leaves is the status bar's along the window's top. Over a superview turned with
// the device (a shell that stays upright in the hand while the window turns), that superview's
// top edge runs down a side of the window, and a band kept there would show a strip of the
// screen under the sheet, its controls cut in half.
TEST_F(ApplicationTest, ASlidingSheetLeavesOnlyTheStatusBarsBandAlongTheWindowsTop) {
  constexpr double kBand = 47;
  struct Case {
    const char* name;
    Size window;
    double turn;   // quarter turns of the superview in the window
    Point offset;  // where the superview's centre stands off the window's
    bool inWindow;
    double expectedTop;  // the sheet's top in the superview
  };
  // A quarter turn makes the 390 x 844 superview cover an 844 x 390 window exactly, with its top
  // edge along one side, so no band is due. Moved down by 100, its top already stands below the
  // 47-point band, so the sheet takes the full height. Without a window the band is kept.
  const Case cases[] = {
      {"upright, over the whole window", {390, 844}, 0, {0, 0}, true, kBand},
      {"turned left with the device", {844, 390}, 1, {0, 0}, true, 0},
      {"turned right with the device", {844, 390}, -1, {0, 0}, true, 0},
      {"upright below the window's top", {390, 844}, 0, {0, 100}, true, 0},
      {"in no window yet", {390, 844}, 0, {0, 0}, false, kBand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = Window::create(Rect::make(0, 0, c.window.width, c.window.height));
    auto parent = std::make_shared<View>(Rect::make(0, 0, 390, 844));
    // Rotation turns the view about its centre, which is then placed, so for one turn the centre
    // goes to (422, 195) in the 844 x 390 window.
    parent->setTransform(AffineTransform::rotation(c.turn * std::numbers::pi / 2));
    parent->setCenter(Point{c.window.width / 2 + c.offset.x, c.window.height / 2 + c.offset.y});
    if (c.inWindow) window->addSubview(parent);
    const Rect frame = slidingSheetFrame(*parent, kBand);
    EXPECT_NEAR(frame.minY(), c.expectedTop, 1e-6);
    EXPECT_EQ(frame.minX(), 0);
    EXPECT_EQ(frame.width(), 390);
    EXPECT_NEAR(frame.maxY(), 844, 1e-6) << "its foot on the superview's foot";
    // Without a window there is nothing to convert to, and the superview moved down by 100 reaches
    // y 944, past the window's foot at 844, so the edge checks wouldn't hold.
    if (!c.inWindow || c.offset.y != 0) continue;
    // Drawn in the window: edge to edge, less the band at the window's top when upright.
    const Rect shown = parent->convert(frame, window.get());
    EXPECT_NEAR(shown.minX(), 0, 1e-6);
    EXPECT_NEAR(shown.maxX(), c.window.width, 1e-6);
    EXPECT_NEAR(shown.minY(), c.turn == 0 ? kBand : 0, 1e-6);
    EXPECT_NEAR(shown.maxY(), c.window.height, 1e-6);
  }
}

}  // namespace
}  // namespace platform
