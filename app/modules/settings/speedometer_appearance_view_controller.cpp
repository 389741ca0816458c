/*
 * Runs the appearance sheet from its scene to its stored choices. The scene loader builds the
 * views and fills the outlets, make supplies the services and callbacks, and the first appearance
 * creates the data source. From then on a choice travels from a cell or a tap through the data
 * source to handle, which writes the setting, rebuilds the rows and then notifies the opening
 * screen. The settings object is the one shared state: the sheet keeps no copy of a choice, so a
 * write must come before the refresh that shows it.
 */
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/option_cell_style.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/settings/speedometer_appearance_data_source.hpp"
#include "app/modules/settings/speedometer_appearance_operator.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

namespace {

using platform::Rect;
using Option = SpeedometerAppearanceOption;

constexpr double kAppearanceTitleSize = 17;        // points
constexpr double kAppearanceCloseSide = 44;        // points
constexpr double kAppearancePadCornerRadius = 15;  // points, the header's top corners
constexpr double kAppearancePadSheetWidth = 540;   // points
constexpr double kAppearancePadSheetMargin = 40;   // points above and below the sheet

// The frames are only starting values for a 390 by 844 view, with the table taking the 788 points
// below the 56-point header; layoutSheet replaces the subviews' frames with ones for the real
// bounds. The cast holds because registerScene pairs this loader with a controller of exactly this
// type.
void loadAppearanceScene(platform::ViewController& controller) {
  auto& sheet = static_cast<SpeedometerAppearanceViewController&>(controller);
  auto root = platform::View::create(Rect::make(0, 0, 390, 844));
  root->setBackgroundColor(platform::Color::black());
  auto header = platform::View::create(
      Rect::make(0, 0, 390, SpeedometerAppearanceViewController::kHeaderHeight));
  header->setBackgroundColor(color(NamedColor::cellLightBgColor));
  auto title = std::make_shared<platform::Label>();
  title->setFont(appFont("SFProDisplay-Medium", kAppearanceTitleSize));
  title->setTextColor(optionTitleColor());  // on the header, which has the rows' colour
  title->setTextAlignment(platform::TextAlignment::center);
  header->addSubview(title);
  auto close = std::make_shared<platform::Button>(
      Rect::make(0, 0, kAppearanceCloseSide, kAppearanceCloseSide));
  close->setTitle("✕");
  close->setAccessibilityIdentifier("speedometerAppearance.close");
  header->addSubview(close);
  auto table = std::make_shared<platform::TableView>(Rect::make(0, 56, 390, 788),
                                                     platform::TableView::Style::grouped);
  table->setBackgroundColor(platform::Color::black());
  root->addSubview(table);
  // Added after the table so that the header lies above it where the two overlap.
  root->addSubview(header);
  sheet.titleLabel = title;
  sheet.headerView = header;
  sheet.tableView = table;
  sheet.closeButton = close;
  close->addTarget(sheet, &SpeedometerAppearanceViewController::closeButtonAction,
                   platform::ControlEvent::touchUpInside, "closeButtonAction:");
  sheet.setView(root);
}

}  // namespace

void SpeedometerAppearanceViewController::registerScene() {
  // The scene is stored under typeName, the name by which make looks it up, so registration has to
  // come before the first make.
  platform::StoryboardRegistry::main().add("Controls", std::string(typeName), [] {
    return platform::Scene{std::make_shared<SpeedometerAppearanceViewController>(),
                           loadAppearanceScene};
  });
}

std::shared_ptr<SpeedometerAppearanceViewController> SpeedometerAppearanceViewController::make(
    SpeedometerAppearanceServices services, std::shared_ptr<SignalObservable> updateObserver,
    std::function<void()> onClose) {
  // The idiom is read here, before services is moved from below. The members must be set before
  // the view loads, as viewDidLoad reads the environment.
  auto sheet = instantiateByTypeName<SpeedometerAppearanceViewController>(
      Storyboards::controls(services.environment.idiom));
  sheet->services_ = std::move(services);
  sheet->updateObserver = std::move(updateObserver);
  sheet->onClose = std::move(onClose);
  return sheet;
}

void SpeedometerAppearanceViewController::viewDidLoad() {
  ActionViewController::viewDidLoad();
  platform::requireOutlet(titleLabel, "titleLabel")
      .setText(localized(LocalizationKey::speedometerAppearanceTitle));
  auto& table = platform::requireOutlet(tableView, "tableView");
  table.setTableFooterView(platform::View::create(Rect::make(0, 0, 0, 1)));
  table.setSectionHeaderTopPadding(0);
  platform::requireOutlet(headerView, "headerView");
  // The border follows the header's top corners: square on a phone, 15 points round elsewhere.
  addTopBorder(headerView, services_.environment.isPhone() ? 0 : kAppearancePadCornerRadius);
}

platform::Size SpeedometerAppearanceViewController::preferredContentSize() const {
  const ScreenEnvironment& shownIn = services_.environment;
  if (shownIn.isPhone()) return ActionViewController::preferredContentSize();
  // The form sheet as tall as the screen allows in either orientation (not the action sheets'
  // fixed size, which ends at the scale header), so that the analog set with its nine scale
  // presets shows whole as far as it fits; the rest scrolls.
  return platform::Size{kAppearancePadSheetWidth,
                        shownIn.screen->bounds().height() - 2 * kAppearancePadSheetMargin};
}

// Refreshing on each appearance picks up settings or units changed elsewhere while the sheet was
// not on show.
void SpeedometerAppearanceViewController::viewWillAppear(bool animated) {
  ActionViewController::viewWillAppear(animated);
  applyCloseTitleColor();
  refresh();
}

// A popover learns the window's appearance only once it is in the window, after it appeared.
void SpeedometerAppearanceViewController::traitCollectionDidChange(
    const platform::TraitCollection& previous) {
  ActionViewController::traitCollectionDidChange(previous);
  applyCloseTitleColor();
}

void SpeedometerAppearanceViewController::applyCloseTitleColor() {
  // The dynamic colour is resolved against the view's present traits, so the result goes stale
  // when they change and has to be set again.
  platform::requireOutlet(closeButton, "closeButton")
      .setTitleColor(optionTitleColor().resolved(view()->traitCollection().isDark()));
}

// The header reaches up behind the top safe area while its contents stay below it. With an inset
// of 47 and bounds of 390 by 844, the header is 103 high, the close button sits at x 340 and y 53,
// and the table gets the remaining 741 points. Each outlet is checked on its own, so one that is
// not set skips just its own frame.
void SpeedometerAppearanceViewController::layoutSheet() {
  const Rect b = view()->bounds();
  const double top = view()->safeAreaInsets().top;
  const double headerHeight = top + kHeaderHeight;
  if (headerView) headerView->setFrame(Rect::make(0, 0, b.width(), headerHeight));
  if (titleLabel) {
    titleLabel->setFrame(
        Rect::make(kAppearanceCloseSide, top, b.width() - 2 * kAppearanceCloseSide, kHeaderHeight));
  }
  if (closeButton) {
    closeButton->setFrame(Rect::make(b.width() - kAppearanceCloseSide - 6,
                                     top + (kHeaderHeight - kAppearanceCloseSide) / 2,
                                     kAppearanceCloseSide, kAppearanceCloseSide));
  }
  if (tableView) {
    tableView->setFrame(Rect::make(0, headerHeight, b.width(), b.height() - headerHeight));
  }
}

// The sheet does not dismiss itself: closing is left to the owner's callback, and without one a
// tap does nothing.
void SpeedometerAppearanceViewController::closeButtonAction() {
  if (onClose) onClose();
}

void SpeedometerAppearanceViewController::refresh() {
  auto& table = platform::requireOutlet(tableView, "tableView");
  table.setAlwaysBounceVertical(services_.settings->speedometerType() == SpeedometerType::analog);
  // The data source is created on the first refresh rather than in make, because the header colour
  // needs the view's traits; later calls reuse it and only reload.
  if (!dataSource_) {
    const bool dark = view()->traitCollection().isDark();
    auto source = TableDataSource<Option>::create<SpeedometerAppearanceDataSource>(
        tableView,
        std::make_shared<SpeedometerAppearanceOperator>(
            services_.settings, services_.unitsProvider,
            color(NamedColor::kvDarkGray).resolved(dark), services_.environment.idiom),
        kTopSectionOffset, kDefaultSectionsOffset, services_.environment.idiom);
    // The controller owns the data source, which holds this callback, so a strong capture would
    // form a cycle and keep both alive. The cast back is valid because the pointer was taken from
    // this very object.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    source->setOnOptionSelected([weak](const Option& option) {
      if (auto self = weak.lock()) {
        static_cast<SpeedometerAppearanceViewController&>(*self).handle(option);
      }
    });
    dataSource_ = source;
    return;  // made with fresh rows
  }
  dataSource_->reload();
}

// Each kind has its own stored odometer mode, so changing one leaves the other as it was when the
// user switches kinds.
void SpeedometerAppearanceViewController::setOdometerType(OdometerType type) {
  if (services_.settings->speedometerType() == SpeedometerType::analog) {
    services_.settings->setAnalogSpeedometerOdometerType(type);
  } else {
    services_.settings->setDigitalSpeedometerOdometerType(type);
  }
}

// The visitor returns whether anything was written, and that result alone decides whether the
// refresh and the notification below take place.
void SpeedometerAppearanceViewController::handle(const Option& option) {
  const bool stored = std::visit(
      [this](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        auto& settings = *services_.settings;
        if constexpr (std::is_same_v<T, Option::Speedometer>) {
          settings.setSpeedometerType(value.type);
          // This runs before the refresh, so the counts describe the rows of the previous kind.
          // The check avoids scrolling to a row that does not exist; row 0 of section 0 is the
          // kind's row in both sets.
          if (tableView->numberOfSections() > 0 && tableView->numberOfRows(0) > 0) {
            tableView->scrollToRow({0, 0}, platform::TableView::ScrollPosition::top, true);
          }
        } else if constexpr (std::is_same_v<T, Option::AvgSpeedIndicator>) {
          settings.setAvgSpeedIndicatorIsOn(value.isOn);
        } else if constexpr (std::is_same_v<T, Option::MaxSpeedIndicator>) {
          settings.setMaxSpeedIndicatorIsOn(value.isOn);
        } else if constexpr (std::is_same_v<T, Option::DigitalSpeed>) {
          settings.setShowSpeedometerDigitalSpeed(value.isOn);
        } else if constexpr (std::is_same_v<T, Option::DecimalPoint>) {
          settings.setShowSpeedDecimalPointIsOn(value.isOn);
        } else if constexpr (std::is_same_v<T, Option::Odometer>) {
          // Switching off overwrites the stored mode, so the earlier choice is not remembered:
          // all, then off, then on ends at current.
          setOdometerType(value.isOn ? OdometerType::current : OdometerType::off);
        } else if constexpr (std::is_same_v<T, Option::OdometerCurrentDistance>) {
          if (!value.isSelected) return false;
          setOdometerType(OdometerType::current);
        } else if constexpr (std::is_same_v<T, Option::OdometerAllDistance>) {
          if (!value.isSelected) return false;
          setOdometerType(OdometerType::all);
        } else {
          // A new alternative in the option type fails to compile here until it gets a branch,
          // instead of being taken for a scale.
          static_assert(std::is_same_v<T, Option::AnalogSpeedometerScale>);
          settings.setSpeedometerScale(value.type);
        }
        return true;
      },
      option.value);
  if (!stored) return;  // invariant 2
  // The setting is already written at this point, so both the rebuilt rows and an observer that
  // reads the settings see the new value. A null observer is skipped.
  refresh();
  if (updateObserver) updateObserver->notify(std::monostate{});
}

}  // namespace korvane
