/*
 * Builds, fills and lays out a page of live trip values fed by two sources, the route recorder and
 * the location stream. The scene loader creates the views and make() hands over the services, both
 * of which must be in place before viewDidLoad subscribes. Updates arriving on screen go through
 * showRoute or showLocationValue to present(), which compares them with shown_. Updates arriving
 * off screen only set a stale flag, which viewWillAppear uses up. Geometry takes a separate path:
 * updateLayout stores insets in two constraints, and viewDidLayoutSubviews reads them back to
 * compute each frame.
 */
#include "app/modules/active_trip/phone/active_route_data_view_controller.hpp"

#include <algorithm>
#include <utility>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/location_point_direction.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/kit/trip_value_rules.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/active_trip/page_on_screen.hpp"
#include "app/modules/speedometer/trip_page_style.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::DeviceOrientation;
using platform::InterfaceOrientationMask;
using platform::Rect;
using Insets = ActiveRouteDataViewController::Insets;

// Leading inset first, trailing second; both are added to the safe area in viewDidLayoutSubviews.
// With a left safe area of 50, portrait starts the content at 66 and landscape left at 50.
constexpr Insets kPortrait{16, 18};
constexpr Insets kLandscapeLeft{0, 18};
constexpr Insets kLandscapeRight{16, 2};
constexpr double kLayoutDuration = 0.1;       // seconds
constexpr double kTop = 8;                    // points below the safe area
constexpr double kRowSpacing = 8;             // points
constexpr double kDataPageSignalHeight = 32;  // points

// The outlets are weak, so the root view's hold on its subviews is what keeps the cells and labels
// alive after this function returns. The two constraints are held strongly by the page, because
// their constants carry the insets for the layout code.
void loadDataPageView(platform::ViewController& controller) {
  auto& page = dynamic_cast<ActiveRouteDataViewController&>(controller);
  auto root = platform::View::create(Rect::make(0, 0, 390, 691));
  root->setBackgroundColor(kTripPageColor);
  auto signal = GPSSignalLevelView::create(
      Rect::make(0, 0, GPSSignalLevelView::kMinimumWidth, kDataPageSignalHeight),
      {.isClickable = true});
  signal->setAccessibilityIdentifier("tripData.gps");
  auto heading = std::make_shared<platform::Label>();
  heading->setTextAlignment(platform::TextAlignment::right);
  heading->setTextColor(Color::white());
  auto locationTitle = std::make_shared<platform::Label>();
  locationTitle->setTextColor(Color::rgb(157, 157, 157));
  auto location = std::make_shared<platform::Label>();
  location->setFont(appFont(TripValueRules::kFontName, 12));
  location->setTextColor(Color::white());
  location->setNumberOfLines(2);
  std::vector<std::shared_ptr<DataViewCell>> cells;
  // These frames are provisional: viewDidLayoutSubviews sets the real ones once the bounds and the
  // safe area are known.
  for (int i = 0; i < 7; ++i) cells.push_back(DataViewCell::create(Rect::make(0, 0, 180, 72)));
  for (const auto& cell : cells) root->addSubview(cell);
  root->addSubviews({heading, signal, locationTitle, location});
  page.gpsSignalLevelView = signal;
  page.currentSpeedCell = cells[0];
  page.headingLabel = heading;
  page.travelTimeCell = cells[1];
  page.maxSpeedCell = cells[2];
  page.stoppedTimeCell = cells[3];
  page.avgSpeedCell = cells[4];
  page.altitudeCell = cells[5];
  page.distanceCell = cells[6];
  page.locationTitleLabel = locationTitle;
  page.locationLabel = location;
  page.leftCurrentSpeedConstraint = cells[0]->leadingAnchor().constraint(
      root->safeAreaAnchor(platform::LayoutAttribute::leading));
  // Written from the safe area to the signal view, so a positive constant moves the signal
  // inwards, away from the trailing edge.
  page.rightStatusViewConstraint = root->safeAreaAnchor(platform::LayoutAttribute::trailing)
                                       .constraint(signal->trailingAnchor());
  // Portrait is the starting point, and it stays in force wherever updateLayout returns early.
  page.leftCurrentSpeedConstraint->setConstant(kPortrait.leading);
  page.rightStatusViewConstraint->setConstant(kPortrait.trailing);
  page.setView(root);
}

}  // namespace

// An empty result means that the orientation has no insets of its own, and updateLayout then
// leaves the current constants alone.
std::optional<Insets> ActiveRouteDataViewController::insetsFor(
    InterfaceOrientationMask mask, DeviceOrientation orientation,
    platform::InterfaceOrientation window) {
  switch (effectiveOrientation(orientation, mask, window)) {
    case DeviceOrientation::portrait:
      return kPortrait;
    case DeviceOrientation::landscapeLeft:
      return kLandscapeLeft;
    case DeviceOrientation::landscapeRight:
      return kLandscapeRight;
    default:
      return std::nullopt;
  }
}

// The values fill Sizes by position, in the order title, value, unit, heading, location, so
// reordering the struct's fields means reordering this list too.
ActiveRouteDataViewController::Sizes ActiveRouteDataViewController::sizesFor(double screenScale) {
  return {ScaledSize{12, 20}.at(screenScale), ScaledSize{28, 38}.at(screenScale),
          ScaledSize{14, 19}.at(screenScale), ScaledSize{19, 60}.at(screenScale),
          ScaledSize{12, 20}.at(screenScale)};
}

ActiveRouteDataViewController::Sizes ActiveRouteDataViewController::sizes() const {
  return sizesFor(AppFormatter::screenScale(*services_.environment.screen));
}

// Has to run before make(), which looks the scene up in the same "Trip" storyboard.
void ActiveRouteDataViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Trip", std::string(typeName), [] {
    return platform::Scene{std::make_shared<ActiveRouteDataViewController>(), loadDataPageView};
  });
}

std::shared_ptr<ActiveRouteDataViewController> ActiveRouteDataViewController::make(
    LiveDataServices services, std::function<void()> onGPSSignal) {
  auto page = instantiateByTypeName<ActiveRouteDataViewController>(platform::Storyboard("Trip"));
  page->onGPSSignal_ = std::move(onGPSSignal);
  // The closure shares ownership of the settings and reads the location type each time it is
  // called, so a changed setting needs no new lookup object.
  page->addressLookup_ =
      LatestAddressLookup(services.geocode, services.log,
                          [settings = services.settings] { return settings->locationType(); });
  // Moved last, because the lookup above still copies the geocoder, the log and the settings out
  // of the parameter; moving sooner would hand it empty ones.
  page->services_ = std::move(services);
  return page;
}

// Outlets that are still empty are skipped, so this can run before the view is loaded.
void ActiveRouteDataViewController::localize() {
  const std::pair<const std::weak_ptr<DataViewCell>*, LocalizationKey> titles[] = {
      {&currentSpeedCell, LocalizationKey::dataCellCurrentSpeedTitle},
      {&travelTimeCell, LocalizationKey::dataCellTravelTimeTitle},
      {&maxSpeedCell, LocalizationKey::dataCellMaxSpeedTitle},
      {&stoppedTimeCell, LocalizationKey::dataCellStoppedTimeTitle},
      {&avgSpeedCell, LocalizationKey::dataCellAverageSpeedTitle},
      {&altitudeCell, LocalizationKey::dataCellAltitudeTitle},
      {&distanceCell, LocalizationKey::dataCellDistanceTitle},
  };
  for (const auto& [cell, key] : titles) {
    if (auto shown = cell->lock()) shown->setTitle(localized(key));
  }
  if (auto title = locationTitleLabel.lock())
    title->setText(localized(LocalizationKey::dataCellLocationTitle));
}

// Placeholders are set before subscribing because the streams are asked to start with their
// current value; in the other order a value already shown would be wiped. The disabled look is
// taken from the recorder's state at this moment, since didChangeState only handles later changes.
void ActiveRouteDataViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The handler holds the page weakly: the page owns its view tree, so a strong capture in a
  // subview would form a cycle and keep both alive.
  platform::requireOutlet(gpsSignalLevelView, "gpsSignalLevelView")->onTap = [weak] {
    auto self = std::static_pointer_cast<ActiveRouteDataViewController>(weak.lock());
    if (self && self->onGPSSignal_) self->onGPSSignal_();
  };
  setupFonts();
  updateLayout();
  resetRouteValues();
  resetLocationValues();
  setDisabled(services_.routeRecorder->state() == RouteManagerState::suspended);
  subscribe();
}

// Only the sizes of the cell titles change; each keeps its own font. The location title borrows
// the font of the location label, so that label needs its font first, which the scene loader gives
// it.
void ActiveRouteDataViewController::setupFonts() {
  const Sizes s = sizes();
  for (const auto& weak : {currentSpeedCell, travelTimeCell, maxSpeedCell, stoppedTimeCell,
                           avgSpeedCell, altitudeCell, distanceCell}) {
    auto title =
        platform::requireOutlet(platform::requireOutlet(weak, "cell")->titleLabel, "titleLabel");
    title->setFont(title->font().withSize(s.title));
  }
  auto location = platform::requireOutlet(locationLabel, "locationLabel");
  platform::requireOutlet(locationTitleLabel, "locationTitleLabel")
      ->setFont(location->font().withSize(s.location));
}

// The cells fed by the recorder. Current speed and altitude are left out because they follow the
// location stream, so pausing a trip or resetting it does not touch them. The callers use the
// pointers directly, so the view must be loaded.
std::vector<std::shared_ptr<DataViewCell>> ActiveRouteDataViewController::routeCells() const {
  return {travelTimeCell.lock(), maxSpeedCell.lock(), stoppedTimeCell.lock(), avgSpeedCell.lock(),
          distanceCell.lock()};
}

// Clearing the stale flag stops viewWillAppear from bringing back a route that came before the
// reset. Clearing the remembered texts matters as well: if a cell showed "0" and the next trip
// starts with "0", present() would otherwise see no change and leave the placeholder standing.
void ActiveRouteDataViewController::resetRouteValues() {
  routeStale_ = false;
  for (const auto& cell : routeCells()) cell->setValue(TripValueRules::placeholder(sizes().value));
  for (auto* shown : {&shown_.travelTime, &shown_.maxSpeed, &shown_.stoppedTime,
                      &shown_.averageSpeed, &shown_.distance}) {
    shown->reset();
  }
}

void ActiveRouteDataViewController::resetLocationValues() {
  const auto placeholder = TripValueRules::placeholder(sizes().value);
  currentSpeedCell.lock()->setValue(placeholder);
  headingLabel.lock()->setAttributedText(placeholder);
  altitudeCell.lock()->setValue(placeholder);
  locationLabel.lock()->setAttributedText(placeholder);
  for (auto* shown : {&shown_.currentSpeed, &shown_.altitude, &shown_.heading}) shown->reset();
}

void ActiveRouteDataViewController::setDisabled(bool disabled) {
  for (const auto& cell : routeCells()) cell->setDisabled(disabled);
}

// Needs the page to be owned by a shared_ptr already, so it cannot run from a constructor. The
// recorder's observer interface is a separate base class, which is why the pointer is converted
// with a dynamic cast.
void ActiveRouteDataViewController::subscribe() {
  recorderSubscription_ = services_.routeRecorder->addObserver(
      std::dynamic_pointer_cast<RouteRecorderObserver>(shared_from_this()));
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto self = [weak] {
    return std::static_pointer_cast<ActiveRouteDataViewController>(weak.lock());
  };
  const auto& location = services_.locationService;
  // The value itself is not kept off screen, since the stream holds the latest one. While the page
  // is loading its view is not in a window yet, so a value delivered on subscribing also ends up
  // as stale and is shown by viewWillAppear.
  locationSubscription_ = location->locationObserver()->subscribe(
      [self](const LocationPointObservingValue& value) {
        auto page = self();
        if (!page) return;
        if (isPageOnScreen(*page)) {
          page->showLocationValue(value);
        } else {
          page->locationStale_ = true;
        }
      },
      ObservableStart::withCurrentValue);
  // Unlike the values, the signal view is updated off screen too, so it needs no stale flag.
  signalSubscription_ = location->signalObserver()->subscribe(
      [self](const GPSSignalStatus& status) {
        if (auto page = self()) page->gpsSignalLevelView.lock()->update(status);
      },
      ObservableStart::withCurrentValue);
  // Turns are followed off screen as well, so the insets already fit when the page comes back.
  orientationToken_ = services_.environment.notificationCenter->addObserver(
      platform::Device::orientationDidChangeNotification, [self](const platform::Notification&) {
        if (auto page = self()) page->updateLayout();
      });
}

// An empty shown differs from every text, even an empty one, so the first value after a reset
// always gets through. After that a repeated text returns before any fonts or attributed text are
// built.
void ActiveRouteDataViewController::present(const std::weak_ptr<DataViewCell>& cell,
                                            const std::string& value,
                                            std::optional<std::string>& shown) const {
  if (value == shown) return;
  shown = value;
  const Sizes s = sizes();
  cell.lock()->setValue(
      TripValueRules::present(value, s.value, s.unit, *services_.environment.screen));
}

// Switched-off location updates bring back the placeholders for speed, heading, altitude and
// location, while the route cells keep their values. The point is read only after that check.
void ActiveRouteDataViewController::showLocationValue(const LocationPointObservingValue& value) {
  if (value.isDisabledLocationUpdates()) {
    resetLocationValues();
    return;
  }
  update(*value.locationPoint());
  // Design note 2: the route beside the fix it has counted.
  if (const auto& route = services_.routeRecorder->route()) showRoute(*route);
}

// The heading goes to a plain label rather than a cell, so it makes its own comparison with shown_
// instead of using present(). The coordinate is remembered so that viewWillAppear can ask for its
// location line again.
void ActiveRouteDataViewController::update(const trellium::LocationPoint& point) {
  if (std::string direction = localizedDirection(point); direction != shown_.heading) {
    platform::TextAttributes heading;
    heading.font = appFont(TripValueRules::kFontName, sizes().heading);
    headingLabel.lock()->setAttributedText(platform::AttributedString(direction, heading));
    shown_.heading = std::move(direction);
  }
  const TripValueRules rules(*services_.unitsProvider);
  present(currentSpeedCell, rules.speedText(point.speed()), shown_.currentSpeed);
  present(altitudeCell, rules.altitudeText(point.altitude()), shown_.altitude);
  update(point.coordinate());
  previousCoordinate_ = point.coordinate();
}

void ActiveRouteDataViewController::showLocation(const std::string& value) {
  platform::TextAttributes attributes;
  attributes.font = appFont(TripValueRules::kFontName, sizes().location);
  locationLabel.lock()->setAttributedText(platform::AttributedString(value, attributes));
}

// The answer may come after the page is gone, so the callback holds it weakly and does nothing in
// that case.
void ActiveRouteDataViewController::update(platform::Coordinate2D coordinate) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  addressLookup_.describe(coordinate, [weak](const std::string& text) {
    if (auto page = std::static_pointer_cast<ActiveRouteDataViewController>(weak.lock())) {
      page->showLocation(text);
    }
  });
}

// A null route is ignored, leaving the last values in place; clearing them is left to
// didChangeState.
void ActiveRouteDataViewController::didUpdate(const trellium::RoutePtr& route) {
  if (!route) return;
  if (isPageOnScreen(*this)) {
    showRoute(*route);
  } else {
    routeStale_ = true;
  }
}

// Units and average-speed type are read on each call, so a changed setting shows with the next
// route shown.
void ActiveRouteDataViewController::showRoute(const trellium::Route& route) {
  const auto texts = TripValueRules(*services_.unitsProvider)
                         .routeTexts(route, services_.settings->averageSpeedType());
  present(travelTimeCell, texts.travelTime, shown_.travelTime);
  present(maxSpeedCell, texts.maxSpeed, shown_.maxSpeed);
  present(stoppedTimeCell, texts.stoppedTime, shown_.stoppedTime);
  present(avgSpeedCell, texts.averageSpeed, shown_.averageSpeed);
  present(distanceCell, texts.distance, shown_.distance);
}

// Runs on screen and off. Only the return to ready clears the values: pausing greys out the route
// cells with their numbers intact, and recording enables them again until the next update replaces
// the texts.
void ActiveRouteDataViewController::didChangeState() {
  switch (services_.routeRecorder->state()) {
    case RouteManagerState::readyToRecord:
      setDisabled(false);
      resetRouteValues();
      break;
    case RouteManagerState::recording:
      setDisabled(false);
      break;
    case RouteManagerState::suspended:
      setDisabled(true);
      break;
  }
}

void ActiveRouteDataViewController::updateLayout() {
  const ScreenEnvironment& environment = services_.environment;
  if (!environment.isPhone() || !environment.hasSensorHousing) return;
  const auto insets = insetsFor(environment.allowedOrientations(),
                                environment.resolvedOrientation(), environment.windowOrientation());
  if (!insets) return;
  // The constants must change before the layout pass below, because viewDidLayoutSubviews computes
  // the frames from them.
  leftCurrentSpeedConstraint->setConstant(insets->leading);
  rightStatusViewConstraint->setConstant(insets->trailing);
  auto root = view();
  platform::View::animate(kLayoutDuration, [root] {
    root->setNeedsLayout();
    root->layoutIfNeeded();
  });
}

// Calls the show methods directly rather than through the on-screen check, since the view may not
// be in a window yet at this point.
void ActiveRouteDataViewController::viewWillAppear(bool animated) {
  BaseController::viewWillAppear(animated);
  if (std::exchange(routeStale_, false)) {
    if (const auto& route = services_.routeRecorder->route()) showRoute(*route);
  }
  const auto& latest = services_.locationService->locationObserver()->value();
  // The exchange comes first in the condition, so the flag is cleared even when the stream has no
  // value. With both flags set the route is shown twice, but the second pass finds unchanged texts
  // and stops in present().
  if (std::exchange(locationStale_, false) && latest) {
    showLocationValue(*latest);  // also asks for the latest place's line
  } else if (previousCoordinate_) {
    // No new fix came, but the location setting may have changed meanwhile, so the line for the
    // last place is requested again.
    update(*previousCoordinate_);
  }
}

// Example without safe area, on a 390 by 691 portrait page with title 12, value 28 and location
// 12: leading is 16, trailing 372, width 356 and top 8.
void ActiveRouteDataViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const auto safe = view()->safeAreaInsets();
  const double leading = safe.left + leftCurrentSpeedConstraint->constant();
  const double trailing = b.width() - safe.right - rightStatusViewConstraint->constant();
  const double top = safe.top + kTop;
  const double width = trailing - leading;
  // Turned sideways the page is wide and short: the six tiles stand in three columns, and the
  // rows share what the location text leaves.
  const int columns = b.width() > b.height() ? 3 : 2;
  // One row for speed and heading plus the tile rows: 1 + 6 / 2 = 4 in portrait, 1 + 6 / 3 = 3
  // sideways. The division is exact only because there are six tiles and two or three columns.
  const int rows = 1 + 6 / columns;
  const double locationHeight = sizes().location * 4.5;
  // Each row has one gap below it, the last one parting the tiles from the location text. In the
  // example this gives (691 - 8 - 54 - 32) / 4 = 149.25.
  const double fitting =
      (b.height() - safe.bottom - top - locationHeight - rows * kRowSpacing) / rows;
  // The preferred height, 28 * 1.9 + 12 = 65.2 in the example, wins while it fits; on a shorter
  // page the rows shrink to the fitting height. The lower bound keeps a very short page from
  // producing a negative height.
  const double rowHeight = std::max(0.0, std::min(sizes().value * 1.9 + sizes().title, fitting));
  auto signal = gpsSignalLevelView.lock();
  const double signalWidth = signal->sizeThatFits({0, kDataPageSignalHeight}).width;
  signal->setFrame(Rect::make(trailing - signalWidth, top, signalWidth, kDataPageSignalHeight));
  currentSpeedCell.lock()->setFrame(Rect::make(leading, top, width * 0.6, rowHeight));
  // The heading takes the right 40 percent of the first row and starts below the signal view,
  // which occupies the top of that corner.
  headingLabel.lock()->setFrame(Rect::make(leading + width * 0.6, top + kDataPageSignalHeight,
                                           width * 0.4, rowHeight - kDataPageSignalHeight));
  // In the example (356 - 8) / 2 = 174, so the second column starts at 16 + 182 = 198 and ends at
  // 372, exactly on the trailing edge.
  const double column = (width - kRowSpacing * (columns - 1)) / columns;
  const std::weak_ptr<DataViewCell> tiles[] = {travelTimeCell, maxSpeedCell, stoppedTimeCell,
                                               avgSpeedCell,   altitudeCell, distanceCell};
  double y = top + rowHeight + kRowSpacing;
  for (std::size_t i = 0; i < std::size(tiles); ++i) {
    const auto at = static_cast<int>(i) % columns;
    tiles[i].lock()->setFrame(
        Rect::make(leading + at * (column + kRowSpacing), y, column, rowHeight));
    // Moves down only after the last column. The final row is always full, so y ends up below the
    // tiles, where the location title goes.
    if (at == columns - 1) y += rowHeight + kRowSpacing;
  }
  // Title and text share the 4.5 font sizes reserved above: 1.5 for the title and 3 for the
  // two-line text, or 18 and 36 points at size 12.
  const double titleHeight = sizes().location * 1.5;
  locationTitleLabel.lock()->setFrame(Rect::make(leading, y, width, titleHeight));
  locationLabel.lock()->setFrame(
      Rect::make(leading, y + titleHeight, width, locationHeight - titleHeight));
}

}  // namespace korvane
