/*
 * Shows the orientation choices and stores the one picked. The data source is created at the first
 * appearance and reloaded at each one; a tapped row comes back through its callback to choose().
 * That method writes the setting first and then reloads, because the check mark is drawn from the
 * stored value.
 */
#include "app/modules/settings/orientation_settings_view_controller.hpp"

#include "app/kit/localization_key.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/kit/settings_table_scene.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/table_data_source.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/settings/orientation_settings_operator.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

// A phone gets rows of 44 with 24 above them, other devices 60 and 10. The offset between sections
// stays at its default of 0.
OrientationSettingsLayout OrientationSettingsLayout::make(bool phone) {
  OrientationSettingsLayout layout;
  layout.rowHeight = phone ? 44 : 60;
  layout.topSectionOffset = phone ? 24 : 10;
  layout.appliesLock = !phone;
  return layout;
}

void OrientationSettingsViewController::registerScene() {
  addSettingsTableScene<OrientationSettingsViewController>("Settings");
}

std::shared_ptr<OrientationSettingsViewController> OrientationSettingsViewController::make(
    std::shared_ptr<IUserSettings> settings, ScreenEnvironment environment) {
  auto screen = instantiateByTypeName<OrientationSettingsViewController>(
      Storyboards::settings(environment.idiom));
  // Set before the view loads, since viewDidLoad picks the layout from the environment.
  screen->settings_ = std::move(settings);
  screen->environment_ = std::move(environment);
  return screen;
}

void OrientationSettingsViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  layout_ = OrientationSettingsLayout::make(environment_.isPhone());
  setTitle(localized(LocalizationKey::settingsOrientationLock));
  navigationItem()->setLargeTitleDisplayMode(
      platform::NavigationItem::LargeTitleDisplayMode::never);
  auto& table = platform::requireOutlet(tableView, "tableView");
  table.setAlwaysBounceVertical(true);
  table.setTableFooterView(platform::View::create(platform::Rect::make(0, 0, 0, 1)));
  table.setSectionHeaderTopPadding(0);
}

void OrientationSettingsViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  // Created here and not in viewDidLoad, and only once; coming back to the screen reuses it, and
  // the reload below picks up a lock changed in the meantime.
  if (!dataSource_) {
    auto source = TableDataSource<OrientationLockType>::create(
        platform::requireOutlet(std::weak_ptr<platform::TableView>(tableView), "tableView"),
        std::make_shared<OrientationSettingsOperator>(settings_, layout_.rowHeight),
        layout_.topSectionOffset, layout_.defaultSectionsOffset, environment_.idiom);
    // The screen owns the data source, which holds this callback; a strong pointer here would form
    // a cycle and neither would be freed.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    source->setOnOptionSelected([weak](const OrientationLockType& lock) {
      if (auto self = weak.lock())
        static_cast<OrientationSettingsViewController&>(*self).choose(lock);
    });
    dataSource_ = source;
  }
  dataSource_->reload();
}

void OrientationSettingsViewController::choose(OrientationLockType lock) {
  if (settings_->orientationLockType() == lock) return;
  settings_->setOrientationLockType(lock);
  // The check covers a call to this public method before the first appearance, when there is no
  // data source yet.
  if (dataSource_) dataSource_->reload();
  if (!layout_.appliesLock) return;
  // Without an orientation control the lock is stored but not applied. The pad idiom can be fixed
  // in the call because phones have already returned above.
  if (auto* control = environment_.orientationControl) {
    control->orientation().applyOrientationMask(
        orientationMask(lock, platform::UserInterfaceIdiom::pad));
  }
}

}  // namespace korvane
