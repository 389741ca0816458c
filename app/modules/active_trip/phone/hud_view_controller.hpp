#pragma once

// HUDViewController: the head-up display. One very large speed text and the GPS signal level on
// a black screen, drawn mirror-inverted so that its reflection in a windscreen reads correctly.
// A coordinator adds or presents it and calls updateTransform(); its close button hands control
// back through onClose, and a second button flips the speed text between mirrored and plain.
//
// Design note.
//  1. The display never rotates with the device: its whole view carries a mirror and, by device
//     and orientation, a quarter turn, recomputed when a coordinator calls updateTransform().
//     Presented over a whole window (the tablet's), it also follows a turn of that window: it
//     takes the turn the new orientation asks for and covers the turned window again, so its
//     close and flip buttons stay on screen.
//  2. It listens to the two location streams only between appearing and disappearing.
//  3. The speed label's own mirror lasts as long as the display, unless a coordinator resets it.

#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/base_controller.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "app/services/location_service.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/graphics/affine_transform.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "platform/ui/label.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// What the head-up display reads: the fixes and the signal, the unit the speed is shown in, and
/// the environment whose device and orientation it turns for.
struct HUDServices {
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  ScreenEnvironment environment;
};

/// What the coordinators hold of the head-up display.
class IHUDViewController {
 public:
  virtual ~IHUDViewController() = default;
  /// Turns the display for the device and its orientation.
  virtual void updateTransform() = 0;
  /// Shows the speed text mirrored with the rest of the display again.
  virtual void resetSpeedLabelMirror() = 0;
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
};

class HUDViewController : public BaseController, public IHUDViewController {
 public:
  static constexpr std::string_view typeName = "HUDViewController";
  static constexpr double kValueSize = 216;
  static constexpr double kUnitSize = 48;

  /// Adds the display's scene to the storyboard "Trip".
  static void registerScene();
  static std::shared_ptr<HUDViewController> make(HUDServices services,
                                                 std::function<void()> onClose);
  /// The display's transform: a mirror, then a quarter turn by device and resolved orientation.
  static platform::AffineTransform transform(platform::UserInterfaceIdiom idiom,
                                             platform::DeviceOrientation resolved);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotate() const override { return false; }
  bool prefersStatusBarHidden() const override { return true; }

  void updateTransform() override;
  void resetSpeedLabelMirror() override;
  std::shared_ptr<platform::ViewController> asViewController() override {
    return shared_from_this();
  }

  /// Shows `speed` (metres per second) in the user's unit without fraction digits.
  void setSpeed(double speed);

  // Actions.
  void closeButtonAction();
  void invertSpeedLabel();
  void toggleSpeedLabelMirror();

  // Outlets.
  std::weak_ptr<platform::Label> speedLabel;
  std::weak_ptr<GPSSignalLevelView> gpsSignalLevelView;
  std::weak_ptr<platform::Button> closeButton;
  std::weak_ptr<platform::Button> invertButton;

  std::function<void()> onClose;

 private:
  HUDServices services_;
  platform::Size fittedWindowSize_;              // of the window last covered when presented
  platform::Subscription locationSubscription_;  // while on screen
  platform::Subscription signalSubscription_;    // while on screen
};

}  // namespace korvane
