/*
 * Lays an edit panel over the tablet's tab bar, styles tab bars, and adapts the tab bar controller
 * to the shell's tab interface. The panel joins the bar once, at load, and from then on is only
 * resized, raised and faded. The wrapper is the controller's delegate, and a selection made in
 * code is passed through the same didSelect() as a delegate call, so the old and new index are
 * worked out in one place.
 */
#include "app/modules/tabs/tab_bar_controller_wrapper.hpp"

#include <algorithm>

#include "platform/ui/layer.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/tab_bar.hpp"

namespace korvane {

namespace {
constexpr double kPanelFade = 0.3;  // seconds
}  // namespace

MainTabBarController::MainTabBarController()
    : editingPanel_(EditingPanelView::create(platform::UserInterfaceIdiom::pad)) {}

void MainTabBarController::viewDidLoad() {
  TabBarController::viewDidLoad();
  // Starts transparent; showing and hiding change only the alpha, so the panel stays in the bar
  // throughout.
  editingPanel_->setAlpha(0);
  tabBar()->addSubview(editingPanel_);
}

void MainTabBarController::viewDidLayoutSubviews() {
  TabBarController::viewDidLayoutSubviews();
  editingPanel_->setFrame(tabBar()->bounds());  // covers the bar after every rotation
}

void MainTabBarController::viewDidAppear(bool animated) {
  TabBarController::viewDidAppear(animated);
  // Subviews the bar gained after viewDidLoad() would otherwise lie over the panel.
  tabBar()->bringSubviewToFront(editingPanel_);
}

void MainTabBarController::setExportEnabled(bool enabled) {
  editingPanel_->exportButton->setEnabled(enabled);
}

void MainTabBarController::setDeleteEnabled(bool enabled) {
  editingPanel_->deleteButton->setEnabled(enabled);
}

void MainTabBarController::showEditingPanel(std::weak_ptr<EditingPanelDelegate> delegate) {
  editingPanel_->setDelegate(std::move(delegate));
  auto panel = editingPanel_;
  platform::View::animate(kPanelFade, [panel] { panel->setAlpha(1); });
}

void MainTabBarController::hideEditingPanel() {
  // The closure holds the panel itself, not this controller. The delegate from the last show stays
  // set after hiding.
  auto panel = editingPanel_;
  platform::View::animate(kPanelFade, [panel] { panel->setAlpha(0); });
}

void TabBarDecorator::decorate(platform::TabBar& tabBar, const platform::DynamicColor& tintColor,
                               const platform::DynamicColor& unselectedTintColor,
                               std::optional<platform::Color> topLineColor,
                               std::shared_ptr<const platform::Image> backgroundImage,
                               const platform::Screen& screen) {
  tabBar.setTintColor(tintColor);
  tabBar.setUnselectedItemTintColor(unselectedTintColor);
  // This is a copy, so the changes below reach the bar only through setStandardAppearance().
  platform::TabBarAppearance appearance = tabBar.standardAppearance();
  appearance.backgroundImage = std::move(backgroundImage);
  appearance.shadowColor = platform::Color::clear();
  tabBar.setStandardAppearance(appearance);
  if (topLineColor) {
    const platform::Rect bounds = screen.bounds();
    auto line = platform::Layer::create();
    line->setBackgroundColor(*topLineColor);
    line->setFrame(platform::Rect::make(0, 0, std::max(bounds.width(), bounds.height()), 1));
    tabBar.layer()->addSublayer(line);
  }
}

std::shared_ptr<TabBarControllerWrapper> TabBarControllerWrapper::create(
    std::shared_ptr<MainTabBarController> tabBar) {
  auto wrapper =
      std::shared_ptr<TabBarControllerWrapper>(new TabBarControllerWrapper(std::move(tabBar)));
  // Done here and not in the constructor, where no shared_ptr owns the wrapper yet.
  wrapper->tabBar_->setDelegate(wrapper);
  return wrapper;
}

std::optional<std::vector<std::shared_ptr<platform::ViewController>>>
TabBarControllerWrapper::controllers() const {
  return tabBar_->viewControllers();
}

void TabBarControllerWrapper::setControllers(
    std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) {
  // No value becomes an empty list, so controllers() then returns an empty vector, not nullopt.
  tabBar_->setViewControllers(
      controllers.value_or(std::vector<std::shared_ptr<platform::ViewController>>{}));
}

void TabBarControllerWrapper::select(int index) {
  const auto& installed = tabBar_->viewControllers();
  // With three tabs, 0 to 2 pass; 3 or -1 leaves the selection alone and reports nothing.
  if (index < 0 || index >= static_cast<int>(installed.size())) return;
  tabBar_->setSelectedIndex(static_cast<std::size_t>(index));
  didSelect(*tabBar_, *installed[static_cast<std::size_t>(index)]);
}

void TabBarControllerWrapper::didSelect(platform::TabBarController&, platform::ViewController&) {
  // The new index is read from the controller, so it must be set before this call. Going from tab
  // 1 to 2 reports {2, 1}, and selecting 2 again reports {2, 2}. selectedIndex_ is stored before
  // the callback runs, so a callback that asks for it sees the new tab.
  const int old = selectedIndex_;
  selectedIndex_ = static_cast<int>(tabBar_->selectedIndex());
  if (onTabChanged_) onTabChanged_({selectedIndex_, old});
}

}  // namespace korvane
