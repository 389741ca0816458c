/*
 * Turns a recording state, a trip time and the device's orientation into the strip's look, and
 * turns taps into delegate calls. The outlets come from the nib, so setup() loads it before it
 * builds the picker, sets the texts and applies the first state. From then on state_ drives two
 * steps: updateLayout() sets the hidden flags and the start panel's height, and layoutSubviews()
 * stacks the rows from those values, bottom up. Where the phone is held sideways, the contents
 * turn inside their own frames; such views are sized upright first and turned afterwards. The trip
 * time is restyled when its text or its room changes, so fittedRoom_ and shownRouteTime_ must stay
 * in step with the label.
 */
#include "app/modules/active_trip/phone/bottom_panel.hpp"

#include <algorithm>
#include <numbers>
#include <string_view>

#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/graphics/text_index.hpp"
#include "platform/graphics/text_layout.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/transformed_frame.hpp"

namespace korvane {

using platform::AffineTransform;
using platform::Color;
using platform::DeviceOrientation;
using platform::EdgeInsets;
using platform::Rect;

namespace {

// Positive for landscape-left and negative for landscape-right, for the button's icon and the trip
// time alike.
constexpr double kPanelQuarterTurn = std::numbers::pi / 2;
constexpr std::string_view kPanelValueFont = "HelveticaNeueLTPro-Bd";
constexpr double kTimeValueSize = 28;                      // points
constexpr double kTimeUnitSize = 14;                       // points
constexpr double kRowFontSize = 16;                        // points
constexpr platform::Size kLandscapePauseIconSize{15, 11};  // points
// Fitting the turned trip time: at most this many shrinking steps, each aiming a hair inside the
// room (text is laid out in whole Pango units).
constexpr int kRouteTimeFitSteps = 3;
constexpr double kRouteTimeFitAim = 0.995;
// The trip time's holder beside the start button, as the nib places it.
constexpr double kTimeHolderLeading = 182;  // points
constexpr double kTimeHolderTrailing = 16;  // points

// Whether `after` is `before` with some digits changed in place: texts of the same bytes but for
// ASCII digits, so their number runs lie at the same places.
bool onlyDigitsDiffer(std::string_view before, std::string_view after) {
  if (before.size() != after.size()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Bytes of multi-byte UTF-8 characters lie above the ASCII range, so a part of a letter can't
    // pass for a digit. "59:59" to "10:00" passes; "9:59" to "10:00" already failed on its length.
    if (before[i] != after[i] && !(digit(before[i]) && digit(after[i]))) return false;
  }
  return true;
}

// Both edge lists keep one colour and vary its alpha alone, so the strip's ends fade without a
// change of tint. This one is opaque at the left, its counterpart at the right.
const std::vector<Color>& leftEdgeColors() {
  static const std::vector<Color> colors{Color{0.11, 0.11, 0.12, 1}, Color{0.11, 0.11, 0.12, 0}};
  return colors;
}
const std::vector<Color>& rightEdgeColors() {
  static const std::vector<Color> colors{Color{0.11, 0.11, 0.12, 0}, Color{0.11, 0.11, 0.12, 1}};
  return colors;
}

// The ramp runs level at mid-height, from a quarter to three quarters of the layer's width. The
// layer has no frame yet; layoutSubviews() gives it one.
std::shared_ptr<platform::GradientLayer> makePickerGradient(const std::vector<Color>& colors) {
  auto layer = platform::GradientLayer::create();
  layer->setColors(cgColors(colors));
  layer->setLocations({0, 1});
  layer->setStartPoint({0.25, 0.5});
  layer->setEndPoint({0.75, 0.5});
  return layer;
}

}  // namespace

std::vector<Color> cgColors(const std::vector<Color>& colors) {
  return colors;
}

// Looked up once, at the first call, and kept for the life of the program. The position in this
// list is the picker's row and also the page index the delegate receives, so reordering the titles
// changes what the owner is told.
const std::vector<std::string>& BottomPanel::pageTitles() {
  static const std::vector<std::string> titles{localized(LocalizationKey::bottomPanelData),
                                               localized(LocalizationKey::bottomPanelSpeedometer),
                                               localized(LocalizationKey::bottomPanelMap)};
  return titles;
}

LiveScreenEnvironment LiveScreenEnvironment::of(const ScreenEnvironment& environment) {
  // The closure holds its own copy of the environment and asks it anew at each call, so a turn of
  // the phone is seen without rebuilding this struct. The image source stays empty here, and the
  // panel's constructor fills it in.
  return {[environment] { return environment.effectiveOrientation(); },
          environment.notificationCenter,
          environment.screen->scale(),
          {}};
}

std::shared_ptr<BottomPanel> BottomPanel::create(const Rect& frame, Environment environment) {
  auto panel = std::make_shared<BottomPanel>(Passkey{}, frame, std::move(environment));
  // Setup can't run in the constructor: it needs weak_from_this() and shared_from_this(), which
  // work once a shared_ptr owns the panel.
  panel->setup();
  return panel;
}

BottomPanel::BottomPanel(Passkey, const Rect& frame, Environment environment)
    : View(frame), environment_(std::move(environment)) {
  if (!environment_.image) {
    environment_.image = [](std::string_view name) { return imageNamed(name); };
  }
  picker_ = platform::PickerView::create();
}

BottomPanel::~BottomPanel() = default;

DeviceOrientation BottomPanel::orientation() const {
  return environment_.orientation();
}

void BottomPanel::setup() {
  platform::NotificationCenter& center = *environment_.notificationCenter;
  // The notification centre keeps this closure, so a strong capture would keep the panel alive for
  // as long as it observes.
  std::weak_ptr<View> weak = weak_from_this();
  orientationObserver_ = center.addObserver(
      platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<BottomPanel>(weak.lock())) {
          self->orientationDidChanged();
        }
      });

  contentView_ = loadViewFromNib();
  // Without the nib there are no outlets to set up. contentView_ stays null, which also makes
  // layoutSubviews() return at once.
  if (!contentView_) return;
  contentView_->setFrame(bounds());
  contentView_->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                    platform::AutoresizingMask::flexibleHeight);
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(true);
  addSubview(contentView_);
  setupPicker();
  platform::requireOutlet(tripTabButton, "tripTabButton").setSelected(true);
  platform::requireOutlet(startButton, "startButton").setTitleEdgeInsets(EdgeInsets{0, 10, 0, 0});
  auto info = platform::requireOutlet(routeInfo, "routeInfo");
  // Two arranged views: the spacing after the first is the stack's spacing.
  info->setSpacing(3);
  // Set while the stack is still unturned. The frame, not constraints, places it from here on.
  info->setFrame(routeInfoFrame());
  info->setTranslatesAutoresizingMaskIntoConstraints(true);
  localize();
  // Shows the default state, ready to record, without a transition. This must follow the nib load,
  // since every branch of it writes to outlets.
  applyState(Animated::no);
}

std::shared_ptr<platform::View> BottomPanel::loadViewFromNib() {
  if (!platform::Nib::exists(typeName)) return nullptr;
  // The panel is passed as the nib's owner, which is how its outlets get connected. The first
  // top-level view becomes the content; a nib without views counts as a missing one.
  const auto views = platform::Nib(std::string(typeName)).instantiate(*this);
  return views.empty() ? nullptr : views.front();
}

// Makes a vertical wheel into a sideways page strip: the picker turns a quarter one way here, and
// viewForRow() turns each title back the other way so that it reads level.
void BottomPanel::setupPicker() {
  auto self = std::static_pointer_cast<BottomPanel>(shared_from_this());
  // Both are set before selectRow() below, because the picker learns from them how many rows it
  // has.
  picker_->setDelegate(std::weak_ptr<platform::PickerViewDelegate>(self));
  picker_->setDataSource(std::weak_ptr<platform::PickerViewDataSource>(self));
  // No autoresizing: the picker is turned, so a change of the strip's width would land on the
  // picker's height and drift its wheels off the strip; layoutSubviews() fits it instead.
  picker_->setAccessibilityIdentifier(std::string(kTripPagePickerIdentifier));
  auto container = platform::requireOutlet(selectorContainer, "selectorContainer");
  std::weak_ptr<View> weak = self;
  pickerTap_ = std::make_shared<platform::TapGestureRecognizer>(
      [weak](platform::GestureRecognizer& recognizer) {
        if (auto panel = std::static_pointer_cast<BottomPanel>(weak.lock())) {
          panel->pickerTapped(static_cast<platform::TapGestureRecognizer&>(recognizer));
        }
      });
  // As the recogniser's delegate the panel allows simultaneous recognition, so this tap can work
  // alongside the picker's own gestures.
  pickerTap_->setDelegate(std::weak_ptr<platform::GestureRecognizerDelegate>(self));
  container->addGestureRecognizer(pickerTap_);
  container->addSubview(picker_);
  // The turn comes before the frame, since the helper below works out the picker's size through
  // the transform. The frame overhangs the strip by 200 points on each side: a 375-point strip
  // gets a picker from -200 to 575, 775 points long.
  picker_->setTransform(AffineTransform::rotation(-kPanelQuarterTurn));
  const Rect c = container->bounds();
  platform::setFrameThroughInverseTransform(*picker_,
                                            Rect::make(-200, -3, c.width() + 400, c.height()));
  // Starts on the middle page, the speedometer. Being a selection from code, it isn't reported to
  // the delegate.
  picker_->selectRow(1, 0, false);
  // Added after the picker so that the fades lie over its titles.
  container->layer()->addSublayer(leftPickerGradient());
  container->layer()->addSublayer(rightPickerGradient());
}

const std::shared_ptr<platform::GradientLayer>& BottomPanel::leftPickerGradient() {
  if (!leftPickerGradient_) leftPickerGradient_ = makePickerGradient(leftEdgeColors());
  return leftPickerGradient_;
}

const std::shared_ptr<platform::GradientLayer>& BottomPanel::rightPickerGradient() {
  if (!rightPickerGradient_) rightPickerGradient_ = makePickerGradient(rightEdgeColors());
  return rightPickerGradient_;
}

const std::shared_ptr<platform::ShapeLayer>& BottomPanel::roundedBottomCornersMask() {
  if (!roundedBottomCornersMask_) roundedBottomCornersMask_ = makeMask();
  return roundedBottomCornersMask_;
}

// The path is fixed to the current bounds and doesn't follow later resizing, so
// boundsSizeDidChange() builds a new mask for each new size.
std::shared_ptr<platform::ShapeLayer> BottomPanel::makeMask() const {
  auto mask = platform::ShapeLayer::create();
  mask->setFrame(bounds());
  mask->setPath(platform::Path::roundedRect(
      Rect{{0, 0}, bounds().size}, maskCornerRadius,
      platform::RectCorner::bottomLeft | platform::RectCorner::bottomRight));
  return mask;
}

// Sets the texts that don't depend on the state, once, from setup(). The start button's title and
// the hint are written by applyState() instead.
void BottomPanel::localize() {
  platform::requireOutlet(tripLogTabButton, "tripLogTabButton")
      .setTitle(localized(LocalizationKey::actionTripLog));
  platform::requireOutlet(tripTabButton, "tripTabButton")
      .setTitle(localized(LocalizationKey::actionTrip));
  platform::requireOutlet(settingsTabButton, "settingsTabButton")
      .setTitle(localized(LocalizationKey::actionSettings));
  platform::requireOutlet(allTimeTitleLabel, "allTimeTitleLabel")
      .setText(localized(LocalizationKey::dataCellTimeSummaryTitle));
}

void BottomPanel::applyState(Animated animated) {
  // With the tab bar alone there is no route state: the start panel is about to be hidden, so its
  // button and hint keep their last content. While recording, the hint's text is left alone too,
  // because updateLayout() hides it.
  if (auto route = state_.routeState()) {
    updateStartButton(*route);
    auto label = platform::requireOutlet(startInfoLabel, "startInfoLabel");
    if (*route == RouteManagerState::readyToRecord) {
      label->setText(localized(LocalizationKey::commonStartInfo));
    } else if (*route == RouteManagerState::suspended) {
      label->setText(localized(LocalizationKey::commonResumeInfo));
    }
  }
  if (animated == Animated::yes) {
    View::animate(stateAnimation, [this] { updateLayout(); });
  } else {
    updateLayout();
  }
  platform::requireOutlet(tabBarSeparatorView, "tabBarSeparatorView")
      ->setHidden(!state_.isOnlyTabbar());
}

// Upright the button shows icon and title; sideways it shows a turned icon alone. `title` stays
// empty in both landscape cases, which clears a title left over from portrait.
void BottomPanel::updateStartButton(RouteManagerState state) {
  const DeviceOrientation o = orientation();
  double rotation = 0;
  EdgeInsets insets{0, 0, 0, 0};
  std::optional<std::string> title;
  switch (o) {
    case DeviceOrientation::portrait:
      insets = EdgeInsets{0, 0, 0, 10};
      // Any state other than ready or recording gets the resume title, so a new route state would
      // show it too.
      title = localized(state == RouteManagerState::readyToRecord ? LocalizationKey::actionStart
                        : state == RouteManagerState::recording   ? LocalizationKey::actionPause
                                                                  : LocalizationKey::actionResume);
      break;
    case DeviceOrientation::landscapeLeft:
      rotation = kPanelQuarterTurn;
      break;
    case DeviceOrientation::landscapeRight:
      rotation = -kPanelQuarterTurn;
      break;
    default:
      return;  // the button stays as it was
  }
  const bool recording = state == RouteManagerState::recording;
  std::shared_ptr<const platform::Image> icon =
      environment_.image(recording ? "pause_icon" : "start_icon");
  if (!icon) platform::fatalError("The image asset of the start button is missing");
  // The sideways pause icon is redrawn at its own small size: 15 by 11 points, which at a scale of
  // 2 is a canvas of 30 by 22 pixels. The start icon and the upright pause icon are used as they
  // come.
  if (recording && platform::isLandscape(o)) {
    platform::ImageContext canvas(kLandscapePauseIconSize, environment_.scale);
    canvas.context().drawImage(icon->atScale(environment_.scale),
                               Rect{{0, 0}, kLandscapePauseIconSize});
    icon = canvas.makeImage();
  }
  // The colour is resolved for the present light or dark appearance, so it goes stale when that
  // changes; traitCollectionDidChange() calls this method again for that reason.
  const Color topColor =
      color(recording ? NamedColor::kvGradientGray : NamedColor::kvGradientBlue, traitCollection());
  auto& button = platform::requireOutlet(startButton, "startButton");
  // Laid out upright before it turns: a turned view's frame moves it without sizing it, so an
  // icon first shown sideways (under the landscape lock) would keep an empty box.
  button.imageView()->setTransform(AffineTransform::identity());
  button.setImageEdgeInsets(insets);
  button.setTopColor(topColor);
  button.setImage(icon);
  button.setTitle(title);
  button.setNeedsLayout();
  button.layoutIfNeeded();
  button.imageView()->setTransform(AffineTransform::rotation(rotation));
}

// Recording alone depends on the orientation: 75 points upright, 88 sideways. Other states give
// 68, even with the tab bar alone, where the panel is hidden and contentHeight() leaves the number
// out.
double BottomPanel::startPanelHeightFor(const State& state) const {
  if (state == State::activeRoute(RouteManagerState::recording)) {
    return platform::isLandscape(orientation()) ? recordingLandscapePanelHeight
                                                : recordingPanelHeight;
  }
  return readyPanelHeight;
}

// Sets flags and the height constant but moves nothing itself. layoutSubviews() and
// contentHeight() read these values later, so a row's visibility must be changed here before
// either of them can reflect it.
void BottomPanel::updateLayout() {
  const bool onlyTabbar = state_.isOnlyTabbar();
  const bool recording = state_ == State::activeRoute(RouteManagerState::recording);
  platform::requireOutlet(selectorContainer, "selectorContainer")->setHidden(onlyTabbar);
  platform::requireOutlet(startPanel, "startPanel")->setHidden(onlyTabbar);
  platform::requireOutlet(tabbarView, "tabbarView")->setHidden(recording);
  platform::requireOutlet(startPanelHeight, "startPanelHeight")
      ->setConstant(startPanelHeightFor(state_));
  platform::requireOutlet(startInfoLabel, "startInfoLabel")->setHidden(recording);
  platform::requireOutlet(routeInfo, "routeInfo")->setHidden(!recording);
  setNeedsLayout();
  if (auto parent = superview()) parent->setNeedsLayout();  // the rows shown set its height
}

void BottomPanel::setRouteTime(platform::TimeInterval seconds) {
  routeTime_ = seconds;
  showRouteTime();
}

void BottomPanel::showRouteTime() {
  auto& formatter = trellium::Formatter::localizedPaddedFormatter();
  // Set before each use because the formatter is a shared object. 3599 seconds show as minutes and
  // seconds; from 3600 on the hours join them.
  formatter.setAllowedUnits(routeTime_ >= 3600 ? platform::DurationFormatter::kHoursMinutesSeconds
                                               : platform::DurationFormatter::kMinutesSeconds);
  std::string joined = formatter.string(routeTime_).value_or("");
  // A text with blanks is cut at them: its words stack when turned and close up upright.
  if (joined.find(' ') != std::string::npos) {
    const std::string_view joiner = platform::isLandscape(orientation()) ? "\n" : "";
    const std::string text = std::move(joined);
    joined.clear();
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing blank ends in a last, empty round. Empty
    // words, as between two blanks, add neither text nor joiner.
    while (start <= text.size()) {
      const std::size_t blank = text.find(' ', start);
      const std::size_t end = blank == std::string::npos ? text.size() : blank;
      if (end > start) {
        if (!joined.empty()) joined += joiner;
        joined.append(text, start, end - start);
      }
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
  }
  // Set on every route update: the styled text is built only when what it shows changes, and
  // styled anew only when more than digits changed (a new second keeps its runs in place),
  // something else wrote the label, or its turned lines have another room to fit.
  auto label = platform::requireOutlet(allTimeLabel, "allTimeLabel");
  // False before the first text is set and after another writer has changed the label; either way
  // the text gets styled from scratch.
  const bool shown = !label->attributedText().empty() && label->text() == shownRouteTime_;
  const std::optional<platform::Size> room = routeTimeRoom();
  const bool sameRoom = room == fittedRoom_;
  if (joined == shownRouteTime_ && shown && sameRoom) return;
  // Digits keep the byte count and the place of each run, so the characters can be swapped under
  // the existing styles: "06:41" to "06:42" needs no new styling or measuring.
  if (shown && sameRoom && onlyDigitsDiffer(shownRouteTime_, joined)) {
    platform::AttributedString text = label->attributedText();
    text.replaceAllCharacters(platform::utf16FromUtf8(joined));
    label->setAttributedText(std::move(text));
  } else {
    // The room is stored together with the text fitted to it. The digit path above needs no such
    // update, since it requires the same room.
    label->setAttributedText(routeTimeText(joined, room));
    fittedRoom_ = room;
  }
  shownRouteTime_ = std::move(joined);
}

// No room means no fitting: that is the answer upright, and also while the stack is missing or its
// frame is empty.
std::optional<platform::Size> BottomPanel::routeTimeRoom() const {
  // Upright, the trip time is one line, which its label shrinks to its width itself.
  if (!platform::isLandscape(orientation())) return std::nullopt;
  const Rect frame = routeInfoFrame();
  auto info = routeInfo.lock();
  if (!info || frame.isEmpty()) return std::nullopt;
  // Turned a quarter, the stack stands across its frame: its height runs along the frame's
  // width. The title and the spacing under it take their share first.
  const double title = allTimeTitleLabel ? allTimeTitleLabel->intrinsicContentSize().height : 0;
  return platform::Size{frame.height(), std::max(0.0, frame.width() - title - info->spacing())};
}

platform::AttributedString BottomPanel::routeTimeText(const std::string& text,
                                                      std::optional<platform::Size> room) {
  const auto styled = [&text](double factor) {
    return AppFormatter::valueText(text, kPanelValueFont, kTimeValueSize * factor,
                                   kTimeUnitSize * factor);
  };
  platform::AttributedString shown = styled(1);
  if (!room) return shown;
  // The turned lines (German's "1", "Std.,", "06", "Min.", "und", "41", "Sek.") shrink alike
  // until they fit beside the start button: seconds are never cut off at the foot.
  double factor = 1;
  // Each step measures the text at its present size, so the factors multiply. Lines of 100 by 170
  // in a room of 80 by 136 give a fit of 0.8 and a factor of 0.796, so the 28-point digits become
  // about 22.3 points. The floor of 1 guards the division for an empty text. A text that already
  // fits is left as it is, and none is enlarged.
  for (int step = 0; step < kRouteTimeFitSteps; ++step) {
    const platform::Size size = platform::measureText(shown);
    const double fit = std::min(room->width / std::max(size.width, 1.0),
                                room->height / std::max(size.height, 1.0));
    if (fit >= 1) break;
    factor *= fit * kRouteTimeFitAim;
    shown = styled(factor);
  }
  return shown;
}

// In the holder's coordinates, so the holder must have its final frame before this is asked.
// Without a holder the result is empty, which routeTimeRoom() takes as no room.
Rect BottomPanel::routeInfoFrame() const {
  auto info = routeInfo.lock();
  auto holder = info ? info->superview() : nullptr;
  if (!holder) return Rect{};
  const Rect b = holder->bounds();
  switch (orientation()) {
    case DeviceOrientation::landscapeLeft:
      // Turned this way the stack's trailing side faces the panel's foot, the screen's edge
      // when the phone is held sideways: it keeps its distance there as landscape-right does,
      // so that the title and the time, aligned to that side, are not cut by the edge.
      return Rect::make(b.x() + 11, b.y(), b.width() - 16, b.height() - 8);
    case DeviceOrientation::landscapeRight:
      // The mirror of the case above: gaps of 5 points at the left and 11 at the right, against 11
      // and 5 there.
      return Rect::make(b.x() + 5, b.y(), b.width() - 16, b.height() - 8);
    default:
      // Upright the gaps are 9 points at the left, 11 at the right and 6 at the top, and the stack
      // reaches the holder's foot.
      return Rect::make(b.x() + 9, b.y() + 6, b.width() - 20, b.height() - 6);
  }
}

void BottomPanel::setRouteDraftAvailable(bool available) {
  // Repeating the present value starts no animation and leaves the mask alone.
  if (available == isRouteDraftAvailable_) return;
  isRouteDraftAvailable_ = available;
  View::animate(stateAnimation, [this] {
    // The new constant moves nothing until layout reads it through tabBarFrame(). Laying out
    // inside the block is what makes the rows' move part of the animation.
    platform::requireOutlet(bottomConstraint, "bottomConstraint")
        ->setConstant(isRouteDraftAvailable_ ? draftInset : 0);
    setNeedsLayout();
    layoutIfNeeded();
  });
  applyMask();
}

void BottomPanel::applyMask() {
  layer()->setMask(isRouteDraftAvailable_ ? roundedBottomCornersMask() : nullptr);
}

void BottomPanel::boundsSizeDidChange(platform::Size oldSize) {
  if (bounds() == Rect::zero()) return;
  // Rebuilt even while no mask is worn, so that a later setRouteDraftAvailable(true) finds one of
  // the right size.
  roundedBottomCornersMask_ = makeMask();
  applyMask();
}

// The sender is recognised by its address. A button that was not connected is null and matches
// nothing, and an unknown sender is ignored.
void BottomPanel::barButtonPressed(const platform::Control& sender) {
  int index = -1;
  if (&sender == tripLogTabButton.get()) index = 0;
  if (&sender == tripTabButton.get()) index = 1;
  if (&sender == settingsTabButton.get()) index = 2;
  if (index < 0) return;
  if (auto d = delegate()) d->bottomPanelDidSelectTab(index);
}

// Leaves state_ alone: the button changes its look when the owner sets a new state and applies it.
void BottomPanel::suspendResumeButtonAction() {
  if (auto d = delegate()) d->bottomPanelDidTapStartButton();
}

void BottomPanel::pickerTapped(platform::TapGestureRecognizer& recognizer) {
  if (recognizer.state() != platform::GestureRecognizerState::ended) return;
  // Measured in the picker's own, unturned coordinates, where the wheel runs along the height.
  const platform::Point location = recognizer.location(picker_.get());
  const double rowWidth = picker_->rowSize(0).width;
  // A quarter turn makes the frame's width the length of the bounds along the wheel. Taking
  // `inset` off both ends leaves a centred band rowWidth long; taps outside it are left to the
  // picker.
  const double inset = (picker_->frame().width() - rowWidth) * 0.5;
  if (!picker_->bounds().insetBy(0, inset).contains(location)) return;
  const int count = static_cast<int>(pageTitles().size());
  // Wraps round: with three titles, row 2 leads to row 0. The target is fixed at the tap, not when
  // the delay ends.
  const int next = (picker_->selectedRow(0) + 1) % count;
  std::weak_ptr<View> weak = weak_from_this();
  platform::RunLoop::main().asyncAfter(pageTapDelay, [weak, next] {
    auto panel = std::static_pointer_cast<BottomPanel>(weak.lock());
    if (!panel) return;
    // A selection from code isn't reported back, so didSelectPage() is called by hand to restyle
    // the title and tell the delegate.
    panel->picker_->selectRow(next, 0, true);
    panel->didSelectPage(next);
  });
}

void BottomPanel::orientationDidChanged() {
  const DeviceOrientation o = orientation();
  const bool landscape = platform::isLandscape(o);
  auto info = platform::requireOutlet(routeInfo, "routeInfo");
  // Must precede showRouteTime(), which takes the spacing off the room for the turned lines.
  info->setSpacing(landscape ? 8 : 3);
  platform::requireOutlet(startPanelHeight, "startPanelHeight")
      ->setConstant(startPanelHeightFor(state_));
  // The turn is undone before the frame is set, so that the frame sizes the stack rather than just
  // moving it; the new turn follows once the contents are up to date.
  info->setTransform(AffineTransform::identity());
  info->setFrame(routeInfoFrame());
  showRouteTime();
  if (auto route = state_.routeState()) updateStartButton(*route);
  const double turn = o == DeviceOrientation::landscapeLeft    ? kPanelQuarterTurn
                      : o == DeviceOrientation::landscapeRight ? -kPanelQuarterTurn
                                                               : 0;
  info->setTransform(AffineTransform::rotation(turn));
  platform::requireOutlet(allTimeLabel, "allTimeLabel")
      ->setTextAlignment(landscape ? platform::TextAlignment::left
                                   : platform::TextAlignment::right);
  // The layout pass then fits the turned stack to its frame and restyles the time if the room has
  // changed with the panel's height.
  setNeedsLayout();
}

int BottomPanel::numberOfComponents(platform::PickerView&) {
  return 1;
}

int BottomPanel::numberOfRows(platform::PickerView&, int) {
  return static_cast<int>(pageTitles().size());
}

double BottomPanel::rowHeight(platform::PickerView&, int) {
  auto container = selectorContainer.lock();
  // A row's height runs across the screen once the picker is turned: a 375-point strip gives pages
  // 150 points apart, so the neighbours show at both sides.
  return container ? container->bounds().width() / 2.5 : platform::PickerView::defaultRowHeight;
}

std::shared_ptr<platform::View> BottomPanel::viewForRow(platform::PickerView& picker, int row, int,
                                                        const std::shared_ptr<platform::View>&) {
  // Hiding everything after the wheels takes the selection lines away.
  hideSubviewsExceptFirst(picker);
  // A fresh label for each request; the view offered for reuse is ignored, so no medium font or
  // old size is carried over from a selected row.
  auto label = std::make_shared<platform::Label>();
  label->setTextColor(color(NamedColor::kvGray));
  label->setFont(appFont("SFProDisplay-Regular", kRowFontSize));
  label->setText(pageTitles().at(static_cast<std::size_t>(row)));
  label->setTextAlignment(platform::TextAlignment::center);
  label->sizeToFit();
  // Cancels the picker's own quarter turn. It comes after sizeToFit(), which sizes the label
  // upright.
  label->setTransform(AffineTransform::rotation(kPanelQuarterTurn));
  return label;
}

// Selections made by turning the wheel arrive here and take the same path as a tap.
void BottomPanel::didSelectRow(platform::PickerView&, int row, int) {
  didSelectPage(row);
}

void BottomPanel::didSelectPage(int index) {
  // The picker may have no view for the row; the title then isn't restyled, but the delegate is
  // still told. The turn is lifted while the wider medium font is measured, then put back as it
  // was.
  if (auto label = std::dynamic_pointer_cast<platform::Label>(picker_->view(index, 0))) {
    const AffineTransform turn = label->transform();
    label->setTransform(AffineTransform::identity());
    label->setFont(appFont("SFProDisplay-Medium", kRowFontSize));
    label->sizeToFit();
    label->setTransform(turn);
  }
  if (auto d = delegate()) d->bottomPanelDidSelectPage(index);
}

// Reads the flags and constants left by updateLayout(), so it is right once applyState() has run.
// With no bottom inset: 49 + 68 + 36 = 153 points when ready, 75 + 36 = 111 when recording
// upright, and 49 with the tab bar alone.
double BottomPanel::contentHeight() const {
  double height = platform::requireOutlet(bottomConstraint, "bottomConstraint")->constant();
  if (!platform::requireOutlet(tabbarView, "tabbarView")->isHidden()) height += kTabBarHeight;
  if (!platform::requireOutlet(startPanel, "startPanel")->isHidden()) {
    height += platform::requireOutlet(startPanelHeight, "startPanelHeight")->constant();
  }
  if (!platform::requireOutlet(selectorContainer, "selectorContainer")->isHidden()) {
    height += kSelectorHeight;
  }
  return height;
}

Rect BottomPanel::tabBarFrame() const {
  // For bounds 187 points high, a safe area of 34 and no inset, the bottom is 153 and the row
  // starts at 104.
  const double bottom = bounds().height() - safeAreaInsets().bottom -
                        platform::requireOutlet(bottomConstraint, "bottomConstraint")->constant();
  return Rect::make(0, bottom - kTabBarHeight, bounds().width(), kTabBarHeight);
}

void BottomPanel::traitCollectionDidChange(const platform::TraitCollection& previous) {
  View::traitCollectionDidChange(previous);
  if (!traitCollection().hasDifferentColorAppearance(previous)) return;
  // With no route state the button is hidden and is brought up to date by the next applyState()
  // that has one.
  if (auto route = state_.routeState()) updateStartButton(*route);
}

void BottomPanel::layoutSubviews() {
  if (!contentView_) return;
  contentView_->setFrame(bounds());
  // The nib's constraints, applied by hand: from the bottom inset above the safe area up, the
  // tab bar, the start panel and the picker strip, each only while shown.
  const double width = bounds().width();
  const Rect tabBar = tabBarFrame();
  // Starts at the tab bar's foot even while the bar is hidden, so the start panel sinks into its
  // place during recording. For a foot at 153 in the ready state, the bar spans 104 to 153, the
  // panel 36 to 104 and the picker strip 0 to 36.
  double bottom = tabBar.maxY();
  auto tabbar = platform::requireOutlet(tabbarView, "tabbarView");
  if (!tabbar->isHidden()) {
    tabbar->setFrame(tabBar);
    bottom -= kTabBarHeight;
  }
  auto panel = platform::requireOutlet(startPanel, "startPanel");
  const double panelHeight =
      platform::requireOutlet(startPanelHeight, "startPanelHeight")->constant();
  // Placed even while hidden, but then it takes no height from the rows above.
  panel->setFrame(Rect::make(0, bottom - panelHeight, width, panelHeight));
  if (!panel->isHidden()) bottom -= panelHeight;
  // Placed afresh, not autoresized: resizing through a turn and back would not bring the holder
  // back beside the button ("Ready to go" over Start, the trip time past the edge).
  auto info = platform::requireOutlet(startInfoLabel, "startInfoLabel");
  if (auto holder = info->superview()) {
    // This must come before routeInfoFrame() is used below, which reads the holder's bounds. The
    // floor of 0 applies to panels narrower than 198 points.
    holder->setFrame(Rect::make(kTimeHolderLeading, 0,
                                std::max(0.0, width - kTimeHolderLeading - kTimeHolderTrailing),
                                panelHeight));
    info->setFrame(holder->bounds());
  }
  auto container = platform::requireOutlet(selectorContainer, "selectorContainer");
  container->setFrame(Rect::make(0, bottom - kSelectorHeight, width, kSelectorHeight));
  const Rect c = container->bounds();
  // The same overhang as in setupPicker(), worked out again for the strip's present width.
  platform::setFrameThroughInverseTransform(*picker_,
                                            Rect::make(-200, -3, c.width() + 400, c.height()));
  // Turned a quarter in landscape, the stack swaps its sides to stand in its frame, so that
  // the trip time's lines show whole.
  platform::setFrameThroughInverseTransform(*platform::requireOutlet(routeInfo, "routeInfo"),
                                            routeInfoFrame());
  // The turned trip time fits the stack's room again when the room changed (the start panel
  // grows when it turns).
  if (routeTimeRoom() != fittedRoom_) showRouteTime();
  // Layers get their frames by hand here. On a 375-point strip the fades cover 0 to 125 and 250 to
  // 375, which leaves the middle third, with the selected page, uncovered.
  leftPickerGradient()->setFrame(Rect::make(0, 0, c.width() / 3, c.height() - 5));
  rightPickerGradient()->setFrame(Rect::make(c.width() / 3 * 2, 0, c.width() / 3, c.height() - 5));
}

}  // namespace korvane
