#pragma once

// MainSettingsViewController: the root of the settings tab. Segment changes are written at once;
// the plain rows go to the settings coordinator through onHandle; the cloud-sync switch runs the
// flow that checks the account, guards a recording and reloads the trip store.
//
// States: rows not yet shown (until the first account answer after the first appearance) ->
// idle <-> waiting for the account (after the switch turned on; the table stays usable) ->
// alert shown -> loading (store reload; the indicator spins, touches are off) -> idle.
//
// Invariants:
//   1. The data source is made by the first account answer; before it the table has no rows.
//   2. Every sync toggle gets the next number; an account answer for an older toggle only
//      reloads the rows.
//   3. At most one store reload is in flight: the loading state (which turns touches off)
//      lasts from its start to its completion, including the restoring reload after a failure.
//   4. A failed reload puts the sync flag back to its value before the switch, reloads the store
//      with it, and then tells the user; trip 0 is removed only after a reload with sync on
//      that succeeded.
//   5. Every callback holds the screen weakly; a gone screen makes it do nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/base_controller.hpp"
#include "app/kit/loading_controllable.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/operator_data.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/storage/settings_option.hpp"
#include "platform/foundation/result.hpp"
#include "platform/store/store_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

/// Sizes of the main settings screen (points), by device family.
struct MainSettingsLayout {
  double defaultSectionsOffset = 44;
  double topSectionOffset = 0;
  double tableHeaderHeight = 10;
  double rowHeight = 48;

  static MainSettingsLayout make(bool phone);
};

class CloudKitHelper;
class DatabaseProvider;
class IRouteRecorder;
class ISavedRoutesService;
class IUserSettings;
class LocalStorage;

/// What the settings screen uses: the settings it shows and stores, the store it reloads when
/// sync is switched, the recording that keeps sync off, the saved list and storage the local
/// trip is removed through, the cloud account (none: no account), and the environment the
/// settings page opens in.
struct MainSettingsServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<LocalStorage> savedStorage;
  std::shared_ptr<CloudKitHelper> cloudHelper;
  ScreenEnvironment environment;
};

class MainSettingsViewController : public BaseController, public LoadingControllable {
 public:
  static constexpr std::string_view typeName = "MainSettingsViewController";
  /// Adds the scene to the app bundle's "Settings" storyboard.
  static void registerScene();

  /// The screen from the "Settings" storyboard, with the coordinator's handler of plain rows.
  static std::shared_ptr<MainSettingsViewController> make(
      MainSettingsServices services, std::function<void(SettingsOption)> onHandle);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotate() const override { return false; }
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::portrait();
  }

  /// Where the data source's selection and the cells' controls end.
  void handle(const SettingsOption& option);

  const MainSettingsLayout& layout() const { return layout_; }
  /// None until the first account answer (invariant 1).
  const std::shared_ptr<IDataSource>& dataSource() const { return dataSource_; }

  std::shared_ptr<platform::TableView> tableView;  // strong outlet
  std::function<void(SettingsOption)> onHandle;

 protected:
  std::shared_ptr<platform::View> loadingHostView() override { return view(); }

 private:
  /// Asks for the account status; `answer` gets whether the account is unavailable, on the main
  /// queue, while the screen lives.
  void checkAccount(std::function<void(MainSettingsViewController&, bool)> answer);
  /// Rebuilds the rows, making the data source on first use.
  void reloadRows();
  void switchSyncOn(bool isAccountUnavailable);
  void switchSyncOff();
  /// Reloads the store with the stored sync flag; `before` is the flag before the switch.
  void reloadStore(bool before);
  void storeDidReload(bool before, platform::Result<void, platform::StoreError> result);
  void restoreAfterFailedReload(bool before);
  void removeRouteZero();
  void showAlert(LocalizationKey title, LocalizationKey message,
                 std::vector<std::shared_ptr<platform::AlertAction>> actions);
  /// An alert button that holds the screen weakly and runs `then` on it.
  std::shared_ptr<platform::AlertAction> action(
      LocalizationKey title, platform::AlertActionStyle style,
      std::function<void(MainSettingsViewController&)> then);

  MainSettingsServices services_;
  MainSettingsLayout layout_;
  std::shared_ptr<IDataSource> dataSource_;
  std::uint64_t syncToggle_ = 0;  // invariant 2
};

}  // namespace korvane
