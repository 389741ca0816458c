/*
 * Hosts the controller's view in a window that serves as the platter. The constructor fixes size,
 * traits and scale once. After that appear() and disappear() run the controller's transitions,
 * guarded by visible_, while tap() and the rendering methods use the same window whether or not
 * the controller is visible.
 */
#include "platform/today/today_host.hpp"

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/ui/renderer.hpp"

namespace platform::today {

namespace {

constexpr double kTodayPlatterCornerRadius = 13;
// The Today view's platter: a light frosted panel, a darker one in the dark appearance.
constexpr DynamicColor kTodayPlatterColor{Color::rgb(242, 242, 247), Color::rgb(174, 174, 178)};

}  // namespace

TodayHost::TodayHost(const Builder& builder, TodayHostOptions options)
    : options_(std::move(options)), controller_(builder ? builder() : nullptr) {
  // One check covers both an empty builder and a builder that returned null.
  if (!controller_) fatalError("The Today widget's builder made no controller");
  // Settled before the traits and later renders read it, so both use one scale.
  if (options_.scale <= 0) options_.scale = options_.device.scale;
  // A screen 390 points wide gives a frame of 390 - 2 * 16 = 358 points.
  const Rect frame = Rect::make(0, 0, widgetWidth(options_.device), options_.widgetHeight);
  window_ = Window::create(frame);
  TraitCollection traits;
  traits.userInterfaceStyle = options_.style;
  traits.userInterfaceIdiom = options_.device.model.idiom;
  traits.displayScale = options_.scale;
  window_->setWindowTraits(traits);
  window_->setBackgroundColor(kTodayPlatterColor);
  window_->layer()->setCornerRadius(kTodayPlatterCornerRadius);
  window_->layer()->setMasksToBounds(true);
  controller_->setExtensionContext(options_.context);
  const auto view = controller_->view();
  view->setFrame(frame);
  window_->addSubview(view);
  window_->layoutIfNeeded();
}

TodayHost::~TodayHost() {
  // Asserts the main thread even when the controller never appeared.
  disappear();
}

void TodayHost::appear() {
  assertMainThread();
  if (visible_) return;
  // Set before the transition, so an appear() called from within it returns at once.
  visible_ = true;
  controller_->beginAppearanceTransition(true, false);
  controller_->endAppearanceTransition();
}

void TodayHost::disappear() {
  assertMainThread();
  if (!visible_) return;
  visible_ = false;
  controller_->beginAppearanceTransition(false, false);
  controller_->endAppearanceTransition();
}

void TodayHost::tap() {
  assertMainThread();
  const Rect bounds = window_->bounds();
  window_->tap(Point{bounds.width() / 2, bounds.height() / 2});
}

std::shared_ptr<const Image> TodayHost::render() {
  assertMainThread();
  // Lays out pending changes first, so the image shows them.
  window_->layoutIfNeeded();
  return Renderer::render(static_cast<View&>(*window_), options_.scale);
}

bool TodayHost::writePNG(const std::filesystem::path& path) {
  window_->layoutIfNeeded();
  return Renderer::writePNG(static_cast<View&>(*window_), options_.scale, path);
}

}  // namespace platform::today
