#pragma once

// TripLogViewController: the first tab: the saved trips in one scrolling collection (statistics
// row, trip cards with previews, the empty-log row), as the saved-routes service lists them,
// with an edit mode to export one trip or delete several.
//
// States: browsing <-> editing, moved by toggleEditingState(); editing also ends on a confirmed
// deletion, when the screen is about to disappear and when the app resigns active
// (turnOffEditingStateIfNeeded()). The edit flag itself is the data source's isEditing.
// Invariants:
//   1. Editing: the right button reads "Action__Cancel" (done style), the left button is select
//      all or deselect all, the panel is shown; browsing: "Action__Edit" (plain), no left
//      button, the panel hidden. Every end of editing clears the selection.
//   2. The panel host and the data source's delegate are held weakly; the hooks strongly (the
//      coordinator's hooks hold it weakly, so there is no cycle).
//   3. A deletion confirmed after editing ended deletes nothing: the selection it would delete
//      was cleared when editing ended.
//   4. Once its view has loaded, the list follows the saved-routes service at once: trips
//      added, renamed, removed or merged (arriving or going through the cloud mirror), and a
//      preview rendered shows on its card. The service applies the store's changes to its list,
//      so an appearance reads nothing from the store, and rebuilds the rows only when the list
//      or the units changed meanwhile.
//   5. An appearance while the store is not loaded tells why in the start gates' words
//      (presentStoreNotReadyAlert), one alert at a time: none while the last one stands or waits,
//      and one whose turn comes when the log is no longer shown is dropped.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/kit/base_controller.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/trip_log/editing_panel_operable.hpp"
#include "app/modules/trip_log/editing_panel_view.hpp"
#include "app/modules/trip_log/trip_log_data_source.hpp"
#include "app/storage/saved_routes_service_observer.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/collection_view.hpp"
#include "platform/ui/navigation_item.hpp"

namespace korvane {

class DatabaseProvider;

/// What the trip log reads: the saved trips, whether the store has loaded, and the units of the
/// cards.
struct TripLogServices {
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  /// Where the app's resign-active notice comes from.
  ScreenEnvironment environment;
};

class TripLogViewController : public BaseController,
                              public TripLogDataSourceDelegate,
                              public EditingPanelDelegate {
 public:
  static constexpr std::string_view typeName = "TripLogViewController";
  /// Asks whether the cloud account is unavailable; the reply comes on the main queue.
  using AccountStatusCheck = std::function<void(std::function<void(bool isUnavailable)>)>;

  /// Adds the scene to the "TripLog" storyboard.
  static void registerScene();
  /// The screen from the "TripLog" storyboard with its panel host and hooks (view not loaded).
  static std::shared_ptr<TripLogViewController> make(
      TripLogServices services, std::weak_ptr<EditingPanelOperable> panelOperator,
      std::function<void(const trellium::RoutePtr&)> onDetails,
      std::function<void(const trellium::RoutePtr&)> onExport,
      std::function<void(const std::vector<trellium::RoutePtr>&)> onStatistics);

  /// How the delete alert learns the account status; none: the account counts as unavailable.
  AccountStatusCheck accountStatusCheck;

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void localize() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewWillTransition(platform::Size size,
                          platform::TransitionCoordinator& coordinator) override;
  bool shouldAutorotate() const override { return false; }
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::portrait();
  }

  /// The edit button: titled "Action__Edit", toggling edit mode (set again on every read).
  const std::shared_ptr<platform::BarButtonItem>& editButtonItem();
  /// Made on first use (the view must be loaded).
  TripLogDataSource& dataSource();
  /// The data source if it was made (none before the first appearance).
  const std::shared_ptr<TripLogDataSource>& existingDataSource() const { return dataSource_; }
  bool isEditing() const { return dataSource_ && dataSource_->isEditing; }

  // --- edit mode ---
  void toggleEditingState();
  void turnOffEditingStateIfNeeded();
  void selectButtonAction();
  void deselectButtonAction();
  void exportSelected() override;
  void removeSelected() override;

  // --- TripLogDataSourceDelegate ---
  void didSelectRoute(const trellium::RoutePtr& route) override;
  void didSelectStatistics(const std::vector<trellium::RoutePtr>& routes) override;
  void setEditButtonEnabled(bool enabled) override;
  void didSelectAllRoutes() override;
  void didChangeSelection() override;
  void didDeselectRoute() override;
  void didDeselectAllRoutes() override;

  std::shared_ptr<platform::CollectionView> collectionView;  // strong outlet

 private:
  std::shared_ptr<platform::BarButtonItem> makeBarButton(LocalizationKey titleKey,
                                                         void (TripLogViewController::*action)());
  void setExportEnabledBySelection();
  void showDeleteAlert(bool accountUnavailable);

  TripLogServices services_;
  std::weak_ptr<EditingPanelOperable> panelOperator_;
  std::function<void(const trellium::RoutePtr&)> onDetails_;
  std::function<void(const trellium::RoutePtr&)> onExport_;
  std::function<void(const std::vector<trellium::RoutePtr>&)> onStatistics_;
  std::shared_ptr<TripLogDataSource> dataSource_;
  std::shared_ptr<platform::BarButtonItem> editButtonItem_;
  platform::ObserverToken resignActiveObserver_;
  std::shared_ptr<SavedRoutesServiceObserver> routesListener_;  // the service holds it weakly
  platform::Subscription routesSubscription_;
  std::weak_ptr<platform::AlertController> storeAlert_;  // the store's alert, standing or waiting
};

}  // namespace korvane
