/*
 * Builds, fills and runs the screen of one saved trip: its name, eight figures, a more menu and,
 * on the phone, a button to the map and graphs. The services and the route must be in place before
 * the view loads, because viewDidLoad sets titles and values from them; routeDidLoad then shows
 * the values again from the displayed route. Rename and delete pass through alerts and end in the
 * routes service, while share, export, map and close leave through hooks that must be set.
 * Callbacks of the menu, the alerts and the account check hold the screen weakly.
 */
#include "app/modules/saved_trip/saved_trip_info_view_controller.hpp"

#include <algorithm>
#include <vector>

#include "app/core/route_figures.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/kit/app_formatter.hpp"
#include "app/kit/editable_text.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/saved_trip/read_only_refusal.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr double kInfoMargin = 16;        // points around the tiles
constexpr double kInfoNameHeight = 44;    // points
constexpr double kInfoWideHeight = 96;    // points, a full-width tile
constexpr double kInfoTileHeight = 84;    // points, a tile of the grid
constexpr double kInfoButtonHeight = 50;  // points
constexpr double kInfoButtonCornerRadius = 10;

/// Value and unit sizes of one figure (points).
struct InfoFigureSize {
  double value;
  double unit;
};

// The cast is unchecked, so the controller must be this class or one derived from it. The scene
// loader and the weak callbacks below meet that, since they start from such a screen.
SavedTripInfoViewController& infoScreen(platform::ViewController& controller) {
  return static_cast<SavedTripInfoViewController&>(controller);
}

// The phone scene: the name, the eight tiles and the map-and-graphs button.
void loadInfoScreenView(platform::ViewController& controller) {
  auto& screen = infoScreen(controller);
  // The size is just a starting frame; viewDidLayoutSubviews places the subviews from the view's
  // actual bounds.
  auto root = platform::View::create(Rect::make(0, 0, 390, 844));
  root->setBackgroundColor(platform::Color::black());
  auto name = std::make_shared<platform::Label>();
  name->setFont(appFont("SFProDisplay-Bold", 24));
  name->setTextColor(platform::Color::white());
  name->setAccessibilityIdentifier("savedTrip.name");
  root->addSubview(name);
  screen.titleNameLabel = name;
  // The outlets are weak, so each cell must become a subview before the loop drops its own
  // pointer; otherwise the outlet would be empty at once and requireOutlet would find nothing.
  for (auto* outlet : {&screen.allTimeCell, &screen.distanceCell, &screen.travelTimeCell,
                       &screen.stoppedTimeCell, &screen.maxAltitudeCell, &screen.avgAltitudeCell,
                       &screen.maxSpeedCell, &screen.avgSpeedCell}) {
    auto cell = DataViewCell::create();
    root->addSubview(cell);
    *outlet = cell;
  }
  auto button = std::make_shared<platform::Button>();
  button->setAccessibilityIdentifier(std::string(SavedTripInfoViewController::kMapAndGraphsButton));
  button->setBackgroundColor(color(NamedColor::kvLightBlue));
  button->setTitleColor(platform::Color::white());
  button->layer()->setCornerRadius(kInfoButtonCornerRadius);
  button->addTarget(screen, &SavedTripInfoViewController::mapAndGraphsButtonAction,
                    platform::ControlEvent::touchUpInside, "mapAndGraphsButtonAction:");
  root->addSubview(button);
  screen.mapAndGraphsButton = button;
  // Until this call the local root is what keeps the label, cells and button alive. From here the
  // screen owns them through its view.
  screen.setView(root);
}

}  // namespace

// The scene is stored under typeName, the name make looks up, so it has to be registered before
// make is called. The controller and its view are made in separate steps, which leaves make time
// to set the services in between.
void SavedTripInfoViewController::registerScene() {
  platform::StoryboardRegistry::main().add("TripLog", std::string(typeName), [] {
    return platform::Scene{std::make_shared<SavedTripInfoViewController>(), loadInfoScreenView};
  });
}

// The idiom selects the storyboard, and the tablet's scene is registered under the same
// identifier. The result can therefore be the derived tablet screen behind this base pointer.
std::shared_ptr<SavedTripInfoViewController> SavedTripInfoViewController::make(
    SavedTripServices services) {
  auto screen = instantiateByTypeName<SavedTripInfoViewController>(
      Storyboards::tripLog(services.environment.idiom));
  // The services are moved only after the idiom has been read from them, and before the view
  // loads, since viewDidLoad already needs the environment, the units and the settings.
  screen->setServices(std::move(services));
  return screen;
}

void SavedTripInfoViewController::viewDidLoad() {
  SavedTripViewController::viewDidLoad();
  setTitles();
  auto& item = *navigationItem();
  item.setLargeTitleDisplayMode(platform::NavigationItem::LargeTitleDisplayMode::never);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The screen's navigation item owns this button and the button owns the handler, so a strong
  // pointer here would form a cycle and keep the screen alive.
  auto more =
      platform::BarButtonItem::withImage(imageNamed("btnMore"), [weak](platform::BarButtonItem&) {
        if (auto self = weak.lock()) infoScreen(*self).moreButtonAction();
      });
  more->setAccessibilityIdentifier(std::string(kMoreButton));
  item.setRightBarButtonItem(more);
  // A route is a precondition of loading the view. Without one the program stops here, before
  // showValues would dereference a null pointer.
  if (!route()) platform::fatalError("The saved-trip screen was given no route");
  showValues(*route());
}

void SavedTripInfoViewController::routeDidLoad() {
  showValues(*displayedRoute());
  ensurePreview();
}

void SavedTripInfoViewController::ensurePreview() {
  services().routesService->ensurePreview(displayedRoute());
}

// Cell titles are the same on both devices and every cell outlet is required. The navigation title
// differs: the phone gets a fixed text here, while on the tablet showValues puts the trip's name
// there.
void SavedTripInfoViewController::setTitles() {
  const std::pair<const std::weak_ptr<DataViewCell>*, LocalizationKey> titles[] = {
      {&allTimeCell, LocalizationKey::dataCellTimeSummaryTitle},
      {&distanceCell, LocalizationKey::dataCellDistanceTitle},
      {&travelTimeCell, LocalizationKey::dataCellTravelTimeTitle},
      {&stoppedTimeCell, LocalizationKey::dataCellStoppedTimeTitle},
      {&maxAltitudeCell, LocalizationKey::dataCellMaxAltitudeTitle},
      {&avgAltitudeCell, LocalizationKey::dataCellAverageAltitudeTitle},
      {&maxSpeedCell, LocalizationKey::dataCellMaxSpeedTitle},
      {&avgSpeedCell, LocalizationKey::dataCellAverageSpeedTitle}};
  for (const auto& [cell, key] : titles) {
    platform::requireOutlet(*cell, "a saved-trip cell")->setTitle(localized(key));
  }
  if (!environment().isPhone()) return;
  setTitle(localized(LocalizationKey::savedTripTitle));
  if (auto button = mapAndGraphsButton.lock()) {
    button->setTitle(localized(LocalizationKey::savedTripMapAndGraphs),
                     platform::ControlState::normal);
  }
}

// Fills the name and the eight cells from the route passed in, not from a stored one, so
// viewDidLoad and routeDidLoad can share it. It can be repeated at will, as each call overwrites
// the earlier texts.
void SavedTripInfoViewController::showValues(const trellium::Route& route) {
  const bool phone = environment().isPhone();
  if (phone) {
    platform::requireOutlet(titleNameLabel, "titleNameLabel")->setText(route.name());
  } else {
    setTitle(route.name());
  }
  auto units = services().unitsProvider;
  const auto& info = route.additionalInfo();
  // A route without time info shows zero for total, stopped and travel time. Otherwise travel time
  // is the difference: 3600 s in total with 600 s stopped gives 3000 s.
  const double allTime = route.timeInfo() ? route.timeInfo()->allTime : 0;
  const double stoppedTime = route.timeInfo() ? route.timeInfo()->stoppedTime : 0;
  // Total time and distance stand out on the phone with 38 and 23 points; on the tablet they use
  // the same 28 and 14 as the other six cells.
  const InfoFigureSize large = phone ? InfoFigureSize{38, 23} : InfoFigureSize{28, 14};
  const InfoFigureSize small{28, 14};
  const platform::Screen& screen = *environment().screen;
  auto set = [&screen](const std::weak_ptr<DataViewCell>& cell, const std::string& text,
                       InfoFigureSize size) {
    platform::requireOutlet(cell, "a saved-trip cell")
        ->setValue(AppFormatter::valueText(text, kValueFont, size.value, size.unit, screen));
  };
  auto time = [](double seconds) {
    return AppFormatter::timeSummary(AppFormatter::Hours::fromAnHour, "", seconds);
  };
  // The average follows the user's chosen average speed type, so the same route can show another
  // figure after that setting changes and the values are shown again.
  const double averageSpeed = routeAverageSpeed(route, services().settings->averageSpeedType());
  set(allTimeCell, time(allTime), large);
  set(distanceCell, units->distanceText(info.distance, 1, ""), large);
  set(travelTimeCell, time(allTime - stoppedTime), small);
  set(stoppedTimeCell, time(stoppedTime), small);
  set(maxSpeedCell, units->speedText(info.maxSpeed, 1, ""), small);
  set(avgSpeedCell, units->speedText(averageSpeed, 1, ""), small);
  set(maxAltitudeCell, units->elevationText(info.maxElevation, 0, ""), small);
  set(avgAltitudeCell, units->elevationText(info.averageElevation(), 0, ""), small);
}

// A hook is required at the moment it is used, not when the screen is made. A missing one stops
// the program with its name in the message, and a present one receives the displayed route.
void SavedTripInfoViewController::callRouteHook(const RouteHook& hook,
                                                std::string_view name) const {
  if (!hook)
    platform::fatalError("The saved-trip screen's hook " + std::string(name) + " is missing");
  hook(displayedRoute());
}

void SavedTripInfoViewController::showMoreMenu() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The handlers hold the screen without keeping it alive.
  auto run = [weak](void (*action)(SavedTripInfoViewController&)) {
    return [weak, action](platform::AlertAction&) {
      if (auto self = weak.lock()) action(infoScreen(*self));
    };
  };
  auto rename = [](SavedTripInfoViewController& s) { s.showRenameAlert(); };
  auto share = [](SavedTripInfoViewController& s) { s.callRouteHook(s.onShare, "onShare"); };
  auto exportTrip = [](SavedTripInfoViewController& s) { s.callRouteHook(s.onExport, "onExport"); };
  auto remove = [](SavedTripInfoViewController& s) { s.confirmDelete(); };
  auto sheet = makeAlert(
      std::nullopt, std::nullopt, platform::AlertControllerStyle::actionSheet,
      {platform::AlertAction::create(localized(LocalizationKey::actionName),
                                     platform::AlertActionStyle::defaultStyle, run(rename)),
       platform::AlertAction::create(localized(LocalizationKey::actionShare),
                                     platform::AlertActionStyle::defaultStyle, run(share)),
       platform::AlertAction::create(localized(LocalizationKey::actionExport),
                                     platform::AlertActionStyle::defaultStyle, run(exportTrip)),
       platform::AlertAction::create(localized(LocalizationKey::actionDeleteTrip),
                                     platform::AlertActionStyle::destructive, run(remove)),
       platform::AlertAction::create(localized(LocalizationKey::actionCancel),
                                     platform::AlertActionStyle::cancel)});
  // An action sheet on a tablet appears as a popover, which needs an anchor before it is
  // presented; the more button serves as that anchor.
  if (!environment().isPhone()) {
    sheet->popoverPresentationController().setBarButtonItem(navigationItem()->rightBarButtonItem());
  }
  presentOnTop(*this, sheet);
}

// Asks for a new name and passes the text to rename on OK. The permission check comes first, so a
// refused change never opens the alert.
void SavedTripInfoViewController::showRenameAlert() {
  if (!changeAllowed(*services().routesService, *this)) return;  // nothing to type for
  const auto& route = displayedRoute();
  auto renameAlert = makeAlert(localized(LocalizationKey::actionEnterName), std::nullopt,
                               platform::AlertControllerStyle::alert, {});
  // The delegate is this screen seen through its text field interface, which routes each edit to
  // shouldChangeCharacters. It is handed over weakly, so the field does not keep the screen alive.
  std::weak_ptr<platform::TextFieldDelegate> fieldDelegate =
      std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this());
  renameAlert->addTextField([&](platform::TextField& field) {
    field.setTextColor(editableTextColor(
        {platform::TextField::roundedRectFill, platform::TextField::roundedRectFill}));
    // The placeholder is the default name, the same one rename falls back to, so clearing the
    // field shows the name that OK would give.
    field.setPlaceholder(route->defaultName());
    field.setText(route->name());
    field.setDelegate(fieldDelegate);
  });
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The alert owns its actions and they own their handlers, so the OK handler must hold the alert
  // weakly or the alert would keep itself alive.
  std::weak_ptr<platform::AlertController> weakAlert = renameAlert;
  renameAlert->addAction(platform::AlertAction::create(localized(LocalizationKey::actionCancel),
                                                       platform::AlertActionStyle::cancel));
  renameAlert->addAction(platform::AlertAction::create(
      localized(LocalizationKey::actionOK), platform::AlertActionStyle::defaultStyle,
      [weak, weakAlert](platform::AlertAction&) {
        auto self = weak.lock();
        auto shown = weakAlert.lock();
        // OK changes nothing if the screen or the alert is gone or the alert has no field; the
        // last test also guards the front() call below.
        if (!self || !shown || shown->textFields().empty()) return;
        infoScreen(*self).rename(shown->textFields().front()->text());
      }));
  presentOnTop(*this, renameAlert);
}

// Empty text stands for the default name, so a trip is not left nameless by clearing the field.
// The shown titles change first, then the route, and the service is told last so that it receives
// the route with its new name.
void SavedTripInfoViewController::rename(const std::string& typed) {
  const auto& route = displayedRoute();
  const std::string name = typed.empty() ? route->defaultName() : typed;
  // This is the text of the back button on a screen pushed over this one. It needs setting
  // separately because the phone's own navigation title is fixed and does not carry the trip's
  // name.
  navigationItem()->setBackButtonTitle(name);
  if (environment().isPhone()) {
    platform::requireOutlet(titleNameLabel, "titleNameLabel")->setText(name);
  } else {
    setTitle(name);
  }
  route->setName(name);
  services().routesService->update(route);
}

// Judges an edit before it takes effect: the field still holds the old text, and returning false
// leaves it unchanged.
bool SavedTripInfoViewController::shouldChangeCharacters(platform::TextField& field,
                                                         platform::TextRange range,
                                                         const std::string& replacement) {
  return TripNameLimit::allowsEdit(field.text(), range, replacement);
}

// Checks permission, then the cloud account, and only then asks the question, because the wording
// depends on the account. Nothing is deleted here; that waits for Yes in showDeleteAlert.
void SavedTripInfoViewController::confirmDelete() {
  if (!changeAllowed(*services().routesService, *this)) return;
  auto helper = services().cloudHelper;
  // With no cloud helper there is no account to ask about, so the alert takes the same form as for
  // an unavailable account.
  if (!helper) {
    showDeleteAlert(/*accountUnavailable=*/true);
    return;
  }
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The answer comes through a callback, and the screen may have closed by then; in that case no
  // alert is shown.
  helper->checkAccountStatus([weak](bool unavailable) {
    if (auto self = weak.lock()) infoScreen(*self).showDeleteAlert(unavailable);
  });
}

// With the account unavailable, the question is the message under an empty title. Otherwise the
// question is the title and the message adds the iCloud text. Both forms share the same two
// actions, and Cancel has no handler, so it leaves the trip as it is.
void SavedTripInfoViewController::showDeleteAlert(bool accountUnavailable) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  const std::vector<std::shared_ptr<platform::AlertAction>> actions = {
      platform::AlertAction::create(localized(LocalizationKey::actionCancel),
                                    platform::AlertActionStyle::cancel),
      platform::AlertAction::create(localized(LocalizationKey::actionYes),
                                    platform::AlertActionStyle::defaultStyle,
                                    [weak](platform::AlertAction&) {
                                      if (auto self = weak.lock()) infoScreen(*self).deleteTrip();
                                    })};
  if (accountUnavailable) {
    presentAlert(*this, std::string(), localized(LocalizationKey::alertDeleteRouteTitle),
                 platform::AlertControllerStyle::alert, actions);
  } else {
    presentAlert(*this, localized(LocalizationKey::alertDeleteRoute),
                 localized(LocalizationKey::alertDeleteRouteInICloud),
                 platform::AlertControllerStyle::alert, actions);
  }
}

void SavedTripInfoViewController::deleteTrip() {
  if (!route()) platform::fatalError("The saved-trip screen was given no route");
  // The screen stops following the saved routes before it removes its own, so the removal does not
  // come back to it as a change to handle while it is closing.
  stopFollowingSavedRoutes();
  services().routesService->remove(route());
  if (!onClose) platform::fatalError("The saved-trip screen's hook onClose is missing");
  onClose();
}

void SavedTripInfoViewController::openMapAndGraphs() {
  callRouteHook(onMapAndGraphs, "onMapAndGraphs");
}

// Lays out the phone screen from top to bottom with y as the running edge, while the button is
// placed from the bottom; the tiles get what lies between. The name label and the cells are
// required here, the button is optional.
void SavedTripInfoViewController::viewDidLayoutSubviews() {
  SavedTripViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const auto safe = view()->safeAreaInsets();
  const double width = b.width() - 2 * kInfoMargin;
  double y = safe.top + kInfoMargin;
  platform::requireOutlet(titleNameLabel, "titleNameLabel")
      ->setFrame(Rect::make(kInfoMargin, y, width, kInfoNameHeight));
  y += kInfoNameHeight;
  const double buttonTop = b.height() - safe.bottom - kInfoMargin - kInfoButtonHeight;
  // On a small phone the tiles share the room above the button instead of running under it.
  const double natural = 2 * kInfoWideHeight + 3 * kInfoTileHeight;
  // The tiles need 2 * 96 + 3 * 84 = 444 points. In a view 480 points high without insets, y is 60
  // and buttonTop 414, so 338 points remain and fit is about 0.76, giving rows of about 73 and 64
  // points. The upper bound keeps tiles from growing on tall screens; the lower one prevents
  // negative heights when there is no room.
  const double fit = std::clamp((buttonTop - kInfoMargin - y) / natural, 0.0, 1.0);
  for (const auto* wide : {&allTimeCell, &distanceCell}) {
    platform::requireOutlet(*wide, "a saved-trip cell")
        ->setFrame(Rect::make(kInfoMargin, y, width, kInfoWideHeight * fit));
    y += kInfoWideHeight * fit;
  }
  const double column = width / 2;
  const double tileHeight = kInfoTileHeight * fit;
  std::size_t index = 0;
  for (const auto* tile : {&travelTimeCell, &stoppedTimeCell, &maxAltitudeCell, &avgAltitudeCell,
                           &maxSpeedCell, &avgSpeedCell}) {
    // The index fills two columns row by row: the remainder picks the column and the quotient the
    // row. Average altitude has index 3, so it lands in the right column of the second row; at a
    // width of 390 points its x is 16 + 179 = 195.
    const double x = kInfoMargin + column * static_cast<double>(index % 2);
    const double rowY = y + tileHeight * static_cast<double>(index / 2);
    platform::requireOutlet(*tile, "a saved-trip cell")
        ->setFrame(Rect::make(x, rowY, column, tileHeight));
    ++index;
  }
  if (auto button = mapAndGraphsButton.lock()) {
    button->setFrame(Rect::make(kInfoMargin, buttonTop, width, kInfoButtonHeight));
  }
}

}  // namespace korvane
