#pragma once

// Application: the process's application object, its delegate and its life cycle.
//
// States and the calls that move between them:
//   notRunning --launch()--> inactive --(launch finishes)--> active
//   active --resignActive()--> inactive --enterBackground()--> background
//   background --enterForeground()--> inactive --(becomes active)--> active
//   any --terminate()--> terminated
// Invariants:
//   1. will-enter-foreground is never sent at a cold launch, only on the way back from the
//      background; did-become-active is sent at launch too.
//   2. Each delegate call is mirrored by the matching notification, posted after the delegate
//      has answered (did-become-active, will-resign-active, did-enter-background,
//      will-enter-foreground, will-terminate).
//   3. At most one application is installed at a time; shared() reaches it. It is installed
//      by create() and uninstalled by its destructor, so each test builds its own.
//   4. When didFinishLaunching answers false for a launch carrying a shortcut item, the item
//      is not delivered again through performActionForShortcutItem.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/device.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/trait_collection.hpp"

namespace platform {

class Application;
class NotificationCenter;
class ShareDestination;
class Window;

/// A home-screen quick action.
struct ShortcutItem {
  std::string type;
  std::string localizedTitle;
  bool operator==(const ShortcutItem&) const = default;
};

struct LaunchOptions {
  std::optional<ShortcutItem> shortcutItem;
  std::optional<std::string> url;  // an URL the app was launched to open
};

/// Options delivered with an URL to open (the sending app, when known).
struct OpenURLOptions {
  std::optional<std::string> sourceApplication;
};

/// The payload of a remote notification, flattened to text values.
using RemoteNotificationInfo = std::map<std::string, std::string>;

enum class BackgroundFetchResult { newData, noData, failed };

enum class ApplicationState { notRunning, inactive, active, background, terminated };

/// The application delegate: every member has a neutral default, so a delegate overrides only
/// what it handles.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  virtual bool willFinishLaunching(Application&, const LaunchOptions&) { return true; }
  virtual bool didFinishLaunching(Application&, const LaunchOptions&) { return true; }
  virtual void didBecomeActive(Application&) {}
  virtual void willResignActive(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void willTerminate(Application&) {}
  virtual bool openURL(Application&, const std::string& url, const OpenURLOptions&) {
    return false;
  }
  /// The restoration handler of the phone platform is never called, so it is left out.
  virtual bool continueUserActivity(Application&, const std::string& activityType) { return false; }
  virtual void performActionForShortcutItem(Application&, const ShortcutItem&,
                                            std::function<void(bool handled)> completion) {
    completion(false);
  }
  virtual void didReceiveRemoteNotification(Application&, const RemoteNotificationInfo&,
                                            std::function<void(BackgroundFetchResult)> completion) {
    completion(BackgroundFetchResult::noData);
  }
  virtual void didRegisterForRemoteNotifications(Application&, const std::vector<std::uint8_t>&) {}
  virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string&) {}
  /// Empty: the device profile's own orientations apply.
  virtual std::optional<InterfaceOrientationMask> supportedInterfaceOrientations(Application&,
                                                                                 Window*) {
    return std::nullopt;
  }
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

/// Delegate classes registered by name, so the host launches "AppDelegate" without knowing it.
class ApplicationDelegateRegistry {
 public:
  using Factory = std::function<std::shared_ptr<ApplicationDelegate>()>;
  /// Registers (or replaces) the factory under a name; returns true so it can seed a static.
  static bool add(const std::string& name, Factory factory);
  static bool contains(const std::string& name);
  /// A new delegate; an unknown name stops the program.
  static std::shared_ptr<ApplicationDelegate> make(const std::string& name);
};

using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier invalidBackgroundTask = 0;

class Application : public std::enable_shared_from_this<Application> {
 public:
  /// Builds the application for a device profile and installs it (see invariant 3).
  static std::shared_ptr<Application> create(DeviceProfile profile, NotificationCenter& center);
  /// Same, posting to the default notification center.
  static std::shared_ptr<Application> create(DeviceProfile profile);
  /// The installed application; none installed stops the program.
  static Application& shared();
  static bool isInstalled();

  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const DeviceProfile& profile() const { return profile_; }
  Screen& screen() { return *screen_; }
  const std::shared_ptr<Screen>& mainScreen() const { return screen_; }
  Device& device() { return device_; }
  NotificationCenter& notificationCenter() { return center_; }

  // --- delegate and life cycle (driven by the host or a test) ---
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);
  /// Creates the delegate registered under the name and launches with it.
  bool launch(const std::string& delegateName, const LaunchOptions& options = {});
  /// Launches with the delegate already set; returns didFinishLaunching's answer.
  bool launch(const LaunchOptions& options = {});
  void resignActive();
  void enterBackground();  // resigns first when still active
  void enterForeground();  // will-enter-foreground, then did-become-active
  void terminate();
  ApplicationState state() const { return state_; }

  // --- requests from outside, forwarded to the delegate ---
  bool deliverOpenURL(const std::string& url, const OpenURLOptions& options = {});
  bool deliverUserActivity(const std::string& activityType);
  /// The handled flag passed to the completion, or empty when it was not called.
  std::optional<bool> deliverShortcutItem(const ShortcutItem& item);
  std::optional<BackgroundFetchResult> deliverRemoteNotification(
      const RemoteNotificationInfo& info);

  // --- calls the app makes ---
  /// Opens an URL with the system: recorded, since nothing outside the process is launched.
  void open(const std::string& url, std::function<void(bool)> completion = {});
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }

  /// Background tasks are recorded only: a headless process is never suspended.
  BackgroundTaskIdentifier beginBackgroundTask(std::string name,
                                               std::function<void()> expirationHandler = {});
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  std::vector<std::string> activeBackgroundTasks() const;

  // --- windows and orientation ---
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  /// Called by Window::makeKeyAndVisible.
  void setKeyWindow(const std::shared_ptr<Window>& window);
  InterfaceOrientation statusBarOrientation() const { return interfaceOrientation_; }
  /// The orientations a window may take: the delegate's answer, else the profile's.
  InterfaceOrientationMask supportedInterfaceOrientations(Window* window);
  /// Rotates the interface to the device orientation when the window and its root allow it.
  void attemptRotationToDeviceOrientation();
  /// Rotates the interface at once (the host's orientation switch; also used internally).
  void rotateInterface(InterfaceOrientation orientation);

  // --- appearance ---
  UserInterfaceStyle userInterfaceStyle() const { return style_; }
  /// Switches light and dark; every window's views learn of it through their traits.
  void setUserInterfaceStyle(UserInterfaceStyle style);
  TraitCollection traitCollection() const;

  // --- where completed share sheets leave what they shared (none: nothing is written) ---
  const std::shared_ptr<ShareDestination>& shareDestination() const { return shareDestination_; }
  void setShareDestination(std::shared_ptr<ShareDestination> destination) {
    shareDestination_ = std::move(destination);
  }

 private:
  Application(DeviceProfile profile, NotificationCenter& center);
  void becomeActive();

  DeviceProfile profile_;
  NotificationCenter& center_;
  std::shared_ptr<Screen> screen_;
  Device device_;
  std::shared_ptr<ApplicationDelegate> delegate_;
  std::shared_ptr<ShareDestination> shareDestination_;
  ApplicationState state_ = ApplicationState::notRunning;
  std::vector<std::string> openedURLs_;
  bool idleTimerDisabled_ = false;
  BackgroundTaskIdentifier nextTask_ = 1;
  std::map<BackgroundTaskIdentifier, std::string> tasks_;
  std::weak_ptr<Window> keyWindow_;
  InterfaceOrientation interfaceOrientation_ = InterfaceOrientation::portrait;
  UserInterfaceStyle style_ = UserInterfaceStyle::light;
};

}  // namespace platform
