/*
 * Shows a localised title above an optional detail line, and in a second class adds a close button
 * that runs a callback. The detail is pulled, not pushed: refresh() asks the callback for its text
 * on load, on appearance and on each recorder notification. The closable screen calls its parent
 * first in both view overrides, then adds its button.
 */
#include "app/modules/tabs/interim_screens.hpp"

#include "app/modules/tabs/switchable_view_container.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/services/route_recorder.hpp"
#include "platform/foundation/localization.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_controller.hpp"

namespace korvane {

using platform::Rect;

// --- PlaceholderScreen ---

PlaceholderScreen::PlaceholderScreen(std::string titleKey, std::function<std::string()> detail)
    : titleKey_(std::move(titleKey)),
      detail_(std::move(detail)),
      titleLabel_(std::make_shared<platform::Label>()),
      detailLabel_(std::make_shared<platform::Label>()) {}

std::shared_ptr<PlaceholderScreen> PlaceholderScreen::create(std::string titleKey,
                                                             std::function<std::string()> detail) {
  return std::make_shared<PlaceholderScreen>(std::move(titleKey), std::move(detail));
}

void PlaceholderScreen::viewDidLoad() {
  BaseController::viewDidLoad();
  view()->setBackgroundColor(platform::Color::rgb(18, 18, 20));
  titleLabel_->setText(platform::localizedString(titleKey_));
  titleLabel_->setTextColor(platform::Color::white());
  titleLabel_->setFont(platform::Font::fallback(28));
  titleLabel_->setTextAlignment(platform::TextAlignment::center);
  detailLabel_->setTextColor(platform::Color::gray(0.7));
  detailLabel_->setFont(platform::Font::fallback(17));
  detailLabel_->setTextAlignment(platform::TextAlignment::center);
  view()->addSubview(titleLabel_);
  view()->addSubview(detailLabel_);
  setTitle(platform::localizedString(titleKey_));
  // Without a detail callback refresh() does nothing, so such a screen has no use for the
  // recorder's notifications. shared_from_this() needs a screen owned by a shared_ptr, as create()
  // makes it.
  if (detail_) {
    if (auto recorder = InjectedValues::routeRecorder.get()) {
      recorder->addObserver(std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
    }
  }
  refresh();
}

void PlaceholderScreen::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  refresh();
}

void PlaceholderScreen::refresh() {
  // Calling an empty std::function throws, hence the test; the label then keeps no text.
  if (detail_) detailLabel_->setText(detail_());
}

void PlaceholderScreen::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  // On a view 400 by 800 the title sits at y 280 and ends at 320, and the detail starts at 328;
  // both are 368 wide.
  titleLabel_->setFrame(Rect::make(16, b.height() * 0.35, b.width() - 32, 40));
  detailLabel_->setFrame(Rect::make(16, b.height() * 0.35 + 48, b.width() - 32, 28));
}

// --- ClosablePlaceholderScreen ---

ClosablePlaceholderScreen::ClosablePlaceholderScreen(std::string titleKey,
                                                     std::function<void()> onClose,
                                                     std::function<std::string()> detail)
    : PlaceholderScreen(std::move(titleKey), std::move(detail)),
      onClose_(std::move(onClose)),
      closeButton_(std::make_shared<platform::Button>()) {}

std::shared_ptr<ClosablePlaceholderScreen> ClosablePlaceholderScreen::create(
    std::string titleKey, std::function<void()> onClose) {
  // The detail keeps its empty default, so a screen made here has a blank second line and does not
  // observe the recorder.
  return std::make_shared<ClosablePlaceholderScreen>(std::move(titleKey), std::move(onClose));
}

void ClosablePlaceholderScreen::viewDidLoad() {
  PlaceholderScreen::viewDidLoad();
  closeButton_->setTitle("✕");
  closeButton_->setTitleColor(platform::Color::white());
  closeButton_->setAccessibilityIdentifier("placeholder.close");
  // The screen owns the button that keeps this action, so the action holds the screen weakly to
  // avoid a cycle.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  closeButton_->addAction(
      [weak](platform::Control&) {
        // The downcast is valid because the pointer was taken from this very object; once the
        // screen is gone it yields null and the tap is ignored.
        auto self = std::static_pointer_cast<ClosablePlaceholderScreen>(weak.lock());
        if (self && self->onClose_) self->onClose_();
      },
      platform::ControlEvent::touchUpInside, "close:");
  view()->addSubview(closeButton_);
}

void ClosablePlaceholderScreen::viewDidLayoutSubviews() {
  PlaceholderScreen::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  // On a view 400 wide the button starts at x 340 and ends at 384, 16 short of the edge.
  closeButton_->setFrame(Rect::make(b.width() - 60, view()->safeAreaInsets().top + 8, 44, 44));
}

}  // namespace korvane
