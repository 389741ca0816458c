/*
 * Shows the GPS status screen in a panel that slides over a dimmed backdrop. The scene loader
 * builds the views, and loading embeds the status controller and parks the panel below the edge.
 * Both animations then change one bottom constant and force a layout, in which
 * viewDidLayoutSubviews turns the constants into the panel's frame. The end of the hide animation
 * hands control to the owner's callback.
 */
#include "app/modules/active_trip/phone/gps_signal_status_popup_view_controller.hpp"

#include <algorithm>

#include "app/kit/view_extensions.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

constexpr Color kBackdropColor{0, 0, 0, 0.55};

// The popup keeps the backdrop and the panel only as weak outlets, so the root's subviews are what
// hold them alive. The cast throws std::bad_cast if the scene is paired with another controller
// type.
void loadSignalPopupView(platform::ViewController& controller) {
  auto& popup = dynamic_cast<GPSSignalStatusPopupViewController&>(controller);
  auto root = platform::View::create(Rect::make(0, 0, 390, 844));
  auto blackout = platform::View::create(root->bounds());
  blackout->setBackgroundColor(kBackdropColor);
  blackout->setAccessibilityIdentifier("gpsPopup.backdrop");
  blackout->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                platform::AutoresizingMask::flexibleHeight);
  auto panel = platform::View::create(Rect::make(0, 844 - 380, 390, 380));
  panel->setClipsToBounds(true);
  // The recognizer lives in the popup's own view tree, so a strong pointer here would form a cycle
  // and keep the popup alive.
  std::weak_ptr<platform::ViewController> weak = popup.weak_from_this();
  blackout->addGestureRecognizer(
      std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        auto self = std::static_pointer_cast<GPSSignalStatusPopupViewController>(weak.lock());
        if (self) self->hidePopupAnimated();
      }));
  root->addSubview(blackout);
  root->addSubview(panel);
  popup.popupBlackoutView = blackout;
  popup.popupView = panel;
  // These two constraints carry the numbers for the slide and the height; viewDidLayoutSubviews
  // reads their constants and sets the frame itself.
  popup.popupViewBottomConstraint = panel->bottomAnchor().constraint(root->bottomAnchor());
  popup.popupPortraitHeightConstraint =
      panel->heightAnchor().constraint(GPSSignalStatusPopupViewController::kPanelHeight);
  popup.setView(root);
}

}  // namespace

void GPSSignalStatusPopupViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Controls", std::string(typeName), [] {
    auto popup = std::make_shared<GPSSignalStatusPopupViewController>();
    // Over-full-screen leaves the presenting screen in place, so it shows through the translucent
    // backdrop.
    popup->setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen);
    return platform::Scene{popup, loadSignalPopupView};
  });
}

std::shared_ptr<GPSSignalStatusPopupViewController> GPSSignalStatusPopupViewController::make(
    GPSSignalStatusServices services, std::function<void()> onClose) {
  auto popup =
      instantiateByTypeName<GPSSignalStatusPopupViewController>(platform::Storyboard("Controls"));
  // The services must be in place before the view loads, because viewDidLoad passes them to the
  // status screen and reads the safe area from them.
  popup->services_ = std::move(services);
  popup->onClose = std::move(onClose);
  return popup;
}

void GPSSignalStatusPopupViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  auto blackout = platform::requireOutlet(popupBlackoutView, "popupBlackoutView");
  auto panel = platform::requireOutlet(popupView, "popupView");
  platform::requireOutlet(popupViewBottomConstraint, "popupViewBottomConstraint");
  platform::requireOutlet(popupPortraitHeightConstraint, "popupPortraitHeightConstraint");
  blackout->setAlpha(0);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto status = GPSSignalStatusViewController::create(services_, [weak] {
    if (auto self = std::static_pointer_cast<GPSSignalStatusPopupViewController>(weak.lock())) {
      self->hidePopupAnimated();
    }
  });
  embedChild(status, *panel);
  const double bottomInset = services_.environment.windowSafeAreaInsets().bottom;
  // Adds to the existing constant, so it may run only once per popup. With a bottom inset of 34
  // the height becomes 380 + 34 = 414.
  popupPortraitHeightConstraint->setConstant(popupPortraitHeightConstraint->constant() +
                                             bottomInset);
  // The layout has to run before the next step reads the panel's frame; otherwise the offset would
  // miss the inset just added.
  view()->setNeedsLayout();
  view()->layoutIfNeeded();
  popupViewBottomConstraint->setConstant(-panel->frame().height());
}

void GPSSignalStatusPopupViewController::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  // Arms hiding again for this showing; the flag stays set after a hide has finished.
  hiding_ = false;
  auto root = view();
  auto blackout = popupBlackoutView.lock();
  auto bottom = popupViewBottomConstraint;
  platform::View::animate(kAnimationDuration, [root, blackout, bottom] {
    blackout->setAlpha(1);
    bottom->setConstant(0);
    // Laying out inside the block is what animates the slide. Left to a later pass, the panel
    // would jump to its new place.
    root->setNeedsLayout();
    root->layoutIfNeeded();
  });
}

void GPSSignalStatusPopupViewController::hidePopupAnimated() {
  if (hiding_) return;
  hiding_ = true;
  // Measured at hide time, since the height may have changed with the window since loading.
  const double height = popupView.lock()->frame().height();
  auto root = view();
  auto blackout = popupBlackoutView.lock();
  auto bottom = popupViewBottomConstraint;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::View::animate(
      kAnimationDuration,
      [root, blackout, bottom, height] {
        blackout->setAlpha(0);
        bottom->setConstant(-height);
        root->setNeedsLayout();
        root->layoutIfNeeded();
      },
      [weak](bool) {
        // The finished flag is ignored, so onClose also runs after an interrupted animation, but
        // not if the popup is gone by then.
        auto self = std::static_pointer_cast<GPSSignalStatusPopupViewController>(weak.lock());
        if (self && self->onClose) self->onClose();
      });
}

void GPSSignalStatusPopupViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const double height = std::min(popupPortraitHeightConstraint->constant(), b.height());
  // A negative constant moves the panel down. With height 414 in an 844-point window, -414 gives a
  // bottom of 1258 and a top of 844, just out of sight; 0 gives 430 to 844.
  const double bottom = b.height() + -popupViewBottomConstraint->constant();
  popupView.lock()->setFrame(Rect::make(0, bottom - height, b.width(), height));
}

}  // namespace korvane
