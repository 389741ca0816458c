#include "app/modules/tabs/interim_screens.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/analytics_logging.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/modules/tabs/store_failure_alerts.hpp"
#include "app/modules/tabs/switchable_view_container.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/localization.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "tracking/route_time_info.hpp"

namespace korvane {

using platform::Rect;

namespace {

/// Where a contained screen presents from: the top of what its root controller presents (a child
/// controller has no presentation context of its own).
std::shared_ptr<platform::ViewController> presenterFor(
    const std::shared_ptr<platform::ViewController>& controller) {
  auto root = controller;
  while (root->parent()) root = root->parent();
  return topMostPresented(root);
}

std::string clockText(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60,
                total % 60);
  return buffer;
}

/// The end-of-trip sheet both stand-ins show: save, delete or cancel.
void presentEndActions(platform::ViewController& presenter) {
  auto stop = [](RemoveData removeData) {
    return [removeData](platform::AlertAction&) {
      auto recorder = InjectedValues::routeRecorder.get();
      if (recorder->state() == RouteManagerState::suspended) recorder->stop(removeData);
    };
  };
  presentAlert(presenter, std::nullopt, std::nullopt, platform::AlertControllerStyle::actionSheet,
               {platform::AlertAction::create(platform::localizedString("Action__Save"),
                                              platform::AlertActionStyle::defaultStyle,
                                              stop(RemoveData::no)),
                platform::AlertAction::create(platform::localizedString("Action__Delete"),
                                              platform::AlertActionStyle::destructive,
                                              stop(RemoveData::yes)),
                platform::AlertAction::create(platform::localizedString("Action__Cancel"),
                                              platform::AlertActionStyle::cancel)});
}

}  // namespace

std::string recorderSummary() {
  auto recorder = InjectedValues::routeRecorder.get();
  std::string state;
  switch (recorder->state()) {
    case RouteManagerState::readyToRecord:
      return platform::localizedString("Common__StartInfo");
    case RouteManagerState::recording:
      state = "Recording";
      break;
    case RouteManagerState::suspended:
      state = "Paused";
      break;
  }
  const auto& route = recorder->route();
  const double time = route && route->timeInfo() ? route->timeInfo()->allTime : 0;
  return state + " " + clockText(time);
}

// --- PlaceholderScreen ---

PlaceholderScreen::PlaceholderScreen(std::string titleKey, std::function<std::string()> detail)
    : titleKey_(std::move(titleKey)),
      detail_(std::move(detail)),
      titleLabel_(std::make_shared<platform::Label>()),
      detailLabel_(std::make_shared<platform::Label>()) {}

std::shared_ptr<PlaceholderScreen> PlaceholderScreen::create(std::string titleKey,
                                                             std::function<std::string()> detail) {
  return std::make_shared<PlaceholderScreen>(std::move(titleKey), std::move(detail));
}

void PlaceholderScreen::viewDidLoad() {
  BaseController::viewDidLoad();
  view()->setBackgroundColor(platform::Color::rgb(18, 18, 20));
  titleLabel_->setText(platform::localizedString(titleKey_));
  titleLabel_->setTextColor(platform::Color::white());
  titleLabel_->setFont(platform::Font::fallback(28));
  titleLabel_->setTextAlignment(platform::TextAlignment::center);
  detailLabel_->setTextColor(platform::Color::gray(0.7));
  detailLabel_->setFont(platform::Font::fallback(17));
  detailLabel_->setTextAlignment(platform::TextAlignment::center);
  view()->addSubview(titleLabel_);
  view()->addSubview(detailLabel_);
  setTitle(platform::localizedString(titleKey_));
  if (detail_) {
    if (auto recorder = InjectedValues::routeRecorder.get()) {
      recorder->addObserver(std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
    }
  }
  refresh();
}

void PlaceholderScreen::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  refresh();
}

void PlaceholderScreen::refresh() {
  if (detail_) detailLabel_->setText(detail_());
}

void PlaceholderScreen::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  titleLabel_->setFrame(Rect::make(16, b.height() * 0.35, b.width() - 32, 40));
  detailLabel_->setFrame(Rect::make(16, b.height() * 0.35 + 48, b.width() - 32, 28));
}

// --- InterimTripLogCoordinator ---

InterimTripLogCoordinator::InterimTripLogCoordinator(
    const std::shared_ptr<platform::NavigationController>& navigation,
    std::shared_ptr<EditingPanelOperable> panelOperator)
    : panelOperator_(std::move(panelOperator)) {
  setNavigation(navigation);
}

void InterimTripLogCoordinator::start() {
  auto navigation = navigationController();
  if (!navigation) return;
  std::function<std::string()> count = [] {
    return std::to_string(InjectedValues::routesService.get()->routes().size()) + " trips";
  };
  navigation->setViewControllers({PlaceholderScreen::create("Action__TripLog", count)}, false);
}

void InterimTripLogCoordinator::handle(ExternalAction action) {
  if (action != ExternalAction::showLastTripInfo && action != ExternalAction::showLastTripMap &&
      action != ExternalAction::showLastTripSpeedGraph) {
    return;
  }
  const auto routes = InjectedValues::routesService.get()->routes();
  auto navigation = navigationController();
  if (routes.empty() || !navigation) return;
  const std::string name = routes.front()->name();
  navigation->pushViewController(
      PlaceholderScreen::create("Action__TripLog", [name] { return name; }), true);
}

void InterimTripLogCoordinator::reset(bool animated) {
  if (auto navigation = navigationController()) navigation->popToRootViewController(animated);
}

// --- InterimPadTripViewController ---

InterimPadTripViewController::InterimPadTripViewController()
    : PlaceholderScreen("Action__Trip", [] { return recorderSummary(); }) {}

void InterimPadTripViewController::handle(ExternalAction action) {
  const RouteManagerState state = InjectedValues::routeRecorder.get()->state();
  switch (action) {
    case ExternalAction::startRecording:
      if (state != RouteManagerState::readyToRecord) return;
      startButtonTapped();
      InjectedValues::analytics.get()->logRouteStartShortcut();
      return;
    case ExternalAction::pauseRecording:
      if (state == RouteManagerState::recording) startButtonTapped();
      return;
    case ExternalAction::resumeRecording:
      if (state == RouteManagerState::suspended) startButtonTapped();
      return;
    case ExternalAction::endRecording:
      if (state == RouteManagerState::suspended) showEndActions();
      return;
    default:
      return;
  }
}

void InterimPadTripViewController::startButtonTapped() {
  auto recorder = InjectedValues::routeRecorder.get();
  const bool services = InjectedValues::locationService.get()->vozudor().servicesAvailable();
  auto presenter = presenterFor(shared_from_this());
  auto ok = [] {
    return platform::AlertAction::create(platform::localizedString("Action__OK"),
                                         platform::AlertActionStyle::defaultStyle);
  };
  switch (recorder->state()) {
    case RouteManagerState::readyToRecord:
      if (!services) {
        presentAlert(*presenter, platform::localizedString("Alert__SignalOffTitle"),
                     platform::localizedString("Alert__SignalOffText"),
                     platform::AlertControllerStyle::alert, {ok()});
      } else if (InjectedValues::databaseProvider.get()->isLoaded()) {
        recorder->start();
        InjectedValues::analytics.get()->logRouteStart(TripOrigin::phone);
      } else if (const auto error = InjectedValues::databaseProvider.get()->loadError()) {
        presenter->present(makeStoreLoadFailedAlert(*error), true);
      } else {
        presentAlert(*presenter, std::string(),
                     platform::localizedString("Alert__DatabaseMigration"),
                     platform::AlertControllerStyle::alert, {ok()});
      }
      break;
    case RouteManagerState::recording:
      recorder->pause();
      break;
    case RouteManagerState::suspended:
      if (services) recorder->resume();
      break;
  }
  refresh();
}

void InterimPadTripViewController::showEndActions() {
  presentEndActions(*presenterFor(shared_from_this()));
}

}  // namespace korvane
