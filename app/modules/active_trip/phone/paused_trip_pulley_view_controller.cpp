/*
 * Runs the sheet that slides over a paused trip: closed, partially revealed as a title strip, or
 * open with the summary and the End and Resume buttons. make() creates and configures the sheet
 * before its view loads, since viewDidLoad() already reads the environment. Taps and drags end in
 * setState(), which records the state, lets applyPosition() move the view and then tells the
 * listener. fitToParent() and layoutContent() derive all geometry from openTop() and the screen's
 * longer side, and updateOrientationLayout() turns the content inside the sheet. Route values
 * reach the panel through summary(), typed names go to the recorder, and ending or resuming a trip
 * is left to EndTripFlow and TripControls.
 */
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/kit/device_extensions.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/trip_value_rules.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/active_trip/trip_controls.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/sheet_frame.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/transformed_frame.hpp"
#include "platform/ui/window.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

using platform::Color;
using platform::DeviceOrientation;
using platform::EdgeInsets;
using platform::Rect;

namespace {

// Taken by topSafeInset() when the environment's inset is exactly 0, so the open sheet still keeps
// a distance from the top.
constexpr double kFallbackTopInset = 34;  // points, when the window reports no inset
constexpr double kPulleyQuarterTurn = std::numbers::pi / 2;

constexpr double kEndResumeButtonHeight = 52;  // points
constexpr double kHolderTop = 6;               // points below the sheet's open top

// The title's left inset is also counted in PausedTripButtonRow's column width, so a change here
// changes the turned column too.
const EdgeInsets kButtonTitleInsets{0, 10, 0, 0};
const EdgeInsets kButtonImageInsets{0, 0, 0, 10};

std::string localizedText(LocalizationKey key) {
  return localized(key);
}

// The End and Resume buttons keep their height: upright they stand side by side under the
// summary, which takes what is left; turned, they stand one above the other at the foot of a
// column beside it, as wide as the longer title asks, so neither title is cut.
class PausedTripButtonRow final : public platform::StackView {
 public:
  // Turned, with two visible buttons and a spacing of 12, the height is 52 + 12 + 52 = 116. A
  // title 90 points wide asks for 90 + 10 + 32 = 132, which beats the minimum of 120; a title of
  // 60 asks for 102 and gets 120.
  platform::Size intrinsicContentSize() const override {
    if (axis() == platform::LayoutAxis::horizontal) {
      return {StackView::intrinsicContentSize().width, kEndResumeButtonHeight};
    }
    double width = kMinimumColumnWidth;
    // Starts one spacing below zero because n buttons have n - 1 gaps. With no visible button it
    // stays negative, which the max() in the return turns into 0.
    double height = -spacing();
    for (const auto& button : arrangedSubviews()) {
      if (button->isHidden()) continue;
      width = std::max(width, button->intrinsicContentSize().width + kButtonTitleInsets.left +
                                  2 * kColumnTitleMargin);
      height += kEndResumeButtonHeight + spacing();
    }
    return {width, std::max(0.0, height)};
  }

  // Turned, the base layout with fillEqually would stretch the buttons over the whole column, so
  // they are placed by hand from the foot up. In a column 400 high the two buttons start at 400 -
  // 116 = 284 and at 348, and the second ends at 400.
  void layoutSubviews() override {
    if (axis() == platform::LayoutAxis::horizontal) {
      StackView::layoutSubviews();
      return;
    }
    const Rect b = bounds();
    double top = b.maxY() - intrinsicContentSize().height;
    for (const auto& button : arrangedSubviews()) {
      if (button->isHidden()) continue;
      button->setFrame(Rect::make(b.minX(), top, b.width(), kEndResumeButtonHeight));
      top += kEndResumeButtonHeight + spacing();
    }
  }

 private:
  static constexpr double kMinimumColumnWidth = 120;  // points
  static constexpr double kColumnTitleMargin = 16;    // points each side of a title
};

// The scene: a title strip, the content (the summary and the two buttons) and the holder.
void loadPulleyView(platform::ViewController& controller) {
  // The cast throws for any other controller type; registerScene() pairs this loader with the
  // matching one.
  auto& sheet = dynamic_cast<PausedTripPulleyViewController&>(controller);
  auto root = platform::View::create(Rect::make(0, 0, 390, 810));
  // The sheet's colour lies on a view of its own: a pan clears the root's background.
  auto background = platform::View::create(root->bounds());
  background->setBackgroundColor(PausedDataView::kSheetColor);
  // Lets the coloured view follow the root, whose size fitToParent() changes to suit the parent
  // and the screen.
  background->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                  platform::AutoresizingMask::flexibleHeight);
  root->addSubview(background);
  // 175 centres the 40-point holder in the 390-point root; layoutContent() centres it again for
  // the real width.
  auto holder = platform::View::create(Rect::make(175, kHolderTop, 40, 5));
  holder->setBackgroundColor(Color::gray(0.45));
  holder->layer()->setCornerRadius(2.5);
  auto title = std::make_shared<platform::Label>(Rect::make(16, 0, 358, 63));
  title->setTextColor(Color::white());
  title->setTextAlignment(platform::TextAlignment::center);
  auto content = std::make_shared<platform::StackView>(Rect::make(16, 26, 358, 700));
  content->setAxis(platform::LayoutAxis::vertical);
  auto rotation = std::make_shared<platform::StackView>();
  rotation->setAxis(platform::LayoutAxis::vertical);
  rotation->setSpacing(16);
  auto data = PausedDataView::create(Rect::make(0, 0, 358, 560));
  auto buttons = std::make_shared<PausedTripButtonRow>();
  buttons->setAxis(platform::LayoutAxis::horizontal);
  buttons->setDistribution(platform::StackView::Distribution::fillEqually);
  buttons->setSpacing(12);
  // Inside this lambda, background is the button's colour and hides the view of the same name
  // above.
  auto makeButton = [&](Color background, void (PausedTripPulleyViewController::*action)(),
                        const char* name) {
    auto button = std::make_shared<platform::Button>(Rect::make(0, 0, 170, kEndResumeButtonHeight));
    button->setBackgroundColor(background);
    button->layer()->setCornerRadius(10);
    button->setTitleColor(Color::white());
    button->addTarget(sheet, action, platform::ControlEvent::touchUpInside, name);
    return button;
  };
  auto end = makeButton(Color::rgb(0xFF, 0x53, 0x49),
                        &PausedTripPulleyViewController::endButtonAction, "endButtonAction:");
  auto resume =
      makeButton(Color::rgb(0x15, 0x65, 0xC0), &PausedTripPulleyViewController::resumeButtonAction,
                 "resumeButtonAction:");
  // This order puts End to the left of Resume when upright and above it when turned, as the row
  // lays its buttons out in sequence.
  buttons->addArrangedSubview(end);
  buttons->addArrangedSubview(resume);
  rotation->addArrangedSubview(data);
  rotation->addArrangedSubview(buttons);
  content->addArrangedSubview(rotation);
  root->addSubview(content);
  // The title and the holder are added after the content and so lie above it where they overlap.
  root->addSubview(title);
  root->addSubview(holder);
  // One pin for each layout. The sheet starts with the portrait one active, and
  // updateOrientationLayout() switches between them.
  auto portrait = content->topAnchor().constraint(root->topAnchor(), 26);
  auto landscape = content->leadingAnchor().constraint(root->leadingAnchor(), 26);
  portrait->setActive(true);
  controller.setView(root);
  // Every outlet is set before the loader returns, because localize(), setupViews() and the layout
  // code require them as soon as the view has loaded.
  sheet.contentView = content;
  sheet.rotationStackView = rotation;
  sheet.holderView = holder;
  sheet.titleLabel = title;
  sheet.dataView = data;
  sheet.endButton = end;
  sheet.resumeButton = resume;
  sheet.buttonsStackView = buttons;
  sheet.portraitConstraint = portrait;
  sheet.landscapeConstraint = landscape;
}

bool isFinite(double value) {
  return std::isfinite(value);
}

// Stands in when the services bring no default title of their own; see configure().
std::string appDefaultTitle(const trellium::Route& route) {
  return trellium::defaultRouteTitle(route);
}

// The strip's date, in the user's locale and time zone; one formatter for the process.
std::string appTitleDate(double creationTime) {
  // hh counts in twelve hours, so the closing a is needed to tell the halves of the day apart:
  // 15:04:05 reads 03:04:05 PM in English.
  static const platform::DateFormatter formatter("dd MMM yyyy, hh:mm:ss a");
  return formatter.string(platform::Date{creationTime});
}

}  // namespace

// The scene pairs a bare controller with its view loader, and each instantiation gets a new
// controller.
void PausedTripPulleyViewController::registerScene() {
  platform::StoryboardRegistry::main().add("Trip", std::string(typeName), [] {
    return platform::Scene{std::make_shared<PausedTripPulleyViewController>(), loadPulleyView};
  });
}

PausedTripServices PausedTripServices::app(std::shared_ptr<IRouteRecorder> routeRecorder,
                                           std::shared_ptr<trellium::IUnitsProvider> unitsProvider,
                                           std::shared_ptr<IAnalyticsLogger> analytics,
                                           std::shared_ptr<IUserSettings> settings,
                                           std::shared_ptr<TripControls> tripControls) {
  PausedTripServices services;
  services.routeRecorder = std::move(routeRecorder);
  services.unitsProvider = std::move(unitsProvider);
  services.analytics = std::move(analytics);
  // The closure shares ownership of the settings and asks them at each call, so a changed average
  // speed type shows with the next update() of the sheet.
  services.averageSpeedType = [settings] { return settings->averageSpeedType(); };
  services.tripControls = std::move(tripControls);
  services.defaultTitle = appDefaultTitle;
  services.titleDate = appTitleDate;
  return services;
}

// The orientation, the top inset, the longest side and the height class are passed as functions,
// so the sheet gets current values after a turn instead of those at its creation.
PausedTripEnvironment PausedTripEnvironment::of(const ScreenEnvironment& environment) {
  PausedTripEnvironment sheet;
  sheet.orientation = [environment] { return environment.effectiveOrientation(); };
  sheet.notificationCenter = environment.notificationCenter;
  sheet.longestScreenSide = [screen = environment.screen] {
    const Rect b = screen->bounds();
    // The larger side is the same whether the screen reports itself upright or turned: 390 by 844
    // and 844 by 390 both give 844.
    return std::max(b.width(), b.height());
  };
  sheet.topSafeInset = [environment] {
    const EdgeInsets insets = environment.windowSafeAreaInsets();
    const Rect b = environment.screen->bounds();
    // On a screen wider than tall the inset lies at a side, and which side depends on the
    // direction of the turn, so the larger one counts: left 47 and right 0 give 47.
    return b.width() < b.height() ? insets.top : std::max(insets.left, insets.right);
  };
  sheet.nativeHeightClass = [screen = environment.screen] {
    // Qualified because inside this member function the plain name finds the field
    // nativeHeightClass before the free function.
    return korvane::nativeHeightClass(*screen);
  };
  // A plain number taken once here, unlike the functions around it; layoutContent() uses the same
  // value upright and turned.
  sheet.safeAreaBottomOffset = environment.windowSafeAreaInsets().bottom;
  sheet.screenEnvironment = environment;
  return sheet;
}

std::shared_ptr<PausedTripPulleyViewController> PausedTripPulleyViewController::make(
    double partiallyRevealedHeight, PausedTripServices services,
    PausedTripEnvironment environment) {
  auto sheet = instantiateByTypeName<PausedTripPulleyViewController>(platform::Storyboard("Trip"));
  // The flow gets its recorder and logger here, before configure() moves the services away.
  sheet->endFlow_ = EndTripFlow::create({services.routeRecorder, services.analytics}, sheet);
  sheet->configure(partiallyRevealedHeight, std::move(services), std::move(environment));
  return sheet;
}

// Has to run before the view loads. viewDidLoad() subscribes through environment_ and asks it for
// the orientation, and positioning the sheet stops with a fatal error while revealedHeight_ is
// unset.
void PausedTripPulleyViewController::configure(double partiallyRevealedHeight,
                                               PausedTripServices services,
                                               PausedTripEnvironment environment) {
  revealedHeight_ = partiallyRevealedHeight;
  // Empty functions are replaced here, so update() and summary() can call both without a check.
  if (!services.defaultTitle) services.defaultTitle = appDefaultTitle;
  if (!services.titleDate) services.titleDate = appTitleDate;
  services_ = std::move(services);

  // Read before the next line moves the environment away.
  safeAreaBottomOffset_ = environment.safeAreaBottomOffset;
  environment_ = std::move(environment);
}

double PausedTripPulleyViewController::longestScreenSide() const {
  return environment_.longestScreenSide();
}

double PausedTripPulleyViewController::topSafeInset() const {
  const double inset = environment_.topSafeInset();
  return inset == 0 ? kFallbackTopInset : inset;
}

const std::shared_ptr<platform::TapGestureRecognizer>&
PausedTripPulleyViewController::tapGesture() {
  // Created on first use and then kept, so setupViews() attaches the same recognizer that
  // applyPosition() later switches on and off.
  if (!tapGesture_) {
    // The sheet owns the recognizer and the recognizer owns this callback; a strong pointer here
    // would close the circle and keep the sheet alive for good.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    tapGesture_ = std::make_shared<platform::TapGestureRecognizer>(
        [weak](platform::GestureRecognizer& recognizer) {
          if (auto self = std::dynamic_pointer_cast<PausedTripPulleyViewController>(weak.lock())) {
            // The cast is valid because the callback belongs to a recognizer created as a tap
            // recognizer just above.
            self->tapGesturePartiallyOpen(static_cast<platform::TapGestureRecognizer&>(recognizer));
          }
        });
  }
  return tapGesture_;
}

// Built like tapGesture(): on first use, with a weak reference back to the sheet.
const std::shared_ptr<platform::PanGestureRecognizer>&
PausedTripPulleyViewController::panGesture() {
  if (!panGesture_) {
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    panGesture_ = std::make_shared<platform::PanGestureRecognizer>(
        [weak](platform::GestureRecognizer& recognizer) {
          if (auto self = std::dynamic_pointer_cast<PausedTripPulleyViewController>(weak.lock())) {
            self->panGesturePartiallyOpen(static_cast<platform::PanGestureRecognizer&>(recognizer));
          }
        });
  }
  return panGesture_;
}

// Runs from the base's viewDidLoad(), before setupViews(). It sets the two button titles; the
// panel sets its own when it is created.
void PausedTripPulleyViewController::localize() {
  platform::requireOutlet(endButton, "endButton")
      ->setTitle(localizedText(LocalizationKey::actionEnd));
  platform::requireOutlet(resumeButton, "resumeButton")
      ->setTitle(localizedText(LocalizationKey::actionResume));
}

void PausedTripPulleyViewController::viewDidLoad() {
  BaseController::viewDidLoad();  // ends with localize()
  setupViews();
  // The layout is brought to the current orientation before subscribing, as the observer reports
  // later changes and not the present state.
  updateOrientationLayout();
  subscribe();
}

void PausedTripPulleyViewController::setupViews() {
  for (const auto& button : {platform::requireOutlet(endButton, "endButton"),
                             platform::requireOutlet(resumeButton, "resumeButton")}) {
    button->setTitleEdgeInsets(kButtonTitleInsets);
    button->setImageEdgeInsets(kButtonImageInsets);
  }
  auto root = view();
  // Both recognizers stay attached for the life of the view, and applyPosition() enables one of
  // them at a time.
  root->addGestureRecognizer(tapGesture());
  root->addGestureRecognizer(panGesture());
  root->layer()->setCornerRadius(cornerRadius);
  // The lower corners stay square because the sheet's lower edge lies at the end of the screen or
  // beyond it. fitToParent() squares the upper ones too when the open sheet reaches into the
  // inset.
  root->layer()->setMaskedCorners(platform::CornerMask::topLeft | platform::CornerMask::topRight);
  root->setClipsToBounds(true);
  auto content = platform::requireOutlet(contentView, "contentView");
  // layoutContent() positions the content by its frame, so it is switched to frame-based placement
  // here.
  content->setTranslatesAutoresizingMaskIntoConstraints(true);
  content->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                               platform::AutoresizingMask::flexibleHeight);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  platform::requireOutlet(dataView, "dataView")->nameUpdatedBlock =
      [weak](const std::string& name) {
        auto self = std::dynamic_pointer_cast<PausedTripPulleyViewController>(weak.lock());
        if (self && self->services_.routeRecorder) self->services_.routeRecorder->rename(name);
      };
}

// Needs environment_ in place, because the notification center is used through it without a check.
void PausedTripPulleyViewController::subscribe() {
  platform::NotificationCenter& center = *environment_.notificationCenter;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  orientationObserver_ = center.addObserver(
      platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
        auto self = std::dynamic_pointer_cast<PausedTripPulleyViewController>(weak.lock());
        if (!self) return;
        const DeviceOrientation o = self->environment_.orientation();
        if (o == DeviceOrientation::portrait || platform::isLandscape(o)) {
          self->updateOrientationLayout();
        }
      });
}

void PausedTripPulleyViewController::viewWillLayoutSubviews() {
  // Size and width are refitted but the top edge stays where it is, so a layout pass during a drag
  // does not pull the sheet from under the finger.
  fitToParent(Reposition::no);
}

void PausedTripPulleyViewController::viewWillTransition(
    platform::Size size, platform::TransitionCoordinator& coordinator) {
  BaseController::viewWillTransition(size, coordinator);
  // The shell undoes the window's turn in its own alongside block, which runs before this one:
  // only then does the parent's top edge lie where the sheet is framed for.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  coordinator.animateAlongsideTransition([weak] {
    if (auto self = std::dynamic_pointer_cast<PausedTripPulleyViewController>(weak.lock())) {
      // The top for the current state may lie elsewhere after a turn, so here the position is
      // worked out again as well as the size.
      self->fitToParent(Reposition::yes);
    }
  });
}

// The top edge of the open sheet in its parent. It can be smaller than the safe inset, and while
// there is no parent to measure, the inset itself serves.
double PausedTripPulleyViewController::openTop() const {
  const auto root = viewIfLoaded();
  const auto parent = root ? root->superview() : nullptr;
  if (!parent) return topSafeInset();
  return platform::slidingSheetFrame(*parent, topSafeInset()).minY();
}

// How far the open sheet reaches above the safe inset: an inset of 47 gives 47 when the sheet
// opens at 0, and 0 when it opens at 47.
double PausedTripPulleyViewController::coveredInset() const {
  return std::max(0.0, topSafeInset() - openTop());
}

void PausedTripPulleyViewController::fitToParent(Reposition reposition) {
  auto root = view();
  Rect frame = root->frame();
  // Open, it reaches the parent's top edge wherever that edge runs down a side of the turned
  // window (invariant 5), so it is as tall as the screen is long there.
  frame.size.height = longestScreenSide() - openTop();
  // As wide as the screen it lies on, whatever width its nib was drawn at: on a narrower phone
  // the sheet kept the nib's width and its content ran off the right edge.
  if (const auto parent = root->superview()) {
    const Rect open = platform::slidingSheetFrame(*parent, topSafeInset());
    frame.origin.x = open.minX();
    frame.size.width = open.width();
  }
  // Before the first setState() there is no state to place the sheet for, and its top is left
  // alone.
  if (reposition == Reposition::yes && state_) frame.origin.y = positionTop(*state_);
  root->setFrame(frame);
  // Square where the open sheet meets the window's edge: a rounded corner there would show a
  // sliver of the screen under it.
  root->layer()->setCornerRadius(coveredInset() > 0 ? 0 : cornerRadius);
  // A turn changes the inset the height comes from after the content was laid out for the old
  // height: the turned content's far end (End and Resume) would run under the sheet's edge.
  layoutContent();
}

// Gives the same tops as applyPosition(), and the two must agree or a turn would shift a resting
// sheet. With a length of 844 and a revealed height of 120, closed is 844 and partially revealed
// is 724.
double PausedTripPulleyViewController::positionTop(PulleyState state) const {
  switch (state) {
    case PulleyState::closed:
      return longestScreenSide();
    case PulleyState::partiallyRevealed:
      return longestScreenSide() - *revealedHeight_;
    case PulleyState::open:
      return openTop();
  }
  return longestScreenSide();
}

void PausedTripPulleyViewController::layoutContent() {
  const Rect b = view()->bounds();
  // The content keeps out of the band the sheet covers beyond the safe inset (turned, the
  // sensor housing's side), so it stands where it would below that inset.
  const double covered = coveredInset();
  // The rectangle is meant in the root's coordinates while the content may carry a quarter turn,
  // so it is set through the inverse transform. With a bottom offset of 34, a root of 390 by 797
  // and nothing covered gives 16, 26, 358, 729. A root 844 high with 47 covered gives 16, 73, 358,
  // 729, so the content keeps its size and moves down.
  platform::setFrameThroughInverseTransform(
      *platform::requireOutlet(contentView, "contentView"),
      Rect::make(16, 26 + covered, b.width() - 32,
                 b.height() - covered - (safeAreaBottomOffset_ + 34)));
  if (auto holder = holderView.lock()) {
    const Rect h = holder->frame();
    holder->setFrame(
        Rect::make((b.width() - h.width()) / 2, kHolderTop + covered, h.width(), h.height()));
  }
}

void PausedTripPulleyViewController::updateOrientationLayout() {
  const DeviceOrientation o = environment_.orientation();
  // Any other orientation leaves the last layout in place.
  if (o != DeviceOrientation::portrait && !platform::isLandscape(o)) return;
  const bool landscape = platform::isLandscape(o);
  auto data = platform::requireOutlet(dataView, "dataView");
  // Turned, the first two tiles stand side by side, the summary lies beside the buttons and the
  // buttons are stacked; upright, all three axes are the other way round. PausedDataView reads
  // this first axis for its text sizes and row heights.
  platform::requireOutlet(data->switchableAxisRow, "switchableAxisRow")
      ->setAxis(landscape ? platform::LayoutAxis::horizontal : platform::LayoutAxis::vertical);
  // The altitude row is dropped when the device is turned and the height class is 0; otherwise the
  // count of 0 brings it back.
  data->hideLastRows(landscape && environment_.nativeHeightClass() == 0 ? 1 : 0);
  platform::requireOutlet(rotationStackView, "rotationStackView")
      ->setAxis(landscape ? platform::LayoutAxis::horizontal : platform::LayoutAxis::vertical);
  platform::requireOutlet(buttonsStackView, "buttonsStackView")
      ->setAxis(landscape ? platform::LayoutAxis::vertical : platform::LayoutAxis::horizontal);
  // The content turns inside the sheet while the root keeps its own orientation, so sliding still
  // runs along the root's vertical axis.
  platform::requireOutlet(contentView, "contentView")
      ->setTransform(o == DeviceOrientation::landscapeLeft
                         ? platform::AffineTransform::rotation(kPulleyQuarterTurn)
                     : o == DeviceOrientation::landscapeRight
                         ? platform::AffineTransform::rotation(-kPulleyQuarterTurn)
                         : platform::AffineTransform::identity());
  platform::requireOutlet(portraitConstraint, "portraitConstraint").setActive(!landscape);
  platform::requireOutlet(landscapeConstraint, "landscapeConstraint").setActive(landscape);
  // Comes after the transform and the axes, because the frame is computed through the transform
  // just set.
  layoutContent();
  view()->layoutIfNeeded();
}

void PausedTripPulleyViewController::setState(PulleyState state, Animated animated) {
  // Setting the current state again neither animates nor calls the listener. The first call
  // passes, as state_ is still empty.
  if (state_ && *state_ == state) return;
  // Closing an open sheet first applies the partially revealed position, with its title and its
  // end of editing. This middle step is not stored in state_ and the listener does not hear of it.
  if (state == PulleyState::closed && state_ == PulleyState::open) {
    applyPosition(PulleyState::partiallyRevealed, animated);
  }
  state_ = state;
  applyPosition(state, animated);
  // Called last, so the listener finds the new state stored and the position already applied.
  if (onStateChanged_) onStateChanged_(state);
}

void PausedTripPulleyViewController::applyPosition(PulleyState state, Animated animated) {
  if (!revealedHeight_)
    platform::fatalError("The paused-trip sheet has no partially revealed height");
  auto root = view();
  auto data = platform::requireOutlet(dataView, "dataView");
  double y = 0;
  // Stays 0 unless the strip is being revealed, so the title disappears at once but comes in over
  // the time of the slide.
  double titleDuration = 0;
  switch (state) {
    case PulleyState::closed:
      y = longestScreenSide();
      // animationDuration_ may still hold the pace of the last drag; closing goes back to the
      // default, and so does what follows it.
      animationDuration_ = defaultAnimationDuration;
      // Ending the edit hands a typed name to the recorder before the sheet leaves the screen.
      data->endEditing(true);
      break;
    case PulleyState::partiallyRevealed:
      y = longestScreenSide() - *revealedHeight_;
      data->endEditing(true);
      titleDuration = animationDuration_;
      break;
    case PulleyState::open:
      y = openTop();
      break;
  }
  const bool open = state == PulleyState::open;
  platform::View::animate(titleDuration, [&] {
    platform::requireOutlet(titleLabel, "titleLabel")
        ->setHidden(state != PulleyState::partiallyRevealed);
  });
  // The holder appears over the time of the slide and goes at once, the opposite of the title, as
  // it belongs to the open sheet.
  platform::View::animate(open ? animationDuration_ : 0, [&] {
    platform::requireOutlet(holderView, "holderView")->setHidden(!open);
  });
  platform::View::animate(
      animated == Animated::yes ? animationDuration_ : 0, 0,
      platform::AnimationOptions::allowUserInteraction, [&] {
        Rect frame = root->frame();
        frame.origin.y = y;
        root->setFrame(frame);
        // The content is visible in the open state alone; partially revealed, the strip shows just
        // the title.
        platform::requireOutlet(contentView, "contentView")->setAlpha(open ? 1 : 0);
      });
  // A tap opens the sheet when it is not open and a drag moves it when it is, so the two do not
  // compete for the same touch.
  tapGesture()->setEnabled(!open);
  panGesture()->setEnabled(open);
}

void PausedTripPulleyViewController::tapGesturePartiallyOpen(
    platform::TapGestureRecognizer& recognizer) {
  // Acts when the tap has ended and ignores the recognizer's other states.
  if (recognizer.state() == platform::GestureRecognizerState::ended) {
    setState(PulleyState::open, Animated::yes);
  }
}

void PausedTripPulleyViewController::panGesturePartiallyOpen(
    platform::PanGestureRecognizer& recognizer) {
  if (!revealedHeight_)
    platform::fatalError("The paused-trip sheet has no partially revealed height");
  auto root = view();
  const double ty = recognizer.translation(root.get()).y;
  const double vy = recognizer.velocity(root.get()).y;
  const double top = root->frame().minY();
  // The drag range, from the open top down to the partially revealed top. A drag cannot close the
  // sheet completely.
  const double lowest = longestScreenSide() - *revealedHeight_;
  const double highest = openTop();
  // A step that would leave the range is skipped as a whole, not cut to the limit: with the open
  // top at 47, a sheet at 50 and a translation of -10, the sheet stays at 50.
  if (top + ty >= highest && top + ty <= lowest) {
    Rect frame = root->frame();
    frame.origin.y = top + ty;
    root->setFrame(frame);
    // Resetting the translation makes the next callback report just the movement since this one,
    // which is then added to the new top. Without it the earlier distance would be added again at
    // each step. After a skipped step it is not reset and goes on adding up.
    recognizer.setTranslation(platform::Point{0, 0}, root.get());
  }
  switch (recognizer.state()) {
    case platform::GestureRecognizerState::began:
      // The colour lies on the separate background view, so the sheet does not turn transparent
      // here.
      root->setBackgroundColor(Color{0, 0, 0, 0});
      return;
    case platform::GestureRecognizerState::ended: {
      // The time to cover the remaining way at the speed of release, measured from the top before
      // this callback's own move. At 400, with the open top at 47 and 1000 points per second
      // upwards, it is 353 / 1000 = 0.353 seconds, and the clamp then limits it to the default
      // duration.
      const double duration = vy < 0 ? (top - highest) / -vy : (lowest - top) / vy;
      // A standing release divides by zero: no number, or an infinite one; neither animates.
      animationDuration_ = isFinite(duration) ? std::clamp(duration, 0.0, defaultAnimationDuration)
                                              : defaultAnimationDuration;
      // The direction at release decides, not the distance covered. A release without vertical
      // speed counts as downwards.
      const PulleyState target = vy < 0 ? PulleyState::open : PulleyState::partiallyRevealed;
      if (state_ == target) {
        // Already there as far as the state goes, but the drag moved the view: settle it back.
        applyPosition(target, Animated::yes);
      } else {
        setState(target, Animated::yes);
      }
      return;
    }
    default:
      return;
  }
}

// Needs the loaded view, since it writes to the panel and the title strip. The values are scaled
// by the longer screen side, so a turn does not change their scale.
void PausedTripPulleyViewController::update(const trellium::Route& route) {
  platform::requireOutlet(dataView, "dataView")->update(summary(route), longestScreenSide());
  platform::requireOutlet(titleLabel, "titleLabel")
      ->setText(services_.titleDate(route.creationTime()));
}

PausedDataView::Model PausedTripPulleyViewController::summary(const trellium::Route& route) const {
  // Made anew for each summary from the current units provider, so no rules are kept between
  // updates.
  const TripValueRules rules(*services_.unitsProvider);
  const auto& info = route.additionalInfo();
  // Without points the elevations still hold their starting values (the largest number and 0):
  // there is no altitude to show yet.
  const bool hasPoints = !route.locationPointsArray().empty();
  const std::string noValue(TripValueRules::kPlaceholder);
  PausedDataView::Model model;
  model.name = route.name();
  // Worked out even when the trip has a name, because the panel falls back to it when the user
  // clears the field.
  model.placeholder = services_.defaultTitle(route);
  // The average speed type is asked for at this moment and decides which average the texts
  // contain.
  const auto texts = rules.routeTexts(route, services_.averageSpeedType());
  model.timeSummary = texts.allTime;
  model.distance = texts.distance;
  model.maxSpeed = texts.maxSpeed;
  model.maxAltitude = hasPoints ? rules.altitudeText(info.maxElevation) : noValue;
  model.avgSpeed = texts.averageSpeed;
  model.avgAltitude =
      hasPoints ? rules.altitudeText(TripValueRules::averageAltitude(route)) : noValue;
  return model;
}

// The sheet closes when the controls report that the trip has resumed; on a false result it stays
// where it is.
void PausedTripPulleyViewController::resume() {
  if (services_.tripControls->resume(*this, weak_from_this())) {
    setState(PulleyState::closed, Animated::yes);
  }
}

void PausedTripPulleyViewController::showSignalOffAlert() {
  services_.tripControls->presentSignalOff(*this, weak_from_this());
}

// Lets a caller collect a name still being typed without moving the sheet. If the user edited
// nothing, no rename follows.
void PausedTripPulleyViewController::commitTypedName() {
  platform::requireOutlet(dataView, "dataView")->endEditing(true);
}

// This and the methods below pass straight on to endFlow_, which make() creates, so they need a
// sheet that came from make().
void PausedTripPulleyViewController::showEndActions() {
  endFlow_->showEndActions();
}

void PausedTripPulleyViewController::saveChosen() {
  endFlow_->saveChosen();
}

void PausedTripPulleyViewController::showSavedAlert() {
  endFlow_->showSavedAlert();
}

void PausedTripPulleyViewController::showUnableToSaveAlert() {
  endFlow_->showUnableToSaveAlert();
}

void PausedTripPulleyViewController::showNotEnoughDataAlert() {
  endFlow_->showNotEnoughDataAlert();
}

void PausedTripPulleyViewController::showDeleteConfirmation() {
  endFlow_->showDeleteConfirmation();
}

// The choice to discard the data is passed on unchanged, and the sheet's own state is not touched
// here.
void PausedTripPulleyViewController::stop(RemoveData discard) {
  endFlow_->stop(discard);
}

}  // namespace korvane
