#pragma once

// GPSSignalStatusViewController: the sheet that tells the user how good the satellite fix is:
// a status word, an explanation (with a tappable link to the app's settings page when location
// services are off) and the horizontal accuracy, vertical accuracy and age of the last fix.
//
// States: created (from the "Controls" storyboard) -> loaded (texts, link and subscriptions set
// up) -> visible (a one-second timer refreshes the age of the last fix) <-> hidden (timer
// stopped) -> gone (subscription and notification registration dropped with the screen).
// Invariants:
//   1. locationUpdateDate is the timestamp of the newest fix seen since the screen loaded.
//   2. The age row shows the dash without services or a fix, "Now" up to one second, and the
//      compact minutes and seconds beyond; from 99:59:59 on it keeps its last text.
//   3. The link pattern is the localised link text, escaped, between "\s" and "\b": any
//      translation keeps its link.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/kit/action_view_controller.hpp"
#include "app/kit/active_label.hpp"
#include "app/kit/data_view_cell.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/services/location_service.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/foundation/timer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// What the signal screen reads: the fixes and signal, the units of its accuracies, and the
/// environment it hears the app's return on and opens the settings page through.
struct GPSSignalStatusServices {
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  ScreenEnvironment environment;
};

class GPSSignalStatusViewController : public ActionViewController {
 public:
  static constexpr std::string_view typeName = "GPSSignalStatusViewController";
  /// Adds the scene to the app bundle's storyboards (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerScene();
  static constexpr double kSheetCornerRadius = 10;     // points, top corners only
  static constexpr double kExplanationFontSize = 15;   // points
  static constexpr double kPlainValueFontSize = 28;    // points
  static constexpr double kPlainValueLineHeight = 30;  // points
  static constexpr double kValueDigitSize = 38;        // points
  static constexpr double kValueUnitSize = 18;         // points
  /// Ages from here on leave the row as it is (99 h 59 min 59 s).
  static constexpr double kLongestShownAge = 359999;  // seconds
  static constexpr const char* kDash = "-";

  /// The screen from the "Controls" storyboard, with its close closure.
  static std::shared_ptr<GPSSignalStatusViewController> create(GPSSignalStatusServices services,
                                                               std::function<void()> onClose);
  ~GPSSignalStatusViewController() override;

  const ScreenEnvironment& environment() const override { return services_.environment; }

  /// The pattern of the settings link for a localised link text (invariant 3).
  static std::string linkPattern(std::string_view linkText);
  /// A status word or a row's plain value: bold 28-point text with a 30-point line height.
  static platform::AttributedString plainValueText(std::string_view text,
                                                   platform::TextAlignment alignment);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void layoutSheet() override;

  /// The close button's action.
  void closeAction();
  void updateWithCurrentGPSSignalStatus();
  void handle(const trellium::LocationPoint& point);
  void showSignal(trellium::GPSLocationAccuracyLevel level);
  void showSignalOff();
  void showAccuracies(const trellium::LocationPoint& point);
  void updateLastPosition();

  const std::optional<platform::Date>& locationUpdateDate() const { return locationUpdateDate_; }
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
  /// The custom type of the settings link (set once the view has loaded).
  const std::optional<ActiveType>& linkType() const { return linkType_; }

  // Outlets.
  std::weak_ptr<platform::View> contentView;
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::Label> signalStatusValueLabel;
  std::weak_ptr<ActiveLabel> descriptionLabel;
  std::weak_ptr<DataViewCell> locationAccuracyCell;
  std::weak_ptr<DataViewCell> altitudeAccuracyCell;
  std::weak_ptr<DataViewCell> lastPositionCell;
  std::weak_ptr<platform::Button> closeButton;

  std::function<void()> onClose;

 private:
  void showDashes();
  void setDescription(const std::string& text);
  platform::AttributedString measuredValueText(const std::string& text) const;

  GPSSignalStatusServices services_;
  std::optional<platform::Date> locationUpdateDate_;
  std::shared_ptr<platform::Timer> timer_;
  platform::ObserverToken activeObserver_;
  std::optional<ActiveType> linkType_;
  platform::Subscription locationSubscription_;
};

}  // namespace korvane
