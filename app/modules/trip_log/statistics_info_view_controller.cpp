/*
 * Shows totals, averages and maxima of a given list of trips as nine tiles, and offers to export a
 * report on the same list. make() instantiates the scene and hands over the services, the trips
 * and the export hook; loading the view then computes the statistics and fills the tiles.
 * cellsInOrder() gives the one order that titles and layout both rely on. The more button opens a
 * sheet whose export action passes the trips to the hook.
 */
#include "app/modules/trip_log/statistics_info_view_controller.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/number_formatter.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr std::string_view kStatisticsValueFont = "HelveticaNeueLTPro-Bd";
constexpr double kStatisticsMargin = 16;      // points around the tiles
constexpr double kStatisticsWideHeight = 96;  // points, a full-width tile (phone)
constexpr double kStatisticsTileHeight = 84;  // points, a tile of the grid

/// Value and unit sizes of one figure (points).
struct FigureSize {
  double value;
  double unit;
};

void addStatisticsScene() {
  addSceneToBothVariants("TripLog", std::string(StatisticsInfoViewController::typeName), [] {
    platform::Scene scene;
    scene.controller = std::make_shared<StatisticsInfoViewController>();
    scene.loadView = [](platform::ViewController& controller) {
      auto& screen = static_cast<StatisticsInfoViewController&>(controller);
      auto root = platform::View::create(Rect::make(0, 0, 390, 844));
      root->setBackgroundColor(platform::Color::black());
      // These are pointers to the screen's own outlets, so the loop below can assign each one in
      // place.
      std::weak_ptr<DataViewCell>* outlets[] = {
          &screen.allTimeCell,     &screen.distanceCell,    &screen.travelTimeCell,
          &screen.stoppedTimeCell, &screen.maxAltitudeCell, &screen.avgAltitudeCell,
          &screen.maxSpeedCell,    &screen.avgSpeedCell,    &screen.tripsCountCell};
      for (auto* outlet : outlets) {
        auto cell = DataViewCell::create();
        // The outlets are weak: the root view's hold on its subviews is what keeps a cell alive
        // once `cell` goes out of scope.
        root->addSubview(cell);
        *outlet = cell;
      }
      screen.setView(root);
    };
    return scene;
  });
}

}  // namespace

void StatisticsInfoViewController::registerScene() {
  addStatisticsScene();
}

std::shared_ptr<StatisticsInfoViewController> StatisticsInfoViewController::make(
    StatisticsServices services, std::vector<trellium::RoutePtr> routes,
    std::function<void(const std::vector<trellium::RoutePtr>&)> onExport) {
  // The idiom is read here, before the services are moved from below.
  auto screen = instantiateByTypeName<StatisticsInfoViewController>(
      Storyboards::tripLog(services.environment.idiom));
  screen->services_ = std::move(services);
  // The trips have to be in place before the view loads, because viewDidLoad() calls fillValues(),
  // which stops the app without them.
  screen->routes_ = std::move(routes);
  screen->onExport_ = std::move(onExport);
  return screen;
}

// The position in this list decides a cell's title in localize() and its place in
// viewDidLayoutSubviews(), so moving an entry affects both. A missing outlet is caught by
// requireOutlet() instead of being skipped, which would shift the cells after it.
std::vector<std::shared_ptr<DataViewCell>> StatisticsInfoViewController::cellsInOrder() const {
  std::vector<std::shared_ptr<DataViewCell>> cells;
  for (const auto* outlet :
       {&allTimeCell, &distanceCell, &travelTimeCell, &stoppedTimeCell, &maxAltitudeCell,
        &avgAltitudeCell, &maxSpeedCell, &avgSpeedCell, &tripsCountCell}) {
    cells.push_back(platform::requireOutlet(*outlet, "a statistics cell"));
  }
  return cells;
}

void StatisticsInfoViewController::localize() {
  setTitle(localized(LocalizationKey::statisticsTitle));
  // Titles are matched to cellsInOrder() by index alone. A cell added there needs its title at the
  // same position here, or the loop pairs the wrong ones or reads past the end of this array.
  const LocalizationKey titles[] = {
      LocalizationKey::dataCellTimeSummaryTitle, LocalizationKey::dataCellDistanceTitle,
      LocalizationKey::dataCellTravelTimeTitle,  LocalizationKey::dataCellStoppedTimeTitle,
      LocalizationKey::dataCellMaxAltitudeTitle, LocalizationKey::dataCellAverageAltitudeTitle,
      LocalizationKey::dataCellMaxSpeedTitle,    LocalizationKey::dataCellAverageSpeedTitle,
      LocalizationKey::dataCellTripCount};
  const auto cells = cellsInOrder();
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i]->setTitle(localized(titles[i]));
}

void StatisticsInfoViewController::viewDidLoad() {
  BaseController::viewDidLoad();
  auto& item = *navigationItem();
  item.setLargeTitleDisplayMode(platform::NavigationItem::LargeTitleDisplayMode::never);
  // The screen owns the button through its navigation item, so a strong capture in the button's
  // handler would form a cycle and keep the screen alive.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto more =
      platform::BarButtonItem::withImage(imageNamed("btnMore"), [weak](platform::BarButtonItem&) {
        if (auto self = std::static_pointer_cast<StatisticsInfoViewController>(weak.lock())) {
          self->moreButtonAction();
        }
      });
  item.setRightBarButtonItem(more);
  fillValues();
}

// Recomputes everything from the trips, then writes each value with its unit into its tile. The
// settings are read on each run, so a changed average speed type shows only after another run.
void StatisticsInfoViewController::fillValues() {
  // An empty list passes this check; only a list that was never set, as on a screen not created
  // through make(), stops the app.
  if (!routes_) platform::fatalError("The statistics screen was given no trips");
  statistics_ = trellium::StatisticsCalculator::calculate(*routes_);
  const auto& figures = statistics_;
  const double averageSpeed =
      services_.settings->averageSpeedType() == SettingsAverageSpeedType::overall
          ? figures.avgSpeedTotal
          : figures.avgSpeedTravel;
  auto units = services_.unitsProvider;
  const bool phone = environment().isPhone();
  // `large` is for the two tiles that span the full width on the phone. On the tablet all tiles
  // are equally wide, so it falls back to the same sizes as `small`.
  const FigureSize large = phone ? FigureSize{38, 23} : FigureSize{28, 14};
  const FigureSize small{28, 14};
  const platform::Screen& screen = *environment().screen;
  // Capturing the screen by reference is enough, since the lambda is used only within this call.
  auto set = [&screen](const std::weak_ptr<DataViewCell>& cell, const std::string& value,
                       FigureSize size) {
    platform::requireOutlet(cell, "a statistics cell")
        ->setValue(
            AppFormatter::valueText(value, kStatisticsValueFont, size.value, size.unit, screen));
  };
  auto time = [](double seconds) {
    return AppFormatter::timeSummary(AppFormatter::Hours::fromAnHour, "", seconds);
  };
  set(allTimeCell, time(figures.totalTime), large);
  set(distanceCell, units->distanceText(figures.distance, 1, ""), large);
  set(travelTimeCell, time(figures.travelTime), small);
  set(stoppedTimeCell, time(figures.stoppedTime), small);
  set(maxSpeedCell, units->speedText(figures.maxSpeed, 0, ""), small);
  set(avgSpeedCell, units->speedText(averageSpeed, 0, ""), FigureSize{28, 15});
  set(maxAltitudeCell, units->elevationText(figures.maxAltitude, 0, ""), small);
  set(avgAltitudeCell, units->elevationText(figures.avgAltitude, 0, ""), small);
  // In the locale's digits, as every other figure on the screen.
  const platform::NumberFormatter count;
  set(tripsCountCell, count.string(static_cast<double>(figures.tripsCount)), FigureSize{28, 28});
}

void StatisticsInfoViewController::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  const double top = view()->safeAreaInsets().top + kStatisticsMargin;
  const double width = b.width() - 2 * kStatisticsMargin;
  const auto cells = cellsInOrder();
  // Phone: all time and distance on full-width rows, then two columns; tablet: three columns.
  const bool phone = environment().isPhone();
  // The first `wide` entries of cellsInOrder() get full-width rows and the rest fill the grid. The
  // tablet's nine cells make three rows of three; the phone's remaining seven make four rows, with
  // the trip count alone in the last.
  const std::size_t wide = phone ? 2 : 0;
  const std::size_t columns = phone ? 2 : 3;
  double y = top;
  for (std::size_t i = 0; i < wide; ++i) {
    cells[i]->setFrame(Rect::make(kStatisticsMargin, y, width, kStatisticsWideHeight));
    y += kStatisticsWideHeight;
  }
  // Tiles touch without a gap; the margins lie only around the whole block.
  const double column = width / static_cast<double>(columns);
  for (std::size_t i = wide; i < cells.size(); ++i) {
    // On a phone 390 points wide a column is 358 / 2 = 179. Cell 5 has index 3, so column 1 and
    // row 1: x is 16 + 179 = 195, and y is top + 2 * 96 + 84 = top + 276.
    const std::size_t index = i - wide;
    const double x = kStatisticsMargin + column * static_cast<double>(index % columns);
    const double rowY = y + kStatisticsTileHeight * static_cast<double>(index / columns);
    cells[i]->setFrame(Rect::make(x, rowY, column, kStatisticsTileHeight));
  }
}

// Offers the export and a cancel action in a sheet; nothing is exported until the user picks the
// first.
void StatisticsInfoViewController::moreButtonAction() {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  auto exportReport = [weak](platform::AlertAction&) {
    auto self = std::static_pointer_cast<StatisticsInfoViewController>(weak.lock());
    // The handler runs at a later tap, when the screen may already be gone; then there is nothing
    // to export. Otherwise `self` keeps the screen and its trips alive during the hook's call.
    if (!self) return;
    // The hook is checked only here, so a screen made with an empty one shows its figures normally
    // and stops the app when export is chosen.
    if (!self->routes_ || !self->onExport_) {
      platform::fatalError("The statistics screen has no trips or no report hook");
    }
    self->onExport_(*self->routes_);
  };
  auto sheet = makeAlert(
      std::nullopt, std::nullopt, platform::AlertControllerStyle::actionSheet,
      {platform::AlertAction::create(localized(LocalizationKey::statisticsExportReport),
                                     platform::AlertActionStyle::defaultStyle, exportReport),
       platform::AlertAction::create(localized(LocalizationKey::actionCancel),
                                     platform::AlertActionStyle::cancel)});
  // Off the phone an action sheet appears as a popover, which needs an anchor to point at: the
  // more button that viewDidLoad() installed.
  if (!environment().isPhone()) {
    sheet->popoverPresentationController().setBarButtonItem(navigationItem()->rightBarButtonItem());
  }
  presentOnTop(*this, sheet);
}

}  // namespace korvane
