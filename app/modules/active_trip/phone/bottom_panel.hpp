#pragma once

// BottomPanel: the strip at the bottom of the phone's root screen: three tab buttons and, on the
// trip tab, the start/pause/resume button, a hint or the running trip time, and the page picker
// (data, speedometer, map). It decides nothing about recording: its owner sets `state` (then
// calls applyState), `routeTime` and `isRouteDraftAvailable`, and hears taps through the
// delegate.
//
// States (shown only by applyState()):
//   activeRoute(readyToRecord)  start button "Start", hint "Common__StartInfo", tab bar shown
//   activeRoute(recording)      pause button, trip time shown, tab bar hidden
//   activeRoute(suspended)      resume button, hint "Common__ResumeInfo", tab bar shown
//   onlyTabbar                  start panel and picker hidden, separator shown
// Invariants:
//   1. Setting `state` changes nothing on screen until applyState().
//   2. isRouteDraftAvailable animates the bottom inset and swaps the rounded-bottom mask only
//      when its value changes.
//   3. A picker selection made from code is never reported; a tap on the centre band of the
//      picker advances to the next page 0.05 s later (wrapping from map to data), on the main
//      run loop, holding the panel weakly.
//   4. The delegate is held weakly; when it is gone, taps do nothing.
//   5. With the effective orientation neither portrait nor a landscape, the start button keeps
//      its icon, colour and title.
//   6. The trip time shows whole: upright its one line shrinks to the label's width; turned, its
//      lines (one per word) shrink alike to the stack's room under the title, which keeps its
//      distance from the screen's edge on either side.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/animated.hpp"
#include "app/kit/double_outline_button.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/active_trip/phone/bottom_panel_state.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/graphics/color.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/gesture_recognizer.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/picker_view.hpp"
#include "platform/ui/shape_layer.hpp"
#include "platform/ui/stack_view.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

/// The panel's owner: the phone's tab container.
class BottomPanelDelegate {
 public:
  virtual ~BottomPanelDelegate() = default;
  /// 0 trip log, 1 trip, 2 settings.
  virtual void bottomPanelDidSelectTab(int index) = 0;
  /// The owner starts, pauses or resumes by the recorder's state.
  virtual void bottomPanelDidTapStartButton() = 0;
  /// 0 data, 1 speedometer, 2 map.
  virtual void bottomPanelDidSelectPage(int index) = 0;
};

/// Colours handed to gradient layers, in the same order (our colours are already the drawing
/// colours, so this only copies them).
std::vector<platform::Color> cgColors(const std::vector<platform::Color>& colors);

/// What the live screens read from their surroundings.
struct LiveScreenEnvironment {
  OrientationSource orientation;
  /// Where device-orientation changes are posted.
  platform::NotificationCenter* notificationCenter = nullptr;
  /// The main screen's scale, for the icons the panel draws itself.
  double scale = 2;
  /// The image assets by name; a missing asset stops the program. None: the app's assets.
  std::function<std::shared_ptr<const platform::Image>(std::string_view)> image;

  /// The app's: the screen environment's effective orientation, centre and scale.
  static LiveScreenEnvironment of(const ScreenEnvironment& environment);
};

class BottomPanel : public platform::View,
                    public platform::PickerViewDataSource,
                    public platform::PickerViewDelegate,
                    public platform::GestureRecognizerDelegate {
  struct Passkey {};

 public:
  using State = BottomPanelState;

  static constexpr std::string_view typeName = "BottomPanel";
  static constexpr double pageTapDelay = 0.05;        // seconds before a tapped page shows
  static constexpr double stateAnimation = 0.3;       // seconds
  static constexpr double draftInset = 10;            // points of bottom inset with the sheet out
  static constexpr double maskCornerRadius = 10;      // points
  static constexpr double readyPanelHeight = 68;      // points
  static constexpr double recordingPanelHeight = 75;  // points, portrait
  static constexpr double recordingLandscapePanelHeight = 88;  // points

  using Environment = LiveScreenEnvironment;

  /// Adds the nib "BottomPanel" to the app bundle's nibs.
  static void registerNib();
  /// Builds the panel, loads the nib "BottomPanel" and sets it up.
  static std::shared_ptr<BottomPanel> create(const platform::Rect& frame = {},
                                             Environment environment = {});
  BottomPanel(Passkey, const platform::Rect& frame, Environment environment);
  ~BottomPanel() override;

  // --- outlets (connected by the nib) ---
  std::shared_ptr<platform::Button> tripLogTabButton;
  std::shared_ptr<platform::Button> tripTabButton;
  std::shared_ptr<platform::Button> settingsTabButton;
  std::shared_ptr<DoubleOutlineButton> startButton;
  std::weak_ptr<platform::View> selectorContainer;
  std::weak_ptr<platform::View> startPanel;
  std::weak_ptr<platform::View> tabBarSeparatorView;
  std::weak_ptr<platform::View> tabbarView;
  std::weak_ptr<platform::Label> startInfoLabel;
  std::weak_ptr<platform::StackView> routeInfo;
  std::shared_ptr<platform::Label> allTimeTitleLabel;
  std::weak_ptr<platform::Label> allTimeLabel;
  std::weak_ptr<platform::LayoutConstraint> startPanelHeight;
  std::weak_ptr<platform::LayoutConstraint> bottomConstraint;

  const std::shared_ptr<platform::PickerView>& picker() const { return picker_; }
  const std::shared_ptr<platform::GradientLayer>& leftPickerGradient();
  const std::shared_ptr<platform::GradientLayer>& rightPickerGradient();
  const std::shared_ptr<platform::ShapeLayer>& roundedBottomCornersMask();
  const std::shared_ptr<platform::TapGestureRecognizer>& pickerTapRecognizer() const {
    return pickerTap_;
  }

  std::shared_ptr<BottomPanelDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<BottomPanelDelegate> delegate) { delegate_ = std::move(delegate); }

  const State& state() const { return state_; }
  void setState(State state) { state_ = state; }
  void applyState(Animated animated);

  /// The trip's all time, seconds.
  platform::TimeInterval routeTime() const { return routeTime_; }
  void setRouteTime(platform::TimeInterval seconds);

  bool isRouteDraftAvailable() const { return isRouteDraftAvailable_; }
  void setRouteDraftAvailable(bool available);

  /// The picker's titles: "BottomPanel__Data", "BottomPanel__Speedometer", "BottomPanel__Map".
  static const std::vector<std::string>& pageTitles();

  // --- actions ---
  void barButtonPressed(const platform::Control& sender);
  void suspendResumeButtonAction();
  void pickerTapped(platform::TapGestureRecognizer& recognizer);
  void orientationDidChanged();

  // --- picker data source and delegate ---
  int numberOfComponents(platform::PickerView& picker) override;
  int numberOfRows(platform::PickerView& picker, int component) override;
  double rowHeight(platform::PickerView& picker, int component) override;
  std::shared_ptr<platform::View> viewForRow(platform::PickerView& picker, int row, int component,
                                             const std::shared_ptr<platform::View>&) override;
  void didSelectRow(platform::PickerView& picker, int row, int component) override;
  // --- tap recogniser delegate ---
  bool shouldRecognizeSimultaneously(platform::GestureRecognizer&,
                                     platform::GestureRecognizer&) override {
    return true;
  }

  void layoutSubviews() override;
  /// The start button's colour follows the appearance.
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;
  /// What the panel needs above the safe area: the rows shown in the current state (picker strip,
  /// start panel, tab bar) and the bottom inset under them.
  double contentHeight() const;
  /// Where the tab bar row sits in the panel's bounds (also while it is hidden).
  platform::Rect tabBarFrame() const;

 protected:
  void boundsSizeDidChange(platform::Size oldSize) override;

 private:
  void setup();
  std::shared_ptr<platform::View> loadViewFromNib();
  void setupPicker();
  void localize();
  void updateStartButton(RouteManagerState state);
  void updateLayout();
  double startPanelHeightFor(const State& state) const;
  static constexpr double kTabBarHeight = 49;    // points
  static constexpr double kSelectorHeight = 36;  // points
  void didSelectPage(int index);
  void showRouteTime();
  /// Where the turned trip time's lines must fit (none upright).
  std::optional<platform::Size> routeTimeRoom() const;
  /// The trip time styled, shrunk to fit `room` when there is one.
  static platform::AttributedString routeTimeText(const std::string& text,
                                                  std::optional<platform::Size> room);
  platform::Rect routeInfoFrame() const;
  void applyMask();
  std::shared_ptr<platform::ShapeLayer> makeMask() const;
  platform::DeviceOrientation orientation() const;

  Environment environment_;
  std::shared_ptr<platform::PickerView> picker_;
  std::shared_ptr<platform::GradientLayer> leftPickerGradient_;
  std::shared_ptr<platform::GradientLayer> rightPickerGradient_;
  std::shared_ptr<platform::ShapeLayer> roundedBottomCornersMask_;
  std::shared_ptr<platform::TapGestureRecognizer> pickerTap_;
  std::shared_ptr<platform::View> contentView_;
  platform::TimeInterval routeTime_ = 0;      // seconds
  std::string shownRouteTime_;                // the time label's text as last set, lines joined
  std::optional<platform::Size> fittedRoom_;  // the room that text was styled to fit, points
  std::weak_ptr<BottomPanelDelegate> delegate_;
  State state_ = State::activeRoute(RouteManagerState::readyToRecord);
  bool isRouteDraftAvailable_ = false;
  platform::ObserverToken orientationObserver_;
};

}  // namespace korvane
