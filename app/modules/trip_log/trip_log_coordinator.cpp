/*
 * Opens the screens reached from the trip log and decides how each one appears. Details and
 * statistics are pushed on the tab's navigation controller, the map with graphs covers the full
 * screen, and export, report and share go through presentSheet(). start() puts the trip log at the
 * root and gives it hooks; a tap there comes back to a show method, which builds the next screen
 * with hooks of its own. These hooks hold the coordinator weakly and look up the navigation
 * controller when called, so they do nothing once either is gone.
 */
#include "app/modules/trip_log/trip_log_coordinator.hpp"

#include "app/kit/action_view_controller.hpp"
#include "app/kit/base_navigation_controller.hpp"
#include "app/kit/decorators.hpp"
#include "app/kit/styles.hpp"
#include "app/modules/export/export_report_view_controller.hpp"
#include "app/modules/export/export_trip_view_controller.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "app/modules/maps/map_settings_popup_view_controller.hpp"
#include "app/modules/saved_trip/saved_trip_info_pad_view_controller.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_controller.hpp"
#include "app/modules/saved_trip/trip_point_geocoding.hpp"
#include "app/modules/trip_log/statistics_info_view_controller.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/ui/navigation_controller.hpp"

namespace korvane {

namespace {
// Applied to the share screen in showShare(); a form sheet takes its size from the preferred
// content size.
constexpr platform::Size kShareSheetSize{540, 620};  // points, both orientations
}  // namespace

// --- factory ---

TripLogCoordinatorFactory::TripLogCoordinatorFactory(TripLogServices services,
                                                     std::shared_ptr<CloudKitHelper> cloudHelper)
    : services_(std::move(services)), cloudHelper_(std::move(cloudHelper)) {}

// Without a cloud helper the screen's account check is left as the screen was made. With one, the
// callback owns a share of the helper, so it goes on working even if the factory is destroyed
// first.
std::shared_ptr<TripLogViewController> TripLogCoordinatorFactory::makeTripLogViewController(
    std::weak_ptr<EditingPanelOperable> panelOperator, RouteHook onDetails, RouteHook onExport,
    RoutesHook onStatistics) {
  auto screen =
      TripLogViewController::make(services_, std::move(panelOperator), std::move(onDetails),
                                  std::move(onExport), std::move(onStatistics));
  if (cloudHelper_) {
    screen->accountStatusCheck = [helper = cloudHelper_](std::function<void(bool)> reply) {
      helper->checkAccountStatus(std::move(reply));
    };
  }
  return screen;
}

// --- coordinator ---

TripLogCoordinator::TripLogCoordinator(
    const std::shared_ptr<platform::NavigationController>& navigation,
    std::shared_ptr<ITripLogCoordinatorFactory> factory,
    std::shared_ptr<EditingPanelOperable> panelOperator, TripLogTabServices services)
    : factory_(std::move(factory)),
      panelOperator_(std::move(panelOperator)),
      services_(std::move(services)) {
  setNavigation(navigation);
}

// Relies on shared_from_this(), so the coordinator must already be owned by a shared_ptr: neither
// this nor a method that makes hooks, such as start(), can be called from the constructor.
std::weak_ptr<TripLogCoordinator> TripLogCoordinator::weakSelf() {
  return std::static_pointer_cast<TripLogCoordinator>(shared_from_this());
}

// Arg is deduced from the member passed in: a single route for showDetails(), a list of routes for
// showStatistics() and showReport(). One template therefore serves both kinds of hook.
template <typename Arg>
std::function<void(const Arg&)> TripLogCoordinator::hook(
    void (TripLogCoordinator::*member)(const Arg&)) {
  return [weak = weakSelf(), member](const Arg& argument) {
    if (auto self = weak.lock()) ((*self).*member)(argument);
  };
}

// Closes what the tab's navigation controller presents, so it suits the map screen and the sheets.
// Pushed screens need a pop instead, as in showDetails().
std::function<void()> TripLogCoordinator::dismissHook() {
  return [weak = weakSelf()] {
    auto self = weak.lock();
    auto navigation = self ? self->navigationController() : nullptr;
    if (navigation) navigation->dismiss(true);
  };
}

// Replaces the whole stack with the trip log, so calling it again drops any pushed screens.
void TripLogCoordinator::start() {
  auto navigation = navigationController();
  if (!navigation) return;
  auto screen = factory_->makeTripLogViewController(
      panelOperator_, hook(&TripLogCoordinator::showDetails), hook(&TripLogCoordinator::showExport),
      hook(&TripLogCoordinator::showStatistics));
  navigation->setViewControllers({screen}, false);
}

void TripLogCoordinator::handle(ExternalAction action) {
  const auto& routes = services_.routesService->routes();
  // With no saved trips there is nothing to open and the action is dropped.
  if (routes.empty()) return;
  // The first element is taken as the last trip, which relies on the service listing the newest
  // trip first. The pointer is copied, so the trip stays alive whatever happens to the list while
  // screens open.
  const trellium::RoutePtr last = routes.front();
  switch (action) {
    case ExternalAction::showLastTripInfo:
      showDetails(last);
      return;
    case ExternalAction::showLastTripMap:
    case ExternalAction::showLastTripSpeedGraph:
      // The tablet's saved-trip screen shows the map and the graphs itself.
      if (services_.environment.isPhone()) {
        showMapAndGraphs(last);
      } else {
        showDetails(last);
      }
      return;
    default:
      return;
  }
}

// Brings the tab back to its root: first whatever is presented over it is closed, then the pushed
// screens go.
void TripLogCoordinator::reset(bool animated) {
  auto navigation = navigationController();
  if (!navigation) return;
  if (navigation->presentedViewController()) navigation->dismiss(animated);
  // Looked up before the pop, which would make the root the top screen. A screen that is not
  // IResettable is simply popped.
  if (auto top = std::dynamic_pointer_cast<IResettable>(navigation->topViewController())) {
    top->reset();
  }
  navigation->popToRootViewController(animated);
}

void TripLogCoordinator::showDetails(const trellium::RoutePtr& route) {
  auto navigation = navigationController();
  if (!navigation) return;
  // This screen is pushed, so closing it pops one level; dismissHook() would leave it on the
  // stack.
  std::function<void()> onClose = [weak = weakSelf()] {
    auto self = weak.lock();
    auto navigation = self ? self->navigationController() : nullptr;
    if (navigation) navigation->popViewController(true);
  };
  auto screen = makeSavedTripScreen(
      route, std::move(onClose), hook(&TripLogCoordinator::showMapAndGraphs),
      hook(&TripLogCoordinator::showShare), hook(&TripLogCoordinator::showExport));
  navigation->pushViewController(screen, true);
}

void TripLogCoordinator::showMapAndGraphs(const trellium::RoutePtr& route) {
  auto navigation = navigationController();
  if (!navigation) return;
  // A stream of its own on every opening, not the stored map type.
  auto typeObserver = MapTypeObservable::create(kSavedTripMapType);
  // The map screen and its settings popup share this one stream, which is how a type chosen in the
  // popup reaches the map. The callback holds the stream strongly, so it is there whenever the
  // popup is opened.
  std::function<void()> onMapSettings = [weak = weakSelf(), typeObserver] {
    if (auto self = weak.lock()) self->showMapSettings(typeObserver);
  };
  auto screen =
      makeMapAndGraphsScreen(route, typeObserver, dismissHook(), std::move(onMapSettings));
  screen->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
  navigation->present(screen, true);
}

void TripLogCoordinator::showMapSettings(const std::shared_ptr<MapTypeObservable>& typeObserver) {
  auto navigation = navigationController();
  if (!navigation) return;
  // The map screen is already presented over the navigation controller, so the popup has to come
  // from whatever is on top.
  auto presenter = topMostPresented(navigation);
  std::weak_ptr<platform::ViewController> weakPresenter = presenter;
  auto popup = MapSettingsPopupViewController::make(
      typeObserver,
      [weakPresenter] {
        // Dismissed through the presenter that showed it, so only the popup closes; a dismissal
        // from the navigation controller would take the map screen away as well. The presenter is
        // held weakly so that the popup does not keep it alive.
        if (auto presenter = weakPresenter.lock()) presenter->dismiss(false);
      },
      services_.environment);
  presenter->present(popup, false);
}

void TripLogCoordinator::showStatistics(const std::vector<trellium::RoutePtr>& routes) {
  auto navigation = navigationController();
  if (!navigation) return;
  // The braces fill StatisticsServices by position, so their order has to follow its members. The
  // report hook receives the list of trips from the screen and leads to showReport().
  auto screen = StatisticsInfoViewController::make(
      {services_.settings, services_.unitsProvider, services_.environment}, routes,
      hook(&TripLogCoordinator::showReport));
  navigation->pushViewController(screen, true);
}

void TripLogCoordinator::showExport(const trellium::RoutePtr& route) {
  // The dismiss hook fits both idioms, because presentSheet() presents from the navigation
  // controller on phone and tablet alike.
  presentSheet(makeExportScreen(route, dismissHook()));
}

void TripLogCoordinator::showReport(const std::vector<trellium::RoutePtr>& routes) {
  presentSheet(makeReportScreen(routes, dismissHook()));
}

void TripLogCoordinator::showShare(const trellium::RoutePtr& route) {
  auto screen = makeShareScreen(route, dismissHook());
  // The factory method returns a plain view controller, so the cast finds out whether this one
  // manages its own preferred size. That is switched off before the fixed size is set, so that 540
  // by 620 stays in force.
  if (auto action = std::dynamic_pointer_cast<ActionViewController>(screen)) {
    action->setShoudUpdatePreferredContentSize(false);
  }
  screen->setPreferredContentSize(kShareSheetSize);
  presentSheet(screen);
}

// The presentation style has to be set before present() and on the controller that is actually
// presented: the wrapping navigation controller on a phone, the screen itself on a tablet.
void TripLogCoordinator::presentSheet(const std::shared_ptr<platform::ViewController>& screen) {
  auto navigation = navigationController();
  if (!navigation) return;
  const ScreenEnvironment& environment = services_.environment;
  if (environment.isPhone()) {
    // A phone sheet gets a navigation controller of its own, which gives the screen a navigation
    // bar in the app's shared style. The environment's screen is dereferenced for it, so it must
    // be set.
    auto sheet = std::make_shared<BaseNavigationController>();
    sheet->setViewControllers({screen}, false);
    NavigationDecorator::decorate(*sheet->navigationBar(),
                                  sharedNavigationBarStyle(environment.idiom), *environment.screen);
    // Over the tab, which stays beneath it: the trip log keeps its edit mode and selection.
    sheet->setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen);
    navigation->present(sheet, true);
  } else {
    screen->setModalPresentationStyle(platform::ModalPresentationStyle::formSheet);
    screen->setModalTransitionStyle(platform::ModalTransitionStyle::coverVertical);
    navigation->present(screen, true);
  }
}

// --- the screens ---

std::shared_ptr<platform::ViewController> TripLogCoordinator::makeSavedTripScreen(
    const trellium::RoutePtr& route, std::function<void()> onClose, RouteHook onMapAndGraphs,
    RouteHook onShare, RouteHook onExport) {
  // The tablet's storyboard gives its subclass, which shows the map and the graph itself.
  auto screen = SavedTripInfoViewController::make(services_.savedTrip());
  // The route and the callbacks are in place before the screen is returned, so the caller can push
  // it straight away.
  screen->setRoute(route);
  screen->onClose = std::move(onClose);
  screen->onMapAndGraphs = std::move(onMapAndGraphs);
  screen->onShare = std::move(onShare);
  screen->onExport = std::move(onExport);
  // Only the tablet's subclass has a view model to fill; on other screens the cast gives null and
  // the step is skipped.
  if (auto pad = std::dynamic_pointer_cast<SavedTripInfoPadViewController>(screen)) {
    pad->viewModel = makeViewModel();
  }
  return screen;
}

std::shared_ptr<platform::ViewController> TripLogCoordinator::makeMapAndGraphsScreen(
    const trellium::RoutePtr& route, const std::shared_ptr<MapTypeObservable>& typeObserver,
    std::function<void()> onClose, std::function<void()> onMapSettings) {
  auto screen = TripMapAndGraphsViewController::make(services_.savedTrip());
  screen->setRoute(route);
  // Each opening gets a view model of its own, so nothing in it carries over from a trip viewed
  // earlier.
  screen->viewModel = makeViewModel();
  screen->mapTypeObserver = typeObserver;
  screen->onClose = std::move(onClose);
  screen->onMapSettings = std::move(onMapSettings);
  return screen;
}

std::shared_ptr<platform::ViewController> TripLogCoordinator::makeExportScreen(
    const trellium::RoutePtr& route, std::function<void()> onClose) {
  // The services are matched by position, here and in the two methods below: a change in the order
  // of the receiving struct's members has to be repeated in these lists.
  return ExportTripViewController::make(
      {services_.savedStorage, services_.unitsProvider, services_.analytics, services_.log,
       services_.savedPoints, services_.environment},
      route, std::move(onClose));
}

std::shared_ptr<platform::ViewController> TripLogCoordinator::makeReportScreen(
    const std::vector<trellium::RoutePtr>& routes, std::function<void()> onClose) {
  return ExportReportViewController::make(
      {services_.settings, services_.unitsProvider, services_.log, services_.environment}, routes,
      std::move(onClose));
}

std::shared_ptr<platform::ViewController> TripLogCoordinator::makeShareScreen(
    const trellium::RoutePtr& route, std::function<void()> onClose) {
  return ShareTripViewController::make({services_.unitsProvider, services_.routesService,
                                        services_.analytics, services_.log, services_.environment},
                                       route, std::move(onClose));
}

// Shared by the tablet's details and the map screen, so both look up addresses in the same way:
// the geocoder is wrapped as a reverse lookup, then as a lookup for trip points that is also given
// the log. The environment must have a screen, as it is dereferenced here.
std::shared_ptr<TripMapAndGraphsViewModel> TripLogCoordinator::makeViewModel() const {
  return std::make_shared<TripMapAndGraphsViewModel>(
      makeTripPointGeocoding(makeReverseGeocode(services_.geocoder), services_.log),
      *services_.environment.screen);
}

}  // namespace korvane
