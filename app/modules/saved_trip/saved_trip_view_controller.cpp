/*
 * Opens one saved trip and closes the screen when the trip cannot be shown. The first
 * viewWillAppear() starts the spinner for a header without points; the first viewDidAppear()
 * follows the saved list, reads the store if needed and ends in routeDidLoad() or an alert. Later
 * list changes come in through savedRoutesDidChange(). The route and services must be set before
 * the first appearance.
 */
#include "app/modules/saved_trip/saved_trip_view_controller.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/navigation_controller.hpp"

namespace korvane {

const trellium::RoutePtr& SavedTripViewController::displayedRoute() const {
  if (routeWithPoints_ && routeWithPoints_->model()) return routeWithPoints_->model();
  if (!route_) platform::fatalError("A saved-trip screen was shown without its route");
  return route_;
}

bool SavedTripViewController::isComplete(const std::optional<trellium::ExtendedRoute>& stored) {
  // Invariant 4: only a trip with fewer points than it counts waits for more.
  if (!stored || !stored->model() || stored->pointsCount() < 0) return false;
  // A count of 120 passes with 120 or 130 stored points and fails with 119; a count of 0 passes
  // with none, so such a trip opens empty.
  return static_cast<std::size_t>(stored->pointsCount()) <=
         stored->model()->locationPointsArray().size();
}

void SavedTripViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  if (willAppearHandled_) return;
  willAppearHandled_ = true;
  if (!displayedRoute()->locationPointsArray().empty()) return;
  // Started here because the read in viewDidAppear() blocks the main thread, where a spinner
  // started just before it would have no chance to draw.
  if (!isLoading()) startLoading();
}

void SavedTripViewController::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  if (didAppearHandled_) return;
  didAppearHandled_ = true;
  // Comes before the early return below, so a trip that already has its points is followed too.
  followSavedRoutes();
  // Nothing has been read yet, so this refers to route_ and stays valid when routeWithPoints_ is
  // assigned below.
  const auto& route = displayedRoute();
  if (!route->locationPointsArray().empty()) {
    routeDidLoad();
    return;
  }
  routeWithPoints_ = services_.savedStorage->extendedRoute(route->routeID(), WithPoints::yes);
  if (isLoading()) stopLoading();
  if (isComplete(routeWithPoints_)) {
    routeDidLoad();
  } else if (services_.store && services_.store->hasMetDamage()) {
    showTripDamagedAlert();  // invariant 6
  } else {
    showSyncInProgressAlert();
  }
}

void SavedTripViewController::followSavedRoutes() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The screen owns the listener, so a strong capture would form a cycle and keep the screen
  // alive.
  routesListener_ = std::make_shared<SavedRoutesMergeListener>([weak] {
    if (auto self = std::static_pointer_cast<SavedTripViewController>(weak.lock())) {
      self->savedRoutesDidChange();
    }
  });
  routesSubscription_ = services_.routesService->addObserver(routesListener_);
}

void SavedTripViewController::savedRoutesDidChange() {
  // A screen no longer in its navigation stack has nobody to tell.
  if (goneAlertShown_ || !navigationController()) return;
  const std::uint64_t shown = displayedRoute()->routeID();
  for (const auto& listed : services_.routesService->routes()) {
    if (listed->routeID() == shown) return;
  }
  // Set before the alert, so further list changes return at the top and the alert is not stacked.
  goneAlertShown_ = true;
  showSyncInProgressAlert();
}

void SavedTripViewController::showSyncInProgressAlert() {
  showLeavingAlert(LocalizationKey::alertSyncTitle, LocalizationKey::alertRouteSyncInProgress);
}

void SavedTripViewController::showTripDamagedAlert() {
  showLeavingAlert(LocalizationKey::alertTripDamagedTitle,
                   LocalizationKey::alertTripDamagedMessage);
}

void SavedTripViewController::showLeavingAlert(LocalizationKey title, LocalizationKey message) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto ok = platform::AlertAction::create(
      localized(LocalizationKey::actionOK), platform::AlertActionStyle::defaultStyle,
      [weak](platform::AlertAction&) {
        auto self = weak.lock();
        auto navigation = self ? self->navigationController() : nullptr;
        if (navigation) navigation->popViewController(true);
      });
  presentAlert(*this, localized(title), localized(message), platform::AlertControllerStyle::alert,
               {ok});
}

}  // namespace korvane
