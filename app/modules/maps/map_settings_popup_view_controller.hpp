#pragma once

// MapSettingsPopupViewController: the phone's bottom popup around the map-type sheet. The sheet
// slides up over a darkening backdrop when the popup appears, and slides down again on a tap of
// the backdrop or the sheet's close button; then the owner's close hook takes the popup away.
//
// States: made -> loaded (the sheet embedded below the screen edge, backdrop clear) -> shown
// (after the 0.3 s slide-in of viewDidAppear) -> hiding -> hidden (onClose has run) -> shown
// again at the next appearance.
// Invariants:
//   1. The bottom constraint's constant is 0 while shown and minus the container's height while
//      hidden; the backdrop's alpha is 1 and 0 then.
//   2. One hide per appearance: a hide while hiding or hidden does nothing, so onClose runs once
//      (a backdrop tap and the close button within the same 0.3 s dismiss only the popup).

#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/animated.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

class MapSettingsPopupViewController : public platform::ViewController {
 public:
  static constexpr std::string_view typeName = "MapSettingsPopupViewController";
  static constexpr double kAnimationDuration = 0.3;  // seconds
  static constexpr double kSheetHeight = 150;        // points, above the bottom safe area

  /// Adds the scene to the "Controls" storyboard.
  static void registerScene();
  /// The popup from the "Controls" storyboard, raised above the environment's window's bottom
  /// safe area.
  static std::shared_ptr<MapSettingsPopupViewController> make(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose,
      ScreenEnvironment environment);

  // Outlets.
  std::weak_ptr<platform::View> popupBlackoutView;
  std::weak_ptr<platform::View> popupView;
  std::weak_ptr<platform::LayoutConstraint> popupViewBottomConstraint;
  std::weak_ptr<platform::LayoutConstraint> popupPortraitHeightConstraint;

  std::shared_ptr<MapTypeObservable> typeObserver;
  std::function<void()> onClose;

  /// The embedded sheet (made when the view loads).
  const std::shared_ptr<MapSettingsViewController>& content() const { return content_; }

  /// The backdrop's tap.
  void hidePopupAnimated() { hidePopup(Animated::yes); }
  /// Slides the sheet out, then calls onClose (invariant 2).
  void hidePopup(Animated animated);

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  void setShown(bool shown);

  std::shared_ptr<MapSettingsViewController> content_;
  ScreenEnvironment environment_;
  bool hiding_ = false;
};

}  // namespace korvane
