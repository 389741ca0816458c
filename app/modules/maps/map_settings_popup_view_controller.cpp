/*
 * Shows the map-type sheet in a popup that slides up from the bottom edge and down again. The
 * scene builds the backdrop, the container and two constraints; viewDidLoad embeds the sheet and
 * parks the container below the edge, and viewDidAppear slides it in. The backdrop's tap and the
 * sheet's close button both end in hidePopup, which slides the container out and then calls
 * onClose. The constraints' constants hold the position, and viewDidLayoutSubviews turns them into
 * frames.
 */
#include "app/modules/maps/map_settings_popup_view_controller.hpp"

#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

namespace {

using platform::Rect;

// The colour carries the 0.45 opacity, while setShown moves the view's own alpha between 0 and 1.
// A fully shown backdrop therefore still lets 55% of the page below through.
const platform::Color kMapPopupBackdropColor = platform::Color::rgb(0, 0, 0).withAlpha(0.45);

// The cast is not checked at run time, so it may only be given controllers known to be this class,
// as the callers here do.
MapSettingsPopupViewController& mapSettingsPopup(platform::ViewController& controller) {
  return static_cast<MapSettingsPopupViewController&>(controller);
}

// The scene: a backdrop over the whole screen and the sheet's container along the bottom, its
// height and its bottom edge given by two constraints.
platform::Scene makeMapSettingsPopupScene() {
  platform::Scene scene;
  scene.controller = std::make_shared<MapSettingsPopupViewController>();
  // Over the whole screen: the page below stays in place behind the backdrop.
  scene.controller->setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen);
  scene.loadView = [](platform::ViewController& controller) {
    auto& screen = mapSettingsPopup(controller);
    // This is only a starting size; viewDidLayoutSubviews fits the backdrop and container to the
    // real bounds.
    auto root = platform::View::create(Rect::make(0, 0, 390, 844));
    auto backdrop = platform::View::create(root->bounds());
    backdrop->setBackgroundColor(kMapPopupBackdropColor);
    backdrop->setAccessibilityIdentifier("mapSettings.backdrop");
    auto container = platform::View::create();
    root->addSubview(backdrop);
    root->addSubview(container);
    auto height =
        container->heightAnchor().constraint(MapSettingsPopupViewController::kSheetHeight);
    auto bottom = root->bottomAnchor().constraint(container->bottomAnchor(), 0);
    platform::LayoutConstraint::activate({height, bottom});
    // The controller owns its view, which owns the recognizer and its closure. A strong pointer in
    // the closure would close that ring and keep the popup alive for good.
    std::weak_ptr<platform::ViewController> weak = screen.weak_from_this();
    backdrop->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
          if (auto self = weak.lock()) mapSettingsPopup(*self).hidePopupAnimated();
        }));
    screen.popupBlackoutView = backdrop;
    screen.popupView = container;
    screen.popupPortraitHeightConstraint = height;
    screen.popupViewBottomConstraint = bottom;
    screen.setView(root);
  };
  return scene;
}

}  // namespace

void MapSettingsPopupViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Controls", std::string(typeName),
                                           makeMapSettingsPopupScene);
}

std::shared_ptr<MapSettingsPopupViewController> MapSettingsPopupViewController::make(
    std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose,
    ScreenEnvironment environment) {
  // The idiom is read here before the environment is moved into the popup below. The view must not
  // load until these members are set, since viewDidLoad stops the program without the stream or
  // the close hook.
  auto screen = instantiateByTypeName<MapSettingsPopupViewController>(
      Storyboards::controls(environment.idiom));
  screen->typeObserver = std::move(typeObserver);
  screen->onClose = std::move(onClose);
  screen->environment_ = std::move(environment);
  return screen;
}

void MapSettingsPopupViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  if (!typeObserver || !onClose) {
    platform::fatalError("MapSettingsPopupViewController needs its map-type stream and close hook");
  }
  platform::requireOutlet(popupBlackoutView, "popupBlackoutView")->setAlpha(0);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The sheet's close button goes through the same hide as the backdrop, so the hiding_ guard
  // covers both. The pointer is weak because the popup owns content_.
  content_ = MapSettingsViewController::make(typeObserver, environment_, [weak] {
    if (auto self = weak.lock()) mapSettingsPopup(*self).hidePopupAnimated();
  });
  embedChild(content_, *platform::requireOutlet(popupView, "popupView"));
  auto height =
      platform::requireOutlet(popupPortraitHeightConstraint, "popupPortraitHeightConstraint");
  // The height grows before the bottom constant is taken from it. With a bottom inset of 34 it
  // becomes 150 + 34 = 184 and the constant -184; in the opposite order 34 points of the sheet
  // would show before the slide-in.
  height->setConstant(height->constant() + environment_.windowSafeAreaInsets().bottom);
  platform::requireOutlet(popupViewBottomConstraint, "popupViewBottomConstraint")
      ->setConstant(-height->constant());
}

void MapSettingsPopupViewController::viewDidAppear(bool animated) {
  platform::ViewController::viewDidAppear(animated);
  // Clears the guard left by an earlier hide, so a popup that appears again can be hidden again.
  hiding_ = false;
  platform::Animator::main().animate(kAnimationDuration, [this] { setShown(true); });
}

void MapSettingsPopupViewController::hidePopup(Animated animated) {
  if (hiding_) return;
  hiding_ = true;
  if (animated == Animated::no) {
    setShown(false);
    // onClose comes last because the owner may release the popup in it; no member is touched
    // afterwards.
    onClose();
    return;
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::Animator::main().animate(
      kAnimationDuration, [this] { setShown(false); },
      [weak](bool) {
        if (auto self = weak.lock()) mapSettingsPopup(*self).onClose();
      });
}

void MapSettingsPopupViewController::setShown(bool shown) {
  const double height =
      platform::requireOutlet(popupPortraitHeightConstraint, "popupPortraitHeightConstraint")
          ->constant();
  platform::requireOutlet(popupBlackoutView, "popupBlackoutView")->setAlpha(shown ? 1 : 0);
  platform::requireOutlet(popupViewBottomConstraint, "popupViewBottomConstraint")
      ->setConstant(shown ? 0 : -height);
  // Laying out inside the animation block makes the frame change part of the slide. Left to a
  // later layout pass, the sheet would jump to its new place.
  view()->layoutIfNeeded();
}

void MapSettingsPopupViewController::viewDidLayoutSubviews() {
  platform::ViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  platform::requireOutlet(popupBlackoutView, "popupBlackoutView")->setFrame(b);
  // view.bottom = container.bottom + constant: a negative constant puts the container below.
  const double height =
      platform::requireOutlet(popupPortraitHeightConstraint, "popupPortraitHeightConstraint")
          ->constant();
  const double constant =
      platform::requireOutlet(popupViewBottomConstraint, "popupViewBottomConstraint")->constant();
  // In a view 844 high with a height of 184, the shown constant 0 gives y = 660, and the hidden
  // constant -184 gives y = 844, just below the edge.
  platform::requireOutlet(popupView, "popupView")
      ->setFrame(Rect::make(0, b.height() - constant - height, b.width(), height));
}

}  // namespace korvane
