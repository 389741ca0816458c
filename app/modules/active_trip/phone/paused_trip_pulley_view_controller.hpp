#pragma once

// PausedTripPulleyViewController: the sheet that slides up over the phone's root screen while a
// trip is paused. It resumes through the trip controls and runs the end-of-trip flow both devices
// share (EndTripFlow), whose alerts stand on the sheet; ending the trip closes it.
//
// Positions, and what each looks like:
//   closed             top edge at the screen's longest side; title, holder hidden; content 0
//   partiallyRevealed  a strip of preferredPartiallyRevealedHeight with the start date shown
//   open               top edge at openTop(); holder shown; content alpha 1
// Transitions: any -> any by setState(); partiallyRevealed -> open by a tap; open -> open or
// partiallyRevealed when a pan ends; open -> closed always shows the partially revealed look
// first (without storing or reporting it).
// Invariants:
//   1. setState() with the current position changes and reports nothing; otherwise the new
//      position is stored, shown and reported once through onStateChanged.
//   2. A pan's animation duration is finite, at most 0.3 s and never negative; it stays in
//      animationDuration until the sheet next closes, which resets it to 0.3 s.
//   3. Leaving the open position ends the name editing, which hands the typed name to the
//      recorder's rename(); ending the trip does so before the recorder stops, so a saved trip
//      carries the name typed last.
//   4. The end flow's rules are EndTripFlow's: it acts only on the trip it was shown for, and
//      every cancel leaves the recorder and the sheet as they were.
//   5. Open, the sheet covers the screen under it from edge to edge of the window
//      (platform::slidingSheetFrame, sheet_frame.hpp): upright it leaves only the status bar's
//      band (topSafeInset) above it; turned, where its top edge runs down a side of the window,
//      it reaches that side, and its content keeps out of the inset there instead, standing
//      where it stands below the band. Framed again after every turn (viewWillTransition), so no
//      control of the screen under it shows cut in half beside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/analytics_logging.hpp"
#include "app/core/settings_types.hpp"
#include "app/kit/animated.hpp"
#include "app/kit/base_controller.hpp"
#include "app/modules/active_trip/end_trip_flow.hpp"
#include "app/modules/active_trip/phone/bottom_panel.hpp"
#include "app/modules/active_trip/phone/paused_data_view.hpp"
#include "app/services/route_recorder.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/stack_view.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"
#include "tracking/route.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

class IUserSettings;
class TripControls;

enum class PulleyState { closed = 0, partiallyRevealed = 1, open = 2 };

/// What the phone's tab container drives the sheet through.
class IPausedTripPulleyController {
 public:
  virtual ~IPausedTripPulleyController() = default;
  virtual const std::function<void(PulleyState)>& onStateChanged() const = 0;
  virtual void setOnStateChanged(std::function<void(PulleyState)> callback) = 0;
  virtual void update(const trellium::Route& route) = 0;
  virtual void setState(PulleyState state, Animated animated) = 0;
  virtual void showEndActions() = 0;
};

/// The services the sheet uses, handed in by whoever makes it (every member is required).
struct PausedTripServices {
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IAnalyticsLogger> analytics;
  /// The average-speed setting, read at each use.
  std::function<SettingsAverageSpeedType()> averageSpeedType;
  /// The trip controls of the screen that hosts the sheet: resuming, and its signal-off alert.
  std::shared_ptr<TripControls> tripControls;
  /// A trip's default title (the name field's placeholder).
  std::function<std::string(const trellium::Route&)> defaultTitle;
  /// The start date and time shown on the strip: "dd MMM yyyy, hh:mm:ss a".
  std::function<std::string(double creationTime)> titleDate;

  /// The app's: the settings behind the average-speed type, and the app's titles.
  static PausedTripServices app(std::shared_ptr<IRouteRecorder> routeRecorder,
                                std::shared_ptr<trellium::IUnitsProvider> unitsProvider,
                                std::shared_ptr<IAnalyticsLogger> analytics,
                                std::shared_ptr<IUserSettings> settings,
                                std::shared_ptr<TripControls> tripControls);
};

/// Where the sheet reads the screen's geometry and orientation (every member is required).
struct PausedTripEnvironment {
  OrientationSource orientation;
  /// Where device-orientation changes are posted.
  platform::NotificationCenter* notificationCenter = nullptr;
  /// The larger side of the main screen, points.
  std::function<double()> longestScreenSide;
  /// The first window's top safe inset (the larger side inset in landscape), 34 when 0.
  std::function<double()> topSafeInset;
  /// 0 for a screen 1136 pixels high, 1 for 1334, 2 otherwise.
  std::function<int()> nativeHeightClass;
  /// The key window's bottom safe inset when the sheet is made, points.
  double safeAreaBottomOffset = 0;
  /// The screen environment the sheet is shown in (its device).
  ScreenEnvironment screenEnvironment;

  /// The app's, read from the screen environment.
  static PausedTripEnvironment of(const ScreenEnvironment& environment);
};

class PausedTripPulleyViewController : public BaseController,
                                       public IPausedTripPulleyController,
                                       public EndTripScreen {
 public:
  static constexpr std::string_view typeName = "PausedTripPulleyViewController";
  static constexpr double defaultAnimationDuration = 0.3;  // seconds
  static constexpr double cornerRadius = 10;               // points

  /// Registers the scene "PausedTripPulleyViewController" of the storyboard "Trip" (the service
  /// assembly calls it at launch; call again after a test replaced the storyboard).
  static void registerScene();

  /// Instantiates the sheet from the storyboard "Trip" and stores the strip's height.
  static std::shared_ptr<PausedTripPulleyViewController> make(double partiallyRevealedHeight,
                                                              PausedTripServices services,
                                                              PausedTripEnvironment environment);

  // --- outlets (connected by the scene) ---
  std::weak_ptr<platform::StackView> contentView;
  std::weak_ptr<platform::StackView> rotationStackView;
  std::weak_ptr<platform::View> holderView;
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<PausedDataView> dataView;
  std::weak_ptr<platform::Button> endButton;
  std::weak_ptr<platform::Button> resumeButton;
  /// End and Resume: a row upright, a column turned (crosswise to rotationStackView).
  std::weak_ptr<platform::StackView> buttonsStackView;
  // Held strongly: an inactive constraint belongs to no view, and one of the two is always off.
  std::shared_ptr<platform::LayoutConstraint> portraitConstraint;
  std::shared_ptr<platform::LayoutConstraint> landscapeConstraint;

  // --- IPausedTripPulleyController ---
  const std::function<void(PulleyState)>& onStateChanged() const override {
    return onStateChanged_;
  }
  void setOnStateChanged(std::function<void(PulleyState)> callback) override {
    onStateChanged_ = std::move(callback);
  }
  void update(const trellium::Route& route) override;
  void setState(PulleyState state, Animated animated) override;
  void showEndActions() override;

  std::optional<PulleyState> state() const { return state_; }
  double animationDuration() const { return animationDuration_; }
  std::optional<double> preferredPartiallyRevealedHeight() const { return revealedHeight_; }
  double safeAreaBottomOffset() const { return safeAreaBottomOffset_; }
  double longestScreenSide() const;
  double topSafeInset() const;
  /// Where the sheet's top edge stands open, in its parent's coordinates (invariant 5).
  double openTop() const;
  const std::shared_ptr<platform::TapGestureRecognizer>& tapGesture();
  const std::shared_ptr<platform::PanGestureRecognizer>& panGesture();

  /// The summary texts of a route, by the trip value rules.
  PausedDataView::Model summary(const trellium::Route& route) const;

  // --- actions ---
  /// Resumes through the trip controls (or shows why not) and closes the sheet once resumed.
  void resume();
  /// Why a resume cannot go on: location services are off (the trip controls' alert, over the
  /// sheet).
  void showSignalOffAlert();
  void resumeButtonAction() { resume(); }
  void endButtonAction() { showEndActions(); }
  void tapGesturePartiallyOpen(platform::TapGestureRecognizer& recognizer);
  void panGesturePartiallyOpen(platform::PanGestureRecognizer& recognizer);

  // --- the end flow (EndTripFlow's steps) ---
  void saveChosen();
  void showSavedAlert();
  void showNotEnoughDataAlert();
  /// "The trip could not be saved." with OK.
  void showUnableToSaveAlert();
  void showDeleteConfirmation();
  void stop(RemoveData discard);

  // --- EndTripScreen ---
  platform::ViewController& endTripPresenter() override { return *this; }
  void commitTypedName() override;
  void resumeTrip() override { resume(); }
  /// Closes the sheet.
  void tripDidEnd() override { setState(PulleyState::closed, Animated::yes); }

  const ScreenEnvironment& environment() const override { return environment_.screenEnvironment; }
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewWillTransition(platform::Size size,
                          platform::TransitionCoordinator& coordinator) override;
  void localize() override;

  void configure(double partiallyRevealedHeight, PausedTripServices services,
                 PausedTripEnvironment environment);

 private:
  void setupViews();
  void subscribe();
  void updateOrientationLayout();
  enum class Reposition { no, yes };
  /// Frames the sheet for its parent as it stands now (invariant 5) and lays its content out
  /// again; with Reposition::yes also moves it to its position's top.
  void fitToParent(Reposition reposition);
  /// The top edge's y of a position, in the parent's coordinates.
  double positionTop(PulleyState state) const;
  /// How far the open sheet reaches beyond the safe inset it would leave upright (0 upright).
  double coveredInset() const;
  /// Fits the content (turned or not) to the sheet's bounds: 16 points from the sides, 26 from
  /// the top (beyond the covered inset), the creation's bottom inset and 8 more from the foot;
  /// the holder stays centred above it.
  void layoutContent();
  void applyPosition(PulleyState state, Animated animated);

  PausedTripServices services_;
  PausedTripEnvironment environment_;
  std::optional<PulleyState> state_;
  double animationDuration_ = defaultAnimationDuration;  // seconds
  double safeAreaBottomOffset_ = 0;                      // points
  std::shared_ptr<platform::TapGestureRecognizer> tapGesture_;
  std::shared_ptr<platform::PanGestureRecognizer> panGesture_;
  std::optional<double> revealedHeight_;  // points
  std::function<void(PulleyState)> onStateChanged_;
  std::shared_ptr<EndTripFlow> endFlow_;
  platform::ObserverToken orientationObserver_;
};

}  // namespace korvane
