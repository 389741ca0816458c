/*
 * Runs a sheet that tells the GPS state in words, explains it with a tappable settings link, and
 * shows both accuracies and the age of the last point in three tiles. The scene closure builds the
 * views and create() hands over the services, which must be there before the view loads because
 * viewDidLoad() uses them. From then on each location point goes through handle(), while a return
 * to the app rereads the state from the location service. A one-second timer, alive only between
 * appearing and disappearing, keeps the age current. The callbacks hold the screen weakly, so none
 * of them keeps it alive.
 */
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"

#include <algorithm>
#include <cctype>

#include "app/kit/app_formatter.hpp"
#include "app/kit/device_extensions.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/styles.hpp"
#include "app/kit/trip_value_rules.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "tracking/gps_location_accuracy_level.hpp"

namespace korvane {

namespace {

const platform::Color kExplanationGrey = platform::Color::rgb(157, 157, 157);
const platform::Color kLinkColor = platform::Color::rgb(171, 203, 250);
constexpr const char* kStatusValueFont = "HelveticaNeueLTPro-Bd";
constexpr const char* kExplanationFont = "SFProDisplay-Regular";

// Layout of the scene (points).
constexpr double kSheetHeight = 420;
constexpr double kMargin = 20;
constexpr double kTitleHeight = 24;
constexpr double kStatusHeight = 40;
constexpr double kDescriptionHeight = 110;
constexpr double kCellHeight = 100;
constexpr double kCellGap = 8;
constexpr double kCloseSize = 30;

// The scene: a clear view with the sheet along its bottom; the sheet holds the title, a close
// button, the status word, the explanation and the three value tiles side by side.
void addSignalStatusScene() {
  platform::StoryboardRegistry::main().add(
      "Controls", std::string(GPSSignalStatusViewController::typeName), [] {
        platform::Scene scene;
        scene.controller = std::make_shared<GPSSignalStatusViewController>();
        scene.loadView = [](platform::ViewController& controller) {
          // The cast holds because this scene's controller is created just above as exactly this
          // type.
          auto& screen = static_cast<GPSSignalStatusViewController&>(controller);
          // Only a starting size: layoutSheet() works from the bounds the root has at that time.
          auto root = platform::View::create(platform::Rect::make(0, 0, 390, 844));
          auto sheet = platform::View::create();
          sheet->setBackgroundColor(platform::Color::rgb(28, 28, 30));
          auto title = std::make_shared<platform::Label>();
          title->setFont(appFont("SFProDisplay-Bold", 17));
          title->setTextColor(platform::Color::white());
          title->setTextAlignment(platform::TextAlignment::center);
          auto close = std::make_shared<platform::Button>();
          close->setTitle("\u2715");
          close->setTitleColor(platform::Color::white());
          auto status = std::make_shared<platform::Label>();
          status->setTextColor(platform::Color::white());
          auto description = std::make_shared<ActiveLabel>();
          std::vector<std::shared_ptr<DataViewCell>> cells;
          for (int i = 0; i < 3; ++i) cells.push_back(DataViewCell::create());
          sheet->addSubviews({title, close, status, description, cells[0], cells[1], cells[2]});
          root->addSubview(sheet);
          close->addTarget(screen, &GPSSignalStatusViewController::closeAction,
                           platform::ControlEvent::touchUpInside, "closeAction:");
          // The outlets are weak, so it is the view tree passed to setView() that keeps these
          // objects alive.
          screen.contentView = sheet;
          screen.titleLabel = title;
          screen.closeButton = close;
          screen.signalStatusValueLabel = status;
          screen.descriptionLabel = description;
          // The tiles are told apart only by these outlets; layoutSheet() places them from left to
          // right in the same order.
          screen.locationAccuracyCell = cells[0];
          screen.altitudeAccuracyCell = cells[1];
          screen.lastPositionCell = cells[2];
          screen.setView(root);
        };
        return scene;
      });
}

}  // namespace

std::shared_ptr<GPSSignalStatusViewController> GPSSignalStatusViewController::create(
    GPSSignalStatusServices services, std::function<void()> onClose) {
  // The idiom is read before `services` is moved from; the other way round it would come from a
  // moved-from value.
  auto screen = instantiateByTypeName<GPSSignalStatusViewController>(
      Storyboards::controls(services.environment.idiom));
  screen->services_ = std::move(services);
  screen->onClose = std::move(onClose);
  return screen;
}

GPSSignalStatusViewController::~GPSSignalStatusViewController() {
  // Covers a screen that goes away while its timer still runs, without having disappeared first.
  if (timer_) timer_->invalidate();
  // The notification registration goes with its token; the location stream holds this screen
  // weakly and forgets it once it is gone.
}

// Builds the expression that finds the link in the explanation. "Settings" becomes "\sSettings\b",
// while a phrase ending in "?" gets "(?!\w)" at its end. The leading "\s" means the phrase is
// found only after white space, never at the very start of the text.
std::string GPSSignalStatusViewController::linkPattern(std::string_view linkText) {
  // After a phrase that ends in a word character "\b" means "no word character follows"; a
  // phrase ending in punctuation ("...access?") says so directly, since "\b" would need a word
  // character after it and the phrase would never match.
  const unsigned char last = linkText.empty() ? ' ' : static_cast<unsigned char>(linkText.back());
  // A byte of 0x80 or more is part of a multi-byte UTF-8 character, so a phrase ending in "é"
  // counts as ending in a word character. An empty phrase was given a space above, as back() must
  // not be called on it.
  const bool endsInWord = last >= 0x80 || std::isalnum(last) || last == '_';
  return "\\s" + escapedPattern(linkText) + (endsInWord ? "\\b" : "(?!\\w)");
}

// For words and dashes, set in one size throughout; values with a unit go through
// measuredValueText().
platform::AttributedString GPSSignalStatusViewController::plainValueText(
    std::string_view text, platform::TextAlignment alignment) {
  platform::TextAttributes attributes;
  attributes.font = appFont(kStatusValueFont, kPlainValueFontSize);
  platform::ParagraphStyle paragraph;
  paragraph.alignment = alignment;
  paragraph.minimumLineHeight = kPlainValueLineHeight;
  attributes.paragraphStyle = paragraph;
  return platform::AttributedString(text, attributes);
}

platform::AttributedString GPSSignalStatusViewController::measuredValueText(
    const std::string& text) const {
  platform::AttributedString value = AppFormatter::valueText(
      text, kStatusValueFont, kValueDigitSize, kValueUnitSize, *services_.environment.screen);
  platform::ParagraphStyle paragraph;
  paragraph.alignment = platform::TextAlignment::right;
  platform::TextAttributes attributes;
  attributes.paragraphStyle = paragraph;
  // Only the paragraph style is added, over the whole text, so the digit and unit sizes chosen by
  // the formatter stay. An empty text has no range to style.
  if (!value.empty()) value.addAttributes(attributes, {0, value.length()});
  return value;
}

void GPSSignalStatusViewController::viewDidLoad() {
  ActionViewController::viewDidLoad();
  platform::requireOutlet(titleLabel, "titleLabel")
      ->setText(localized(LocalizationKey::gpsSignalStatusTitle));
  platform::requireOutlet(locationAccuracyCell, "locationAccuracyCell")
      ->setTitle(localized(LocalizationKey::dataCellLocationAccuracyTitle));
  platform::requireOutlet(altitudeAccuracyCell, "altitudeAccuracyCell")
      ->setTitle(localized(LocalizationKey::dataCellAltitudeAccuracyTitle));
  platform::requireOutlet(lastPositionCell, "lastPositionCell")
      ->setTitle(localized(LocalizationKey::dataCellLastPositionTitle));

  auto sheet = platform::requireOutlet(contentView, "contentView");
  sheet->layer()->setCornerRadius(kSheetCornerRadius);
  sheet->layer()->setMaskedCorners(platform::CornerMask::topLeft | platform::CornerMask::topRight);

  // The settings link: the localised phrase, escaped, as a custom element of the explanation.
  auto label = platform::requireOutlet(descriptionLabel, "descriptionLabel");
  // Built from the same localised phrase that showSignalOff() puts into the text; with different
  // keys the link would not be found.
  const ActiveType link =
      ActiveType::custom(linkPattern(localized(LocalizationKey::gpsSignalStatusSignalOffLink)));
  linkType_ = link;
  label->enabledTypes.push_back(link);
  label->batchUpdate([&](ActiveLabel& l) {
    l.setNumberOfLines(0);
    l.setLineSpacing(0);
    l.setFont(appFont(kExplanationFont, kExplanationFontSize));
    l.setTextColor(kExplanationGrey);
    l.setCustomColor({{link, kLinkColor}});
    // Captures a copy of the environment and not the screen: the label belongs to the screen's own
    // view, so a strong reference back would keep both alive.
    l.onCustomTap(link, [environment = services_.environment](const std::string&) {
      environment.openAppSettings();
    });
  });

  // Must come before the subscription, which may deliver the current point at once; dashes written
  // afterwards would wipe out its values.
  showDashes();
  addTopBorder(sheet, actionSheetCornerRadius(services_.environment.idiom));

  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  locationSubscription_ = services_.locationService->locationObserver()->subscribe(
      [weak](const trellium::LocationPointObservingValue& value) {
        auto self = weak.lock();
        if (!self || !value.locationPoint()) return;  // an absent point is ignored
        static_cast<GPSSignalStatusViewController&>(*self).handle(*value.locationPoint());
      },
      ObservableStart::withCurrentValue);
  // The link leads out of the app to its settings, where location access can be changed, so the
  // state is read again when the user comes back.
  activeObserver_ = services_.environment.notificationCenter->addObserver(
      platform::ApplicationNotifications::didBecomeActive, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) {
          static_cast<GPSSignalStatusViewController&>(*self).updateWithCurrentGPSSignalStatus();
        }
      });
}

void GPSSignalStatusViewController::viewWillAppear(bool animated) {
  ActionViewController::viewWillAppear(animated);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // A screen can be about to appear twice without having disappeared, as when a dismissing swipe
  // is cancelled. Without this, two timers would run.
  if (timer_) timer_->invalidate();
  timer_ = platform::Timer::scheduled(1.0, platform::Repeats::yes, [weak](platform::Timer&) {
    if (auto self = weak.lock()) {
      static_cast<GPSSignalStatusViewController&>(*self).updateLastPosition();
    }
  });
  // The first tick would otherwise come a second later, leaving an outdated age on show until
  // then.
  timer_->fire();
  updateWithCurrentGPSSignalStatus();
}

void GPSSignalStatusViewController::viewDidDisappear(bool animated) {
  ActionViewController::viewDidDisappear(animated);
  // Only the timer stops here. The location subscription stays, so points that arrive while the
  // screen is hidden still update its labels.
  if (timer_) timer_->invalidate();
}

void GPSSignalStatusViewController::layoutSheet() {
  auto root = view();
  auto sheet = contentView.lock();
  if (!sheet) return;
  const platform::Rect b = root->bounds();
  // Embedded in a shorter panel (the phone's popup) the sheet fills it, title and close on top.
  const double sheetHeight = std::min(kSheetHeight, b.height());
  // In a root 844 points high the sheet starts at y = 424; a root 300 points high is filled from
  // 0. All the frames below are relative to the sheet, not the root.
  sheet->setFrame(platform::Rect::make(0, b.height() - sheetHeight, b.width(), sheetHeight));
  const double width = b.width() - 2 * kMargin;
  double y = kMargin;
  if (auto title = titleLabel.lock()) {
    title->setFrame(platform::Rect::make(kMargin, y, width, kTitleHeight));
  }
  if (auto close = closeButton.lock()) {
    // The 3 points centre the button on the title: 30 points from y = 17 and 24 points from y = 20
    // both have their middle at 32.
    close->setFrame(
        platform::Rect::make(b.width() - kMargin - kCloseSize, y - 3, kCloseSize, kCloseSize));
  }
  y += kTitleHeight + kMargin / 2;
  if (auto status = signalStatusValueLabel.lock()) {
    status->setFrame(platform::Rect::make(kMargin, y, width, kStatusHeight));
  }
  y += kStatusHeight + kMargin / 2;
  if (auto description = descriptionLabel.lock()) {
    description->setFrame(platform::Rect::make(kMargin, y, width, kDescriptionHeight));
  }
  // The rows start at 20 (title), 54 (status), 104 (explanation) and 234 (tiles), so the tiles end
  // at 334. At a width of 390 the content is 350 wide and each tile (350 - 16) / 3, about 111.3.
  y += kDescriptionHeight + kMargin;
  const double cellWidth = (width - 2 * kCellGap) / 3;
  double x = kMargin;
  for (const auto& weakCell : {locationAccuracyCell, altitudeAccuracyCell, lastPositionCell}) {
    if (auto cell = weakCell.lock()) {
      cell->setFrame(platform::Rect::make(x, y, cellWidth, kCellHeight));
    }
    // Advances even when a tile is gone, so the others keep their columns.
    x += cellWidth + kCellGap;
  }
}

// The screen does not dismiss itself: closing is up to onClose, and without one the press does
// nothing.
void GPSSignalStatusViewController::closeAction() {
  if (onClose) onClose();
}

// Uses the service's present level instead of a point, so it also works before a point has
// arrived. While services are available the tiles are left alone; only the switched-off state
// resets them.
void GPSSignalStatusViewController::updateWithCurrentGPSSignalStatus() {
  auto& vozudor = services_.locationService->vozudor();
  if (vozudor.servicesAvailable()) {
    showSignal(vozudor.accuracyLevel(trellium::AccuracyAxis::horizontal));
  } else {
    showSignalOff();
  }
}

void GPSSignalStatusViewController::handle(const trellium::LocationPoint& point) {
  // The point's own time, not its arrival, so an older point delivered on subscribing shows its
  // real age. It is stored before updateLastPosition(), which reads it.
  locationUpdateDate_ = platform::Date{point.timestamp()};
  showSignal(trellium::gpsLocationAccuracyLevel(point.horizontalAccuracy()));
  showAccuracies(point);
  updateLastPosition();
}

void GPSSignalStatusViewController::setDescription(const std::string& text) {
  platform::requireOutlet(descriptionLabel, "descriptionLabel")->setText(text);
}

// Knows two states only: each level other than levelNoSignal, however weak, reads as a lock.
void GPSSignalStatusViewController::showSignal(trellium::GPSLocationAccuracyLevel level) {
  const bool none = level == trellium::GPSLocationAccuracyLevel::levelNoSignal;
  setDescription(localized(none ? LocalizationKey::gpsSignalStatusNoSignalText
                                : LocalizationKey::gpsSignalStatusSignalLockText));
  platform::requireOutlet(signalStatusValueLabel, "signalStatusValueLabel")
      ->setAttributedText(plainValueText(localized(none ? LocalizationKey::gpsSignalStatusNoSignal
                                                        : LocalizationKey::gpsSignalStatusLock),
                                         platform::TextAlignment::center));
}

void GPSSignalStatusViewController::showSignalOff() {
  platform::requireOutlet(signalStatusValueLabel, "signalStatusValueLabel")
      ->setAttributedText(plainValueText(localized(LocalizationKey::gpsSignalStatusSignalOff),
                                         platform::TextAlignment::center));
  // The space before the phrase is what the "\s" of linkPattern() matches, and the full stop after
  // it satisfies either ending of the pattern. Dropping the space would leave the link as plain
  // text.
  setDescription(localized(LocalizationKey::gpsSignalStatusSignalOffText) + " " +
                 localized(LocalizationKey::gpsSignalStatusSignalOffLink) + ".");
  showDashes();
}

void GPSSignalStatusViewController::showDashes() {
  for (const auto& weakCell : {locationAccuracyCell, altitudeAccuracyCell, lastPositionCell}) {
    platform::requireOutlet(weakCell, "data cell")
        ->setValue(plainValueText(kDash, platform::TextAlignment::right));
  }
}

// Horizontal accuracy is formatted as an elevation too, so both tiles use the same kind of unit
// and can be compared.
void GPSSignalStatusViewController::showAccuracies(const trellium::LocationPoint& point) {
  const auto units = services_.unitsProvider;
  platform::requireOutlet(locationAccuracyCell, "locationAccuracyCell")
      ->setValue(measuredValueText(units->elevationText(point.horizontalAccuracy(), 0, "")));
  platform::requireOutlet(altitudeAccuracyCell, "altitudeAccuracyCell")
      ->setValue(measuredValueText(units->elevationText(point.verticalAccuracy(), 0, "")));
}

void GPSSignalStatusViewController::updateLastPosition() {
  auto cell = platform::requireOutlet(lastPositionCell, "lastPositionCell");
  // Services are checked on every tick, so the timer does not replace the dash of showSignalOff()
  // with the age of an earlier point.
  if (!services_.locationService->vozudor().servicesAvailable() || !locationUpdateDate_) {
    cell->setValue(plainValueText(kDash, platform::TextAlignment::right));
    return;
  }
  const double age = platform::RunLoop::main().now().timeIntervalSince(*locationUpdateDate_);
  // A point 0.4 seconds old reads as "now"; one 5 seconds old gets a duration text.
  if (age >= 0 && age <= 1) {
    cell->setValue(
        plainValueText(localized(LocalizationKey::commonNow), platform::TextAlignment::right));
    return;
  }
  // From this age on the tile is not written any more and keeps the text it has.
  if (age >= kLongestShownAge) return;
  cell->setValue(measuredValueText(TripValueRules::durationText(age)));
}

// Has to run before create(), which looks the scene up by its type name.
void GPSSignalStatusViewController::registerScene() {
  addSignalStatusScene();
}

}  // namespace korvane
