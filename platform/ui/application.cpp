/*
 * Drives the application life cycle, forwards outside requests to the delegate, and keeps the key
 * window in step with orientation and style. Each life-cycle call checks the current state, stores
 * the new one, calls the delegate and then posts the notification, so both observe the new state.
 * Device rotation enters through a handler set in the constructor, is filtered by the allowed
 * orientations and ends in rotateInterface(). Rotation and style changes reach the key window as a
 * fresh traitCollection(). A delegate must be set before launch() for it to receive the launch
 * calls.
 */
#include "platform/ui/application.hpp"

#include <cmath>
#include <numbers>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

std::map<std::string, ApplicationDelegateRegistry::Factory>& delegateFactories() {
  // Built on first use, so add() can run from a static initializer in another source file whatever
  // the initialization order.
  static std::map<std::string, ApplicationDelegateRegistry::Factory> factories;
  return factories;
}

// The installed application: one per process at a time, set by create(), cleared by the
// destructor (see invariant 3).
Application*& installed() {
  static Application* current = nullptr;
  return current;
}

}  // namespace

bool ApplicationDelegateRegistry::add(const std::string& name, Factory factory) {
  delegateFactories()[name] = std::move(factory);
  return true;
}

bool ApplicationDelegateRegistry::contains(const std::string& name) {
  return delegateFactories().count(name) != 0;
}

std::shared_ptr<ApplicationDelegate> ApplicationDelegateRegistry::make(const std::string& name) {
  const auto it = delegateFactories().find(name);
  if (it == delegateFactories().end()) fatalError("No application delegate class named " + name);
  return it->second();
}

// Members initialize in declaration order, so the screen and device read profile_ after the
// parameter has been moved into it. The center is held by reference and must outlive the
// application.
Application::Application(DeviceProfile profile, NotificationCenter& center)
    : profile_(std::move(profile)),
      center_(center),
      screen_(std::make_shared<Screen>(profile_)),
      device_(profile_.model, profile_.initialOrientation, center) {
  interfaceOrientation_ = screen_->interfaceOrientation();
  device_.setRotationHandler([this](DeviceOrientation) { attemptRotationToDeviceOrientation(); });
}

std::shared_ptr<Application> Application::create(DeviceProfile profile,
                                                 NotificationCenter& center) {
  assertMainThread();
  if (installed() != nullptr) fatalError("An application is already installed");
  // The constructor is private, which rules out std::make_shared here.
  auto app = std::shared_ptr<Application>(new Application(std::move(profile), center));
  // Only a raw pointer is kept, so the caller's shared_ptr decides how long the application lives,
  // and the destructor must clear this slot.
  installed() = app.get();
  return app;
}

std::shared_ptr<Application> Application::create(DeviceProfile profile) {
  return create(std::move(profile), NotificationCenter::defaultCenter());
}

Application::~Application() {
  if (installed() == this) installed() = nullptr;
}

Application& Application::shared() {
  if (installed() == nullptr) fatalError("No application is installed");
  return *installed();
}

bool Application::isInstalled() {
  return installed() != nullptr;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
  delegate_ = std::move(delegate);
}

bool Application::launch(const std::string& delegateName, const LaunchOptions& options) {
  setDelegate(ApplicationDelegateRegistry::make(delegateName));
  return launch(options);
}

bool Application::launch(const LaunchOptions& options) {
  assertMainThread();
  // Only the first launch proceeds; a repeated one returns false without calling the delegate's
  // launch methods.
  if (state_ != ApplicationState::notRunning) return false;
  state_ = ApplicationState::inactive;
  bool handled = true;
  if (delegate_) {
    handled = delegate_->willFinishLaunching(*this, options);
    // The call stands left of && so that it runs even after willFinishLaunching() answered false.
    // Answers of false and then true give false.
    handled = delegate_->didFinishLaunching(*this, options) && handled;
  }
  // A launch answered false has consumed its shortcut item (invariant 4).
  if (handled && options.shortcutItem && delegate_) {
    delegate_->performActionForShortcutItem(*this, *options.shortcutItem, [](bool) {});
  }
  // Activation follows whatever the delegate answered, and after any shortcut item, which is
  // therefore delivered while still inactive.
  becomeActive();
  return handled;
}

void Application::becomeActive() {
  state_ = ApplicationState::active;
  if (delegate_) delegate_->didBecomeActive(*this);
  center_.post(ApplicationNotifications::didBecomeActive);
}

void Application::resignActive() {
  assertMainThread();
  if (state_ != ApplicationState::active) return;
  state_ = ApplicationState::inactive;
  if (delegate_) delegate_->willResignActive(*this);
  center_.post(ApplicationNotifications::willResignActive);
}

void Application::enterBackground() {
  assertMainThread();
  // Going through resignActive() gives observers will-resign-active before did-enter-background.
  // The check that follows reads the state again, so it also stops a call made before launch, when
  // already in the background or after termination.
  if (state_ == ApplicationState::active) resignActive();
  if (state_ != ApplicationState::inactive) return;
  state_ = ApplicationState::background;
  if (delegate_) delegate_->didEnterBackground(*this);
  center_.post(ApplicationNotifications::didEnterBackground);
}

void Application::enterForeground() {
  assertMainThread();
  if (state_ != ApplicationState::background) return;
  // The delegate and observers see inactive during will-enter-foreground; becomeActive() makes the
  // second step.
  state_ = ApplicationState::inactive;
  if (delegate_) delegate_->willEnterForeground(*this);
  center_.post(ApplicationNotifications::willEnterForeground);
  becomeActive();
}

void Application::terminate() {
  assertMainThread();
  if (state_ == ApplicationState::terminated || state_ == ApplicationState::notRunning) return;
  // Set before the delegate is called, so a terminate() from inside willTerminate() returns at the
  // guard above.
  state_ = ApplicationState::terminated;
  if (delegate_) delegate_->willTerminate(*this);
  center_.post(ApplicationNotifications::willTerminate);
}

bool Application::deliverOpenURL(const std::string& url, const OpenURLOptions& options) {
  assertMainThread();
  return delegate_ && delegate_->openURL(*this, url, options);
}

bool Application::deliverUserActivity(const std::string& activityType) {
  assertMainThread();
  return delegate_ && delegate_->continueUserActivity(*this, activityType);
}

std::optional<bool> Application::deliverShortcutItem(const ShortcutItem& item) {
  assertMainThread();
  std::optional<bool> result;
  if (delegate_)
    delegate_->performActionForShortcutItem(*this, item, [&result](bool h) { result = h; });
  return result;
}

std::optional<BackgroundFetchResult> Application::deliverRemoteNotification(
    const RemoteNotificationInfo& info) {
  assertMainThread();
  std::optional<BackgroundFetchResult> result;
  if (delegate_) {
    delegate_->didReceiveRemoteNotification(*this, info,
                                            [&result](BackgroundFetchResult r) { result = r; });
  }
  return result;
}

void Application::open(const std::string& url, std::function<void(bool)> completion) {
  assertMainThread();
  // Recorded before the completion, which runs inside this call and already finds the URL in
  // openedURLs().
  openedURLs_.push_back(url);
  if (completion) completion(true);
}

BackgroundTaskIdentifier Application::beginBackgroundTask(std::string name, std::function<void()>) {
  // Identifiers count up from 1, so a new one does not collide with invalidBackgroundTask, which
  // is 0. The expiration handler is not kept.
  const BackgroundTaskIdentifier id = nextTask_++;
  tasks_[id] = std::move(name);
  return id;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
  // Erasing an unknown or already ended identifier does nothing.
  tasks_.erase(identifier);
}

std::vector<std::string> Application::activeBackgroundTasks() const {
  std::vector<std::string> names;
  // The map is ordered by identifier, so names come out in the order the tasks began.
  for (const auto& [id, name] : tasks_) names.push_back(name);
  return names;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  // Making the same window key again skips the setKey(false). A null window just leaves the
  // application without a key window.
  if (auto old = keyWindow_.lock(); old && old != window) old->setKey(false);
  keyWindow_ = window;
  if (window) {
    window->setKey(true);
    // A window that was not key has missed trait changes, since rotation and style switches push
    // them to the key window only.
    window->setWindowTraits(traitCollection());
  }
}

InterfaceOrientationMask Application::supportedInterfaceOrientations(Window* window) {
  if (delegate_) {
    // The delegate's mask replaces the profile's; the two are not combined.
    if (auto mask = delegate_->supportedInterfaceOrientations(*this, window)) return *mask;
  }
  return profile_.supportedOrientations;
}

void Application::attemptRotationToDeviceOrientation() {
  assertMainThread();
  const InterfaceOrientation target = interfaceOrientation(device_.orientation());
  if (target == InterfaceOrientation::unknown || target == interfaceOrientation_) return;
  auto window = keyWindow();
  InterfaceOrientationMask allowed = supportedInterfaceOrientations(window.get());
  if (window && window->rootViewController()) {
    const auto& root = window->rootViewController();
    if (!root->shouldAutorotate()) return;
    // The root controller can only narrow the mask. If portrait and landscape are allowed but the
    // root supports portrait alone, a landscape target is refused below. Without a key window or
    // root, the delegate's or profile's mask decides alone.
    allowed = InterfaceOrientationMask{allowed.rawValue &
                                       root->supportedInterfaceOrientations().rawValue};
  }
  if (!allowed.contains(target)) return;
  rotateInterface(target);
}

void Application::rotateInterface(InterfaceOrientation orientation) {
  assertMainThread();
  if (orientation == InterfaceOrientation::unknown || orientation == interfaceOrientation_) return;
  // Adding 4 keeps the dividend positive, because % in C++ keeps its sign. Going from 3 quarter
  // turns to 0 gives (0 - 3 + 4) % 4 = 1, hence an angle of -pi/2 below. No orientation mask is
  // consulted here; that is up to the caller.
  const int turns = (quarterTurns(orientation) - quarterTurns(interfaceOrientation_) + 4) % 4;
  // The orientation and the screen must change before the window is told: traitCollection() reads
  // the first, and the transition size comes from the second.
  interfaceOrientation_ = orientation;
  screen_->setInterfaceOrientation(orientation);
  if (auto window = keyWindow()) {
    const double angle = -turns * std::numbers::pi / 2;
    window->setWindowTraits(traitCollection());
    window->transitionToSize(screen_->bounds().size, AffineTransform::rotation(angle), 0.3);
  }
}

TraitCollection Application::traitCollection() const {
  TraitCollection traits;
  traits.userInterfaceStyle = style_;
  traits.userInterfaceIdiom = profile_.model.idiom;
  traits.displayScale = screen_->scale();
  const bool pad = profile_.model.isPad();
  const bool landscape = isLandscape(interfaceOrientation_);
  // A pad is regular both ways in either orientation. Other devices are compact in width, and
  // regular in height only in portrait.
  traits.horizontalSizeClass =
      pad ? UserInterfaceSizeClass::regular : UserInterfaceSizeClass::compact;
  traits.verticalSizeClass =
      pad || !landscape ? UserInterfaceSizeClass::regular : UserInterfaceSizeClass::compact;
  return traits;
}

void Application::setUserInterfaceStyle(UserInterfaceStyle style) {
  assertMainThread();
  // Resolving unspecified first means style_ holds a concrete style, and asking for unspecified
  // while light returns early.
  if (style == UserInterfaceStyle::unspecified) style = UserInterfaceStyle::light;
  if (style == style_) return;
  style_ = style;
  if (auto window = keyWindow()) window->setWindowTraits(traitCollection());
}

}  // namespace platform
