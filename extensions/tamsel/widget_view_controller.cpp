/*
 * Connects the stored widget data to the table. Loading the view runs the registered layout
 * builder, which calls back into setTableView(); from then on every refresh, whether from the
 * provider's block or from the system's update request, goes through reloadWidget(). That method
 * updates the data source before the table reads it again.
 */
#include "extensions/tamsel/widget_view_controller.hpp"

#include "app/bridge/shared/app_group.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

WidgetViewController::WidgetViewController(std::shared_ptr<platform::UserDefaults> suite,
                                           std::shared_ptr<const platform::LocalizationTable> texts)
    : dataSource_(std::make_shared<InfoDataSource>(std::move(texts))) {
  const auto storage = std::make_shared<AppGroupDefaultsStorage>(std::move(suite));
  // One storage object fills both of the provider's storage parameters, so both work on the same
  // suite.
  provider_ = std::make_shared<UIKitWidgetProvider>(storage, storage);
}

void WidgetViewController::loadView() {
  const platform::Nib layout{"WidgetViewController"};
  auto views = layout.instantiate(*this);
  if (views.empty()) platform::fatalError("The Today widget's layout has no view");
  setView(views.front());
}

// A null table just clears the outlet. The 1-point footer is the extra point counted in
// kLayoutHeight.
void WidgetViewController::setTableView(const std::shared_ptr<platform::TableView>& table) {
  tableView_ = table;
  if (!table) return;
  table->setTableFooterView(platform::View::create(platform::Rect::make(0, 0, 0, 1)));
  table->setAllowsSelection(false);
  table->setTableDelegate(dataSource_);
  table->setDataSource(dataSource_);
}

void WidgetViewController::viewWillAppear(bool animated) {
  TodayWidgetController::viewWillAppear(animated);
  provider_->setUpdateNotificationBlock(
      [weak = std::weak_ptr<WidgetViewController>(
           std::static_pointer_cast<WidgetViewController>(shared_from_this()))] {
        if (const auto controller = weak.lock()) controller->reloadWidget();
      });
}

void WidgetViewController::viewDidDisappear(bool animated) {
  TodayWidgetController::viewDidDisappear(animated);
  // An empty function takes the place of the block, which ends the updates.
  provider_->setUpdateNotificationBlock({});
}

void WidgetViewController::widgetPerformUpdate(
    std::function<void(platform::today::WidgetUpdateResult)> completion) {
  reloadWidget();
  if (completion) completion(platform::today::WidgetUpdateResult::newData);
}

void WidgetViewController::viewTapAction() {
  const auto& context = extensionContext();
  if (!context) return;
  if (!appURL_) appURL_ = std::string(kAppOpenURL);
  context->open(*appURL_);
}

// The order matters: items first, then the table, then the callback, which may rely on the new
// rows. Without a table the data is still updated and the callback still runs.
void WidgetViewController::reloadWidget() {
  ++reloads_;
  dataSource_->update(provider_->storedWidgetData().value_or(WidgetData::defaultValue()));
  if (const auto table = tableView()) table->reloadData();
  if (didReload_) didReload_();
}

}  // namespace korvane
