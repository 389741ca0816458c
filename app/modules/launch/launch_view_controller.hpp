#pragma once

// The launch screens: the first screen of every start, showing the frame of the main interface.
// Its appearance sets the launch flow going (onAppear). LaunchViewController holds what both
// device families share; PhoneLaunchViewController and PadLaunchViewController add each look.
// They come from the storyboard "Launch" (the tablet variant "Launch_pad" on a tablet).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/base_controller.hpp"
#include "app/kit/screen_environment.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/tab_bar.hpp"

namespace korvane {

class IMainSettings;

class IPresentable {
 public:
  virtual ~IPresentable() = default;
  virtual void present(platform::ViewController& from, std::function<void()> completion) = 0;
};

class IShowSupportable {
 public:
  virtual ~IShowSupportable() = default;
  virtual void show(IPresentable& presentable, std::function<void()> completion) = 0;
};

class LaunchViewController : public BaseController, public IShowSupportable {
 public:
  static constexpr std::string_view typeName = "LaunchViewController";
  /// Registers its scene in "Launch" (phone) and in "Launch_pad" (tablet).
  static void registerScene();

  std::function<void()> onAppear;
  /// The settings whose orientation lock the tablet's launch screen keeps (set before it
  /// appears).
  std::shared_ptr<const IMainSettings> settings;
  /// Where the launch screen applies its orientations and hears the device turn (set before its
  /// view loads).
  void setEnvironment(ScreenEnvironment environment) { environment_ = std::move(environment); }
  const ScreenEnvironment& environment() const override { return environment_; }

  void viewDidAppear(bool animated) override;
  void show(IPresentable& presentable, std::function<void()> completion) override;

 protected:
  ScreenEnvironment environment_;
};

class PhoneLaunchViewController final : public LaunchViewController {
 public:
  std::shared_ptr<platform::Button> tripLogTabButton;
  std::shared_ptr<platform::Button> tripTabButton;
  std::shared_ptr<platform::Button> settingsTabButton;

  void localize() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::portrait();
  }
  /// Only while the device is held sideways, so that it turns back to portrait.
  bool shouldAutorotate() const override;
};

class PadLaunchViewController final : public LaunchViewController {
 public:
  std::shared_ptr<platform::TabBarItem> tripLogTab;
  std::shared_ptr<platform::TabBarItem> tripTab;
  std::shared_ptr<platform::TabBarItem> settingsTab;
  std::weak_ptr<platform::TabBar> tabBar;
  std::weak_ptr<platform::ImageView> backgroundImageView;
  /// The data titles, in the order time summary, heading, travel time, max speed, stopped time,
  /// average speed, altitude, distance, location.
  std::vector<std::weak_ptr<platform::Label>> titleLabels;
  /// The speedometer's width, points ((smaller side - 60) / 2).
  double speedometerWidth = 0;
  /// Priorities of the two constraint sets (750 for the orientation in use, 250 for the other).
  int landscapePriority = 250;
  int portraitPriority = 750;

  void viewDidLoad() override;
  void localize() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotate() const override { return false; }
  void layoutForOrientation();

 private:
  std::optional<platform::ObserverToken> orientationObserver_;
};

}  // namespace korvane
