/*
 * Shows the saved trips as a collection and runs the edit mode in which trips are selected for
 * export or deletion. make() fills in the services and hooks before the view loads; viewDidLoad()
 * sets up the layout and the subscriptions, and the data source is made at first use, once the
 * collection exists. The edit flag lives in the data source; toggleEditingState() changes it and
 * brings cards, bar buttons and the editing panel in line. The data source then reports selection
 * changes back here, where they set the panel's buttons. Edit mode ends when the screen disappears
 * or the application resigns active.
 */
#include "app/modules/trip_log/trip_log_view_controller.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/saved_trip/read_only_refusal.hpp"
#include "app/modules/saved_trip/trip_store_alerts.hpp"
#include "app/storage/database_provider.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

using platform::Rect;

namespace {

// Content insets of the collection (points).
constexpr double kTripLogTopInset = 18;
constexpr double kTripLogPhoneSideInset = 16;
constexpr double kTripLogTabletSideInset = 20;
constexpr double kTripLogBottomInset = 10;

// The scene: the screen's view is its collection, which fills it.
void addTripLogScene() {
  addSceneToBothVariants("TripLog", std::string(TripLogViewController::typeName), [] {
    platform::Scene scene;
    scene.controller = std::make_shared<TripLogViewController>();
    scene.loadView = [](platform::ViewController& controller) {
      auto& screen = static_cast<TripLogViewController&>(controller);
      auto root = platform::View::create(Rect::make(0, 0, 390, 844));
      auto collection = std::make_shared<platform::CollectionView>(root->bounds());
      collection->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                      platform::AutoresizingMask::flexibleHeight);
      collection->setAccessibilityIdentifier(std::string(kTripLogTableIdentifier));
      root->addSubview(collection);
      screen.collectionView = collection;
      screen.setView(root);
    };
    return scene;
  });
}

// Hands each change of the saved trips to the screen's data source, once it exists.
class TripLogRoutesFollower final : public SavedRoutesServiceObserver {
 public:
  explicit TripLogRoutesFollower(std::weak_ptr<TripLogViewController> screen)
      : screen_(std::move(screen)) {}
  // The entry handed over is not used: the data source reads the whole list again from the
  // service.
  void savedRoutesDidAdd(const trellium::RoutePtr&) override { reload(); }
  void savedRoutesDidUpdate(const trellium::RoutePtr&) override { reload(); }
  void savedRoutesDidRemove() override { reload(); }
  void savedRoutesDidMerge() override { reload(); }
  // A new preview leaves the list as it is, so reload() would stop at its unchanged check; the
  // card is configured again instead.
  void savedRoutesDidRenderPreview(const trellium::RoutePtr& route) override {
    if (auto source = dataSource()) source->showPreview(route);
  }
  void savedRoutesDidLoadPreviews() override {
    if (auto source = dataSource()) source->showPreviews();
  }

 private:
  std::shared_ptr<TripLogDataSource> dataSource() const {
    auto screen = screen_.lock();
    // Does not create the data source: changes that arrive before the first appearance are picked
    // up by the reload in viewWillAppear().
    return screen ? screen->existingDataSource() : nullptr;
  }
  void reload() {
    if (auto source = dataSource()) source->reload();
  }

  std::weak_ptr<TripLogViewController> screen_;
};

}  // namespace

// Has to run before make(), which instantiates the screen by the type name registered here.
void TripLogViewController::registerScene() {
  addTripLogScene();
}

std::shared_ptr<TripLogViewController> TripLogViewController::make(
    TripLogServices services, std::weak_ptr<EditingPanelOperable> panelOperator,
    std::function<void(const trellium::RoutePtr&)> onDetails,
    std::function<void(const trellium::RoutePtr&)> onExport,
    std::function<void(const std::vector<trellium::RoutePtr>&)> onStatistics) {
  // The idiom is read before services is moved away below.
  auto screen = instantiateByTypeName<TripLogViewController>(
      Storyboards::tripLog(services.environment.idiom));
  // Must be set before the view loads: viewDidLoad() uses the notification center and the trips
  // service from it.
  screen->services_ = std::move(services);
  screen->panelOperator_ = std::move(panelOperator);
  screen->onDetails_ = std::move(onDetails);
  screen->onExport_ = std::move(onExport);
  screen->onStatistics_ = std::move(onStatistics);
  return screen;
}

void TripLogViewController::localize() {
  setTitle(localized(LocalizationKey::tripLogTitle));
  navigationItem()->setBackButtonTitle(localized(LocalizationKey::tripLogBackTitle));
}

const std::shared_ptr<platform::BarButtonItem>& TripLogViewController::editButtonItem() {
  // One button is made and kept; each call gives it the Edit title and its action again, so a call
  // during edit mode would lose the Cancel title.
  if (!editButtonItem_) editButtonItem_ = platform::BarButtonItem::withTitle("");
  editButtonItem_->setTitle(localized(LocalizationKey::actionEdit));
  // The screen owns the button, so a strong reference in its action would form a cycle and keep
  // both alive.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  editButtonItem_->setAction([weak](platform::BarButtonItem&) {
    if (auto self = std::static_pointer_cast<TripLogViewController>(weak.lock())) {
      self->toggleEditingState();
    }
  });
  return editButtonItem_;
}

void TripLogViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  const bool phone = services_.environment.isPhone();
  auto& item = *navigationItem();
  item.setLargeTitleDisplayMode(phone ? platform::NavigationItem::LargeTitleDisplayMode::always
                                      : platform::NavigationItem::LargeTitleDisplayMode::never);
  item.setRightBarButtonItem(editButtonItem());

  auto& collection = platform::requireOutlet(collectionView, "collectionView");
  collection.setClipsToBounds(true);
  collection.setAllowsMultipleSelection(true);
  const double side = phone ? kTripLogPhoneSideInset : kTripLogTabletSideInset;
  collection.setContentInset(
      platform::EdgeInsets{kTripLogTopInset, side, kTripLogBottomInset, side});
  // At rest the content starts inside the insets.
  collection.setContentOffset(platform::Point{-side, -kTripLogTopInset});
  collection.setAlwaysBounceVertical(true);
  if (phone) {
    auto background = std::make_shared<platform::ImageView>(imageNamed("backgroundWithGradient"));
    background->setContentMode(platform::ContentMode::scaleAspectFill);
    collection.setBackgroundView(background);
  }
  if (!phone) {
    // A negative bottom inset of the navigation stack's parent would pull the cards under the
    // tab bar.
    auto navigation = navigationController();
    auto parent = navigation ? navigation->parent() : nullptr;
    // A bottom inset of -20 becomes 0 and the other three sides keep their values; zero or more is
    // left alone.
    if (parent && parent->additionalSafeAreaInsets().bottom < 0) {
      platform::EdgeInsets insets = parent->additionalSafeAreaInsets();
      insets.bottom = 0;
      parent->setAdditionalSafeAreaInsets(insets);
    }
  }
  platform::NotificationCenter& center = *services_.environment.notificationCenter;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  resignActiveObserver_ = center.addObserver(
      platform::ApplicationNotifications::willResignActive, [weak](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<TripLogViewController>(weak.lock())) {
          self->turnOffEditingStateIfNeeded();
        }
      });
  // Subscribed when the view loads, not at each appearance, so the log also follows changes while
  // another screen covers it.
  routesListener_ = std::make_shared<TripLogRoutesFollower>(
      std::static_pointer_cast<TripLogViewController>(shared_from_this()));
  routesSubscription_ = services_.routesService->addObserver(routesListener_);
}

TripLogDataSource& TripLogViewController::dataSource() {
  // Made once, on first use, which needs a loaded view. The data source holds its delegate weakly,
  // so the screen can own it without a cycle.
  if (!dataSource_) {
    auto collection = collectionView;
    if (!collection) platform::fatalError("Outlet 'collectionView' is not connected");
    dataSource_ = std::make_shared<TripLogDataSource>(
        collection, services_.routesService, services_.unitsProvider, services_.environment.idiom,
        services_.databaseProvider);
    collection->setDataSource(dataSource_);
    collection->setCollectionDelegate(dataSource_);
    // Set before the first reload, which reports through the delegate whether there is anything to
    // edit.
    dataSource_->setDelegate(std::static_pointer_cast<TripLogViewController>(shared_from_this()));
  }
  return *dataSource_;
}

void TripLogViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  // Catches changes of the units and of the store's state, of which the follower gets no call.
  // With nothing changed this costs a comparison and the cards stay.
  dataSource().reload();
}

void TripLogViewController::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  // Laid out by now: the next screen's previews are decoded before the first scroll.
  dataSource().decodePreviewsAhead();
  if (services_.databaseProvider->isLoaded()) return;
  // A store that failed to load is told as the start gates tell it; one that loads asks for
  // patience: once while it stands or waits, and only while the log is shown when its turn
  // comes.
  if (storeAlert_.lock()) return;
  // The alert is held weakly: once it is gone, a later appearance with a store still not loaded
  // can present a new one.
  storeAlert_ = presentStoreNotReadyAlert(*this, *services_.databaseProvider, WhenHidden::drops);
}

void TripLogViewController::viewWillDisappear(bool animated) {
  BaseController::viewWillDisappear(animated);
  if (isViewLoaded()) turnOffEditingStateIfNeeded();
}

void TripLogViewController::viewWillTransition(platform::Size size,
                                               platform::TransitionCoordinator& coordinator) {
  BaseController::viewWillTransition(size, coordinator);
  // Card sizes are worked out from the collection's bounds, so they have to be asked for again.
  // The check covers a size change that comes before the view has loaded.
  if (collectionView) collectionView->invalidateLayout();
}

// --- edit mode ---

std::shared_ptr<platform::BarButtonItem> TripLogViewController::makeBarButton(
    LocalizationKey titleKey, void (TripLogViewController::*action)()) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  return platform::BarButtonItem::withTitle(
      localized(titleKey), platform::BarButtonItemStyle::plain,
      [weak, action](platform::BarButtonItem&) {
        if (auto self = std::static_pointer_cast<TripLogViewController>(weak.lock())) {
          ((*self).*action)();
        }
      });
}

void TripLogViewController::toggleEditingState() {
  auto& source = dataSource();
  source.isEditing = !source.isEditing;
  // Reads the flag just changed, so it comes after the line above. It also clears the selection,
  // both on entering and on leaving edit mode.
  source.updateEditingState();
  auto& item = *navigationItem();
  auto right = item.rightBarButtonItem();
  auto panel = panelOperator_.lock();
  if (source.isEditing) {
    if (right) {
      right->setStyle(platform::BarButtonItemStyle::done);
      right->setTitle(localized(LocalizationKey::actionCancel));
    }
    item.setLeftBarButtonItem(makeBarButton(LocalizationKey::actionSelectAll,
                                            &TripLogViewController::selectButtonAction));
    if (panel) {
      // Nothing is selected at this point, so the panel comes up with both actions off.
      panel->setExportEnabled(false);
      panel->setDeleteEnabled(false);
      panel->showEditingPanel(std::static_pointer_cast<TripLogViewController>(shared_from_this()));
    }
  } else {
    if (right) {
      right->setStyle(platform::BarButtonItemStyle::plain);
      right->setTitle(localized(LocalizationKey::actionEdit));
    }
    item.setLeftBarButtonItem(nullptr);
    if (panel) panel->hideEditingPanel();
  }
}

void TripLogViewController::turnOffEditingStateIfNeeded() {
  // Without the check a second call would turn edit mode on again. Calls can follow each other,
  // for example after a deletion and then on disappearing.
  if (isEditing()) toggleEditingState();
}

void TripLogViewController::selectButtonAction() {
  auto& collection = *collectionView;
  const std::size_t count = dataSource().routesArray().size();
  for (std::size_t row = 0; row < count; ++row) {
    collection.selectItem({TripLogDataSource::trips, row}, true);
  }
  // Called directly, so that the left button and the panel follow without relying on selectItem()
  // to report each card.
  didSelectAllRoutes();
}

void TripLogViewController::deselectButtonAction() {
  auto& collection = *collectionView;
  const std::size_t count = dataSource().routesArray().size();
  for (std::size_t row = 0; row < count; ++row) {
    collection.deselectItem({TripLogDataSource::trips, row}, false);
  }
  didDeselectAllRoutes();
}

void TripLogViewController::setExportEnabledBySelection() {
  if (auto panel = panelOperator_.lock()) {
    // Export takes exactly one trip: none or two selected turn it off.
    panel->setExportEnabled(dataSource().selectedRoutes().size() == 1);
  }
}

void TripLogViewController::didChangeSelection() {
  setExportEnabledBySelection();
  // Reached after a card was selected, so there is something to delete and no count is needed.
  if (auto panel = panelOperator_.lock()) panel->setDeleteEnabled(true);
}

void TripLogViewController::didSelectAllRoutes() {
  navigationItem()->setLeftBarButtonItem(makeBarButton(
      LocalizationKey::actionDeselectAll, &TripLogViewController::deselectButtonAction));
  // In a log with a single trip, selecting it selects all, and export is still turned on here
  // because the count is 1.
  didChangeSelection();
}

void TripLogViewController::didDeselectRoute() {
  navigationItem()->setLeftBarButtonItem(
      makeBarButton(LocalizationKey::actionSelectAll, &TripLogViewController::selectButtonAction));
  // At least one card is still selected, so delete stays as it was; going from two to one turns
  // export on.
  setExportEnabledBySelection();
}

void TripLogViewController::didDeselectAllRoutes() {
  navigationItem()->setLeftBarButtonItem(
      makeBarButton(LocalizationKey::actionSelectAll, &TripLogViewController::selectButtonAction));
  if (auto panel = panelOperator_.lock()) {
    panel->setExportEnabled(false);
    panel->setDeleteEnabled(false);
  }
}

void TripLogViewController::exportSelected() {
  const auto selected = dataSource().selectedRoutes();
  if (selected.size() == 1 && onExport_) onExport_(selected.front());
}

void TripLogViewController::removeSelected() {
  // A refused change ends here, before the account is asked or the delete alert shown.
  if (!changeAllowed(*services_.routesService, *this)) return;
  // The pending request keeps the screen alive until it answers.
  auto self = std::static_pointer_cast<TripLogViewController>(shared_from_this());
  auto reply = [self](bool isUnavailable) { self->showDeleteAlert(isUnavailable); };
  if (accountStatusCheck) {
    accountStatusCheck(std::move(reply));
  } else {
    // With no check set, the account counts as unavailable, which decides the wording of the alert
    // but not whether it is shown.
    reply(true);
  }
}

void TripLogViewController::showDeleteAlert(bool accountUnavailable) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto remove = [weak](platform::AlertAction&) {
    auto self = std::static_pointer_cast<TripLogViewController>(weak.lock());
    if (!self) return;
    // The removal comes first: turning edit mode off clears the selection, and removeSelected()
    // would then find nothing. The selection is read at this tap, so if edit mode ended while the
    // alert stood, no trip is removed.
    self->dataSource().removeSelected();
    self->turnOffEditingStateIfNeeded();
  };
  std::vector<std::shared_ptr<platform::AlertAction>> actions = {
      platform::AlertAction::create(localized(LocalizationKey::actionCancel),
                                    platform::AlertActionStyle::cancel),
      platform::AlertAction::create(localized(LocalizationKey::actionYes),
                                    platform::AlertActionStyle::defaultStyle, remove)};
  if (accountUnavailable) {
    presentAlert(*this, std::string(), localized(LocalizationKey::alertDeleteRoutesTitle),
                 platform::AlertControllerStyle::alert, actions);
  } else {
    presentAlert(*this, localized(LocalizationKey::alertDeleteRoutes),
                 localized(LocalizationKey::alertDeleteRoutesInICloud),
                 platform::AlertControllerStyle::alert, actions);
  }
}

// --- data source delegate ---

void TripLogViewController::didSelectRoute(const trellium::RoutePtr& route) {
  // A hook left empty makes the tap do nothing.
  if (onDetails_) onDetails_(route);
}

void TripLogViewController::didSelectStatistics(const std::vector<trellium::RoutePtr>& routes) {
  if (onStatistics_) onStatistics_(routes);
}

void TripLogViewController::setEditButtonEnabled(bool enabled) {
  // Reached from the data source's reload(), with true when the list holds at least one trip.
  if (auto right = navigationItem()->rightBarButtonItem()) right->setEnabled(enabled);
}

}  // namespace korvane
