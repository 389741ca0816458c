/*
 * Shows three map types as segments and publishes the chosen one on the shared map-type stream.
 * The scene builds the views with blank segment titles; viewDidLoad checks the stream and close
 * hook, fills in the texts, selects the segment for the stream's present value and only then
 * listens for changes. One table translates between segment index and map type in both directions.
 * Closing is left to the owner through onClose.
 */
#include "app/modules/maps/map_settings_view_controller.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/styles.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

namespace {

using platform::Rect;

// Layout of the sheet (points).
constexpr double kMapSettingsMargin = 20;
constexpr double kMapSettingsTitleTop = 20;
constexpr double kMapSettingsTitleHeight = 24;
// The control ends at 64 + 36 = 100, so the popup's sheet of at least 150 points leaves 50 or more
// free below it.
constexpr double kMapSettingsControlTop = 64;
constexpr double kMapSettingsControlHeight = 36;
constexpr double kMapSettingsCloseSize = 30;

const platform::Color kMapSettingsSheetColor = platform::Color::rgb(28, 28, 30);

constexpr std::string_view kMapSettingsCloseButton = "mapSettings.close";

// The mapping of the three segments, left to right.
constexpr platform::MapType kMapSettingsSegmentTypes[] = {
    platform::MapType::mutedStandard, platform::MapType::satellite, platform::MapType::hybrid};

// The cast is unchecked and relies on callers passing a controller of this class.
MapSettingsViewController& mapSettingsSheet(platform::ViewController& controller) {
  return static_cast<MapSettingsViewController&>(controller);
}

// The scene: the sheet filling the view, with the title, a close button and the three segments.
platform::Scene makeMapSettingsScene() {
  platform::Scene scene;
  scene.controller = std::make_shared<MapSettingsViewController>();
  scene.loadView = [](platform::ViewController& controller) {
    auto& screen = mapSettingsSheet(controller);
    // A starting size only; layoutSheet fits everything to the view's actual bounds.
    auto root = platform::View::create(Rect::make(0, 0, 390, 170));
    auto content = platform::View::create(root->bounds());
    content->setBackgroundColor(kMapSettingsSheetColor);
    auto title = std::make_shared<platform::Label>();
    title->setFont(appFont("SFProDisplay-Bold", 17));
    title->setTextColor(platform::Color::white());
    title->setTextAlignment(platform::TextAlignment::center);
    // The three blank titles fix the number of segments, which must match the table of map types.
    // viewDidLoad puts the localized texts in.
    auto segments =
        std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"", "", ""});
    segments->setSelectedSegmentTintColor(platform::Color::rgb(99, 99, 102));
    segments->setBackgroundColor(platform::Color::rgb(44, 44, 46));
    segments->layer()->setCornerRadius(8);
    platform::TextAttributes normal;
    normal.font = appFont("SFProDisplay-Regular", 15);
    normal.foregroundColor = platform::Paint(platform::Color::white());
    // Both states use the same text attributes, so the selected segment stands out by its tint
    // alone.
    segments->setTitleTextAttributes(normal, platform::ControlState::normal);
    segments->setTitleTextAttributes(normal, platform::ControlState::selected);
    // The close button has no outlet. layoutSheet finds it by its type among the content's
    // subviews, so a second Button added directly to the content would be given the same frame.
    auto close = std::make_shared<platform::Button>();
    close->setTitle("\u2715");
    close->setTitleColor(platform::Color::white());
    close->setAccessibilityIdentifier(std::string(kMapSettingsCloseButton));
    close->addTarget(mapSettingsSheet(screen),
                     &MapSettingsViewController::closeMapSettingsButtonAction,
                     platform::ControlEvent::touchUpInside, "closeMapSettingsButtonAction:");
    content->addSubview(title);
    content->addSubview(segments);
    content->addSubview(close);
    root->addSubview(content);
    screen.contentView = content;
    screen.titleLabel = title;
    screen.segmentedControl = segments;
    screen.setView(root);
  };
  return scene;
}

}  // namespace

void MapSettingsViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Controls", std::string(typeName), makeMapSettingsScene);
}

std::shared_ptr<MapSettingsViewController> MapSettingsViewController::make(
    std::shared_ptr<MapTypeObservable> typeObserver, ScreenEnvironment environment,
    std::function<void()> onClose) {
  // The idiom picks the storyboard before the environment is moved away below. The stream and the
  // close hook must be in place before the view loads, or viewDidLoad stops the program.
  auto screen =
      instantiateByTypeName<MapSettingsViewController>(Storyboards::controls(environment.idiom));
  screen->typeObserver = std::move(typeObserver);
  screen->environment_ = std::move(environment);
  screen->onClose = std::move(onClose);
  return screen;
}

// Index 0 and every index other than 1 and 2, a negative one included, give mutedStandard, so the
// table is never read out of range.
platform::MapType MapSettingsViewController::mapType(int segment) {
  if (segment == 1 || segment == 2) return kMapSettingsSegmentTypes[segment];
  return platform::MapType::mutedStandard;
}

// The reverse of mapType: satellite gives 1 and hybrid 2. A map type missing from the table gives
// nullopt, which viewDidLoad turns into no selection.
std::optional<int> MapSettingsViewController::segment(platform::MapType type) {
  for (int i = 0; i < 3; ++i) {
    if (kMapSettingsSegmentTypes[i] == type) return i;
  }
  return std::nullopt;
}

void MapSettingsViewController::viewDidLoad() {
  ActionViewController::viewDidLoad();
  if (!typeObserver || !onClose) {
    platform::fatalError("MapSettingsViewController needs its map-type stream and close hook");
  }
  // The value is dereferenced below to choose the first selection, so an empty stream has to be
  // caught before that.
  if (!typeObserver->value()) {
    platform::fatalError("MapSettingsViewController: the map-type stream holds no value");
  }
  platform::requireOutlet(titleLabel, "titleLabel")
      ->setText(localized(LocalizationKey::mapSettingsTitle));
  auto control = platform::requireOutlet(segmentedControl, "segmentedControl");
  // The title order must follow the table of map types, because a tap is translated by index
  // alone; swapping two titles here would make each select the other's map.
  control->setTitle(localized(LocalizationKey::mapSettingsStandartType), 0);
  control->setTitle(localized(LocalizationKey::mapSettingsSatelliteType), 1);
  control->setTitle(localized(LocalizationKey::mapSettingsHybridType), 2);
  // The selection is set before the change handler is attached, so showing the present map type
  // can't be published back to the stream as a user's choice.
  control->setSelectedSegmentIndex(
      segment(*typeObserver->value()).value_or(platform::SegmentedControl::noSegment));
  // The controller owns the control through its view, and the control keeps this closure. A weak
  // pointer avoids a ring that would hold the sheet in memory.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  control->addAction(
      [weak](platform::Control& sender) {
        if (auto self = weak.lock()) {
          mapSettingsSheet(*self).segmentedControlAction(
              static_cast<platform::SegmentedControl&>(sender));
        }
      },
      platform::ControlEvent::valueChanged, "segmentedControlAction:");
  auto content = platform::requireOutlet(contentView, "contentView");
  content->layer()->setCornerRadius(kContentCornerRadius);
  // Only the top corners are rounded; the bottom ones stay square where the sheet meets the lower
  // edge of its container.
  content->layer()->setMaskedCorners(platform::CornerMask::topLeft |
                                     platform::CornerMask::topRight);
  addTopBorder(content, actionSheetCornerRadius(environment_.idiom));
}

// The content fills the whole view, so the frames of its children can be worked out from the
// view's own width.
void MapSettingsViewController::layoutSheet() {
  const Rect b = view()->bounds();
  auto content = platform::requireOutlet(contentView, "contentView");
  content->setFrame(b);
  platform::requireOutlet(titleLabel, "titleLabel")
      ->setFrame(Rect::make(kMapSettingsMargin, kMapSettingsTitleTop,
                            b.width() - 2 * kMapSettingsMargin, kMapSettingsTitleHeight));
  platform::requireOutlet(segmentedControl, "segmentedControl")
      ->setFrame(Rect::make(kMapSettingsMargin, kMapSettingsControlTop,
                            b.width() - 2 * kMapSettingsMargin, kMapSettingsControlHeight));
  for (const auto& subview : content->subviews()) {
    if (std::dynamic_pointer_cast<platform::Button>(subview)) {
      // At a width of 390 the button's x is 390 - 20 - 30 = 340. Its y is 20 + (24 - 30) / 2 = 17,
      // which puts the centres of the button and the title both at 32.
      subview->setFrame(
          Rect::make(b.width() - kMapSettingsMargin - kMapSettingsCloseSize,
                     kMapSettingsTitleTop + (kMapSettingsTitleHeight - kMapSettingsCloseSize) / 2,
                     kMapSettingsCloseSize, kMapSettingsCloseSize));
    }
  }
}

// The sheet keeps no copy of the choice; it goes straight to the stream's observers. viewDidLoad
// has already made sure that the stream exists.
void MapSettingsViewController::segmentedControlAction(platform::SegmentedControl& sender) {
  typeObserver->notify(mapType(sender.selectedSegmentIndex()));
}

// The sheet does not remove itself. Inside the popup this hook starts the slide-out, and the
// popup's own onClose follows when that ends.
void MapSettingsViewController::closeMapSettingsButtonAction() {
  onClose();
}

}  // namespace korvane
