#pragma once

// WidgetViewController: the Today widget's principal controller. It shows the recorder's state,
// the trip's distance and its time from the payload the app keeps under "kUIKitWidgetData" in
// the shared suite, follows that key while visible and opens the app on a tap.
//
// Design note.
//  1. The widget observes the key only while visible: viewWillAppear sets the provider's block
//     (which reloads at once, then at every change), viewDidDisappear clears it. The provider
//     holds one registration at most and ends it when it is destroyed, so appearing twice never
//     doubles the reloads and a controller destroyed while visible leaves no observer behind.
//  2. The block holds the controller weakly: a change after the controller is gone does nothing.
//  3. A reload with nothing stored, or a payload that does not decode, shows the ready state with
//     empty texts; widgetPerformUpdate always reports new data.
//  4. The widget writes nothing to the suite.
// Main thread only (the suite's change notifications arrive on the main loop).

#include <memory>
#include <optional>
#include <string>

#include "app/bridge/shared/app_group_defaults_storage.hpp"
#include "app/bridge/shared/ui_kit_widget_provider.hpp"
#include "extensions/tamsel/info_data_source.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/localization/localization.hpp"
#include "platform/today/today_widget_controller.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

class WidgetViewController final : public platform::today::TodayWidgetController {
 public:
  /// The height the widget's layout asks for: three rows and the table's 1-point footer.
  static constexpr double kLayoutHeight = 3 * WidgetInfoTableCell::kRowHeight + 1;

  /// `suite` is the shared suite (a storage over it sweeps stale keys when made); `texts` the
  /// widget's own localisation table.
  WidgetViewController(std::shared_ptr<platform::UserDefaults> suite,
                       std::shared_ptr<const platform::LocalizationTable> texts);

  /// The layout's view (registered under the controller's type name).
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void widgetPerformUpdate(
      std::function<void(platform::today::WidgetUpdateResult)> completion) override;
  /// Opens "orrashi-korvane://" in the app through the extension context; without one, nothing.
  void viewTapAction();

  /// The outlet; setting it sets the table up (footer, no selection, data source and delegate).
  std::shared_ptr<platform::TableView> tableView() const { return tableView_.lock(); }
  void setTableView(const std::shared_ptr<platform::TableView>& table);

  InfoDataSource& dataSource() const { return *dataSource_; }
  UIKitWidgetProvider& provider() const { return *provider_; }
  /// How many times the widget has reloaded.
  int reloadCount() const { return reloads_; }
  /// Runs after every reload, once the table shows the new rows (the Today view redraws then).
  void setDidReload(std::function<void()> didReload) { didReload_ = std::move(didReload); }

 private:
  void reloadWidget();

  std::weak_ptr<platform::TableView> tableView_;
  std::shared_ptr<InfoDataSource> dataSource_;
  std::shared_ptr<UIKitWidgetProvider> provider_;
  std::optional<std::string> appURL_;  // built on first use
  int reloads_ = 0;
  std::function<void()> didReload_;
};

}  // namespace korvane
