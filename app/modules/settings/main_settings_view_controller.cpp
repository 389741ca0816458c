/*
 * Runs the main settings screen: it sets up the table, shows the rows once the account status is
 * known, and carries out what the user picks. Choices arrive in handle(), which forwards plain
 * rows, writes segment values and starts the sync flow. Turning sync on goes through checkAccount
 * and switchSyncOn, turning it off through a confirming alert; both then write the flag and call
 * reloadStore, which ends in storeDidReload or restoreAfterFailedReload. The stored flag is the
 * source of truth, so paths that give up call reloadRows to bring the switch back in line with it.
 */
#include "app/modules/settings/main_settings_view_controller.hpp"

#include <filesystem>

#include "app/kit/alert_presenting.hpp"
#include "app/kit/settings_table_scene.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/settings/main_settings_data_source.hpp"
#include "app/modules/settings/main_settings_operator.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/dispatch_queue.hpp"
#include "platform/ui/navigation_bar.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

// The trip every install once kept locally under identifier 0; it must not reach the cloud.
constexpr std::uint64_t kMainSettingsLocalRouteIdentifier = 0;

}  // namespace

// Only the values that depend on the device are set; the top offset of 0 and the table header
// height of 10 keep their defaults. A phone gets 44 between sections and rows of 48, other devices
// 30 and 60.
MainSettingsLayout MainSettingsLayout::make(bool phone) {
  MainSettingsLayout layout;
  layout.defaultSectionsOffset = phone ? 44 : 30;
  layout.rowHeight = MainSettingsOperator::rowHeight(phone);
  return layout;
}

void MainSettingsViewController::registerScene() {
  addSettingsTableScene<MainSettingsViewController>("Settings");
}

std::shared_ptr<MainSettingsViewController> MainSettingsViewController::make(
    MainSettingsServices services, std::function<void(SettingsOption)> onHandle) {
  auto screen = instantiateByTypeName<MainSettingsViewController>(
      Storyboards::settings(services.environment.idiom));
  // The services are moved only after the idiom was read from them above. They must be in place
  // before the view loads, since viewDidLoad takes the environment from them.
  screen->services_ = std::move(services);
  screen->onHandle = std::move(onHandle);
  return screen;
}

void MainSettingsViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  const bool phone = environment().isPhone();
  // Comes before the table setup, which needs the header height, and before reloadRows, which
  // passes the row height and offsets on.
  layout_ = MainSettingsLayout::make(phone);
  setTitle(localized(LocalizationKey::settingsTitle));
  auto item = navigationItem();
  item->setLargeTitleDisplayMode(phone ? platform::NavigationItem::LargeTitleDisplayMode::always
                                       : platform::NavigationItem::LargeTitleDisplayMode::never);
  // The bar's scroll-edge titles over a transparent background, so the black table shows.
  auto navigation = navigationController();
  // Both branches give a value, so the reference keeps a copy alive. Without a navigation
  // controller it is empty and the item gets no appearance of its own.
  const auto& edge = navigation ? navigation->navigationBar()->scrollEdgeAppearance()
                                : std::optional<platform::NavigationBarAppearance>{};
  if (edge) {
    // Starts from a fresh appearance and copies just the title settings, so the bar's own
    // background is not carried over.
    platform::NavigationBarAppearance appearance;
    appearance.configureWithTransparentBackground();
    appearance.titleTextAttributes = edge->titleTextAttributes;
    appearance.largeTitleTextAttributes = edge->largeTitleTextAttributes;
    appearance.titleColor = edge->titleColor;
    item->setScrollEdgeAppearance(appearance);
  } else {
    item->setScrollEdgeAppearance(std::nullopt);
  }
  auto& table = platform::requireOutlet(tableView, "tableView");
  table.setAlwaysBounceVertical(false);
  table.setTableFooterView(platform::View::create(platform::Rect::make(0, 0, 0, 1)));
  table.setTableHeaderView(
      platform::View::create(platform::Rect::make(0, 0, 0, layout_.tableHeaderHeight)));
  // Removes the padding the system may add above section headers, so it does not add to the
  // offsets given to the data source.
  table.setSectionHeaderTopPadding(0);
}

void MainSettingsViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  // The answer itself is ignored, because the operator reads the helper's stored status when the
  // rows are built. This runs at each appearance: the first answer creates the table's rows, later
  // ones refresh them.
  checkAccount([](MainSettingsViewController& screen, bool) {
    // A further block, so the rows are built after whatever else the answer set off.
    std::weak_ptr<platform::ViewController> weak = screen.weak_from_this();
    platform::DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) static_cast<MainSettingsViewController&>(*self).reloadRows();
    });
  });
}

void MainSettingsViewController::checkAccount(
    std::function<void(MainSettingsViewController&, bool)> answer) {
  // The callback may outlive the screen, so it locks a weak pointer first. The downcast is sound
  // because the pointer was taken from this very object.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto deliver = [weak, answer](bool isUnavailable) {
    if (auto self = weak.lock())
      answer(static_cast<MainSettingsViewController&>(*self), isUnavailable);
  };
  // The branch without a helper goes through the queue too, so answer does not run inside this
  // call. It reports true, which takes a switch-on to the no-account alert.
  if (const auto& helper = services_.cloudHelper) {
    helper->checkAccountStatus(deliver);
  } else {
    // Without a cloud there is no account, and the answer comes at once.
    platform::DispatchQueue::main().async([deliver] { deliver(true); });
  }
}

void MainSettingsViewController::reloadRows() {
  // The data source is made once and kept; later calls just ask it to read the sections again.
  if (dataSource_) {
    dataSource_->reload();
    return;
  }
  // Captures the helper and not the screen, so the operator that stores this function does not
  // keep the screen alive. With no helper the status stays empty and the sync row shows off,
  // whatever flag is stored.
  auto accountStatus = [helper = services_.cloudHelper]() -> std::optional<bool> {
    return helper ? helper->isAccountUnavailable() : std::nullopt;
  };
  auto source = TableDataSource<SettingsOption>::create<MainSettingsDataSource>(
      platform::requireOutlet(std::weak_ptr<platform::TableView>(tableView), "tableView"),
      std::make_shared<MainSettingsOperator>(services_.settings, accountStatus, layout_.rowHeight),
      layout_.topSectionOffset, layout_.defaultSectionsOffset, environment().idiom);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  source->setOnOptionSelected([weak](const SettingsOption& option) {
    if (auto self = weak.lock()) static_cast<MainSettingsViewController&>(*self).handle(option);
  });
  dataSource_ = source;
}

// Sorts an option by its kind. Plain rows leave through onHandle if one is set, segment values go
// straight to the settings, and the sync switch only starts a flow: its flag is not written here.
void MainSettingsViewController::handle(const SettingsOption& option) {
  if (option.isPlainRow()) {
    if (onHandle) onHandle(option);
  } else if (const auto* units = std::get_if<SettingsOption::Units>(&option.value)) {
    services_.settings->setSpeedUnitType(units->units);
  } else if (const auto* average = std::get_if<SettingsOption::AverageSpeed>(&option.value)) {
    services_.settings->setAverageSpeedType(average->type);
  } else if (const auto* location = std::get_if<SettingsOption::Location>(&option.value)) {
    services_.settings->setLocationType(location->type);
  } else if (const auto* sync = std::get_if<SettingsOption::ICloudSync>(&option.value)) {
    // Counted for off as well as on, so switching off also outdates a pending switch-on. Example:
    // on takes 1, off takes 2; when the answer for 1 arrives, 1 differs from 2 and sync is not
    // turned on.
    const std::uint64_t toggle = ++syncToggle_;
    if (!sync->isOn) return switchSyncOff();
    checkAccount([toggle](MainSettingsViewController& screen, bool isUnavailable) {
      if (toggle != screen.syncToggle_) return screen.reloadRows();  // superseded
      screen.switchSyncOn(isUnavailable);
    });
  }
  // The segment writes leave the table alone: the control already shows the choice.
}

void MainSettingsViewController::switchSyncOn(bool isAccountUnavailable) {
  // At this point the switch shows on while the stored flag is unchanged. Each alert button below
  // therefore rebuilds the rows, which sets the switch back to the stored state.
  auto reloadRowsAction = [](MainSettingsViewController& screen) { screen.reloadRows(); };
  if (isAccountUnavailable) {
    showAlert(LocalizationKey::alertNoICloudAccessTitle,
              LocalizationKey::alertNoICloudAccessMessage,
              {action(LocalizationKey::actionOK, platform::AlertActionStyle::defaultStyle,
                      reloadRowsAction),
               action(LocalizationKey::alertOpenSettings, platform::AlertActionStyle::defaultStyle,
                      [](MainSettingsViewController& screen) {
                        screen.services_.environment.openAppSettings();
                        screen.reloadRows();
                      })});
    return;
  }
  // The overload with an error code does not throw. If the check fails it returns false, so the
  // store counts as absent and a current route then holds the switch back.
  std::error_code error;
  const bool hasLocalStore =
      std::filesystem::exists(services_.databaseProvider->localStoreURL(), error);
  // Both conditions are needed to refuse: with a local store file present, sync can be turned on
  // even while the recorder has a route.
  if (services_.routeRecorder->route() && !hasLocalStore) {
    showAlert(LocalizationKey::alertTurnLaterICloudSyncTitle,
              LocalizationKey::alertTurnLaterICloudSyncMessage,
              {action(LocalizationKey::actionOK, platform::AlertActionStyle::defaultStyle,
                      reloadRowsAction)});
    return;
  }
  // The old value has to be read before the write, as it is what a failed reload returns to. The
  // flag is written before reloadStore, which reads it from the settings to choose the store.
  const bool before = services_.settings->isICloudSyncEnabled();
  services_.settings->setIsICloudSyncEnabled(true);
  reloadStore(before);
}

// Nothing changes until the user confirms. Cancel rebuilds the rows, since the switch already
// shows off while the flag is still on.
void MainSettingsViewController::switchSyncOff() {
  showAlert(LocalizationKey::alertTurnOffICloudSyncTitle,
            LocalizationKey::alertTurnOffICloudSyncMessage,
            {action(LocalizationKey::actionCancel, platform::AlertActionStyle::cancel,
                    [](MainSettingsViewController& screen) { screen.reloadRows(); }),
             action(LocalizationKey::actionOK, platform::AlertActionStyle::defaultStyle,
                    [](MainSettingsViewController& screen) {
                      // Read when OK is tapped and not when the alert opens, so it is the value
                      // that the next line replaces.
                      const bool before = screen.services_.settings->isICloudSyncEnabled();
                      screen.services_.settings->setIsICloudSyncEnabled(false);
                      screen.reloadStore(before);
                    })});
}

// Expects the new flag to be stored already. Example for switching on: before is false and the
// container is reloaded with true; if that fails, the flag returns to false and the container is
// reloaded with false.
void MainSettingsViewController::reloadStore(bool before) {
  startLoading();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  services_.databaseProvider->reloadContainer(
      services_.settings->isICloudSyncEnabled(),
      [weak, before](platform::Result<void, platform::StoreError> result) {
        if (auto self = weak.lock()) {
          static_cast<MainSettingsViewController&>(*self).storeDidReload(before, std::move(result));
        }
      });
}

void MainSettingsViewController::storeDidReload(
    bool before, platform::Result<void, platform::StoreError> result) {
  // Leaves without stopLoading on purpose: the restoring reload is still to come, and its
  // completion ends the loading state.
  if (!result.ok()) return restoreAfterFailedReload(before);
  if (services_.settings->isICloudSyncEnabled()) removeRouteZero();
  // The rows are rebuilt while touches are still off, so the user cannot act on rows from before
  // the reload.
  reloadRows();
  stopLoading();
}

void MainSettingsViewController::restoreAfterFailedReload(bool before) {
  // The flag goes back to the store the app could open; the loading state lasts until that
  // store is back (invariant 3).
  services_.settings->setIsICloudSyncEnabled(before);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The result of this second reload is not examined. Whichever way it ends, loading stops and the
  // user is told, so a repeated failure neither starts another attempt nor leaves the screen
  // blocked.
  services_.databaseProvider->reloadContainer(
      before, [weak](platform::Result<void, platform::StoreError>) {
        auto self = weak.lock();
        if (!self) return;
        auto& screen = static_cast<MainSettingsViewController&>(*self);
        screen.stopLoading();
        screen.reloadRows();
        // A plain button is enough here, unlike in the other alerts, because the rows were already
        // rebuilt just above.
        screen.showAlert(LocalizationKey::alertWarningTitle,
                         LocalizationKey::alertStoreReloadFailed,
                         {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                                        platform::AlertActionStyle::defaultStyle)});
      });
}

void MainSettingsViewController::removeRouteZero() {
  // The completion needs only the routes service, not the screen, so the list is still refreshed
  // if the screen has gone by then. The weak pointer keeps the pending deletion from extending the
  // service's life.
  std::weak_ptr<ISavedRoutesService> routes = services_.routesService;
  services_.savedStorage->deleteRouteLeavingTombstone(kMainSettingsLocalRouteIdentifier, [routes] {
    // The list re-reads the store, so it does not keep showing the trip.
    platform::DispatchQueue::main().async([routes] {
      if (auto service = routes.lock()) service->reloadRoutes();
    });
  });
}

void MainSettingsViewController::showAlert(
    LocalizationKey title, LocalizationKey message,
    std::vector<std::shared_ptr<platform::AlertAction>> actions) {
  presentAlert(*this, localized(title), localized(message), platform::AlertControllerStyle::alert,
               actions);
}

// The handler receives the screen as an argument, so callers need not capture this, which could
// dangle or keep the screen alive. If the screen is gone when the button is tapped, then is not
// run.
std::shared_ptr<platform::AlertAction> MainSettingsViewController::action(
    LocalizationKey title, platform::AlertActionStyle style,
    std::function<void(MainSettingsViewController&)> then) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  return platform::AlertAction::create(localized(title), style, [weak, then](auto&) {
    if (auto self = weak.lock()) then(static_cast<MainSettingsViewController&>(*self));
  });
}

}  // namespace korvane
