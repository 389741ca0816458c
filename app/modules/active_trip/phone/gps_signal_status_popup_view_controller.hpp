#pragma once

// GPSSignalStatusPopupViewController: the phone's bottom popup around the GPS status screen. It is
// presented without the platform's own animation; it then dims the screen behind it and slides
// its panel up from below the bottom edge, and closing reverses both before it asks its owner,
// through onClose, to dismiss it.
//
// Design note.
//  1. Loading runs once; every presentation starts from the hidden position (clear backdrop,
//     panel just below the screen) that loading or the previous hide left.
//  2. Hiding is idempotent: a hide while one is under way (the close action and the status
//     screen's own close in the same 0.3 s) does nothing, so onClose runs once per showing.
//  3. The panel lays out for the window the popup stands in, at every layout: as wide as the
//     window and never taller, so a phone turned sideways keeps the title and the close button
//     on screen.

#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/base_controller.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace korvane {

class GPSSignalStatusPopupViewController : public BaseController {
 public:
  static constexpr std::string_view typeName = "GPSSignalStatusPopupViewController";
  static constexpr double kAnimationDuration = 0.3;  // seconds, both ways
  static constexpr double kPanelHeight = 380;        // points, in portrait, without the inset

  /// Adds the popup's scene to the storyboard "Controls".
  static void registerScene();
  static std::shared_ptr<GPSSignalStatusPopupViewController> make(GPSSignalStatusServices services,
                                                                  std::function<void()> onClose);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  /// Slides the panel down and clears the backdrop, then calls onClose.
  void hidePopupAnimated();

  // Outlets.
  std::weak_ptr<platform::View> popupBlackoutView;
  std::weak_ptr<platform::View> popupView;
  std::shared_ptr<platform::LayoutConstraint> popupViewBottomConstraint;
  std::shared_ptr<platform::LayoutConstraint> popupPortraitHeightConstraint;

  std::function<void()> onClose;

 private:
  GPSSignalStatusServices services_;
  bool hiding_ = false;
};

}  // namespace korvane
