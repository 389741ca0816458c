#pragma once

// The tablet's tab interface: MainTabBarController (a tab bar controller carrying the trip log's
// edit bar over its tab bar) and TabBarControllerWrapper, its adapter to ITabsController.
//
// The wrapper's selectedIndex_ mirrors the last index it reported (it starts at 0 although the
// main coordinator selects the trip tab at once, which reports (1, 0) first).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/styles.hpp"
#include "app/modules/tabs/tabs_controller.hpp"
#include "app/modules/trip_log/editing_panel_view.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/tab_bar_controller.hpp"

namespace korvane {

class MainTabBarController : public platform::TabBarController, public EditingPanelOperable {
 public:
  /// The tablet's tab bar, with the tablet's edit panel.
  MainTabBarController();
  const std::shared_ptr<EditingPanelView>& editingPanel() const { return editingPanel_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;

  void setExportEnabled(bool enabled) override;
  void setDeleteEnabled(bool enabled) override;
  void showEditingPanel(std::weak_ptr<EditingPanelDelegate> delegate) override;
  void hideEditingPanel() override;

 private:
  std::shared_ptr<EditingPanelView> editingPanel_;
};

/// Styles a tab bar: tints, a background image with no shadow line, and an optional one-point
/// line along the top edge, long enough for `screen` in either orientation.
class TabBarDecorator {
 public:
  static void decorate(platform::TabBar& tabBar, const platform::DynamicColor& tintColor,
                       const platform::DynamicColor& unselectedTintColor,
                       std::optional<platform::Color> topLineColor,
                       std::shared_ptr<const platform::Image> backgroundImage,
                       const platform::Screen& screen);
  static void decorate(platform::TabBar& tabBar, const TabBarStyle& style,
                       const platform::Screen& screen) {
    decorate(tabBar, style.tintColor, style.unselectedItemTintColor, style.topLineColor,
             style.backgroundImage, screen);
  }
};

class TabBarControllerWrapper final : public ITabsController,
                                      public platform::TabBarControllerDelegate,
                                      public std::enable_shared_from_this<TabBarControllerWrapper> {
 public:
  /// Makes itself the tab bar controller's delegate.
  static std::shared_ptr<TabBarControllerWrapper> create(
      std::shared_ptr<MainTabBarController> tabBar);

  void setOnTabChanged(std::function<void(TabIndices)> callback) override {
    onTabChanged_ = std::move(callback);
  }
  std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers()
      const override;
  void setControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) override;
  std::shared_ptr<platform::ViewController> rootController() const override { return tabBar_; }
  std::shared_ptr<EditingPanelOperable> editingPanelOperator() const override { return tabBar_; }
  /// Selects the tab and reports once; an index outside the installed tabs is ignored.
  void select(int index) override;
  int selectedIndex() const { return selectedIndex_; }

  void didSelect(platform::TabBarController&, platform::ViewController&) override;

 private:
  explicit TabBarControllerWrapper(std::shared_ptr<MainTabBarController> tabBar)
      : tabBar_(std::move(tabBar)) {}

  std::function<void(TabIndices)> onTabChanged_;
  std::shared_ptr<MainTabBarController> tabBar_;
  int selectedIndex_ = 0;
};

}  // namespace korvane
