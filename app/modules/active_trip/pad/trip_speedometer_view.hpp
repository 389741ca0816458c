#pragma once

// TripSpeedometerView: the speedometer panel of the tablet trip screen: the analog or digital
// speedometer with its odometer, the GPS bars, the head-up display and appearance buttons, the
// trip-name row (shown while a trip is paused, renamed in place), an info text saying what the
// big button does, the start button (start, pause or resume by the recorder's state) and the
// end button. It decides nothing about the trip: its buttons call the delegate (the trip
// screen), which tells it when to redraw. Each redraw reads the recorder, the settings and the
// saved trips again.
//
// States: showing <-> editing the name (editNameAction makes the panel first responder and
// shows the accessory text field, which starts editing; endEditing() stops it).
// Invariants:
//   1. endEditing() hands the field's text to renameRoute() only when the user edited it since
//      it was last filled (TextField::takeUserEdit), and once. Otherwise the field's old name
//      (kept after a trip ends) would become the next trip's name at its first pause, and a
//      field never filled would rename the trip to its default title.
//   2. Both speedometers are always configured and fed, whichever one shows.
//   3. The accessory text field is made on first use and kept.
//   4. The accessory text field keeps the trip name's limit (TripNameLimit::allowsEdit).
//   5. The accessory text field draws its text in the colour that reads on its background in
//      each appearance (editableTextColor).

#include <memory>
#include <string>
#include <string_view>

#include "app/kit/double_outline_button.hpp"
#include "app/kit/hud_button.hpp"
#include "app/kit/xib_view.hpp"
#include "app/modules/active_trip/speedometer_feed.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/text_field.hpp"

namespace korvane {

/// What the panel's buttons ask of the trip screen.
class TripSpeedometerViewDelegate {
 public:
  virtual ~TripSpeedometerViewDelegate() = default;
  virtual void startRoute() = 0;
  virtual void pauseRoute() = 0;
  virtual void resumeRoute() = 0;
  virtual void endRoute() = 0;
  virtual void showHUD() = 0;
  virtual void showAppearance() = 0;
  virtual void showGPSSignal() = 0;
  virtual void renameRoute(const std::string& name) = 0;
};

class TripSpeedometerView : public XibView, public platform::TextFieldDelegate {
 public:
  static constexpr std::string_view kTypeName = "TripSpeedometerView";

  /// Adds the nib to the app bundle's nibs.
  static void registerNib();
  /// The panel with its nib loaded and woken.
  static std::shared_ptr<TripSpeedometerView> create(const platform::Rect& frame = {});

  using XibView::XibView;
  std::string_view typeName() const override { return kTypeName; }

  // --- outlets (weak: the content view owns them) ---
  std::weak_ptr<GPSSignalLevelView> gpsSignalLevelView;
  std::weak_ptr<AnalogSpeedometerView> analogSpeedometerView;
  std::weak_ptr<DigitalSpeedometerView> digitalSpeedometerView;
  std::weak_ptr<platform::View> routeNameView;
  std::weak_ptr<platform::Label> routeNameTitle;
  std::weak_ptr<platform::Label> routeNameValueLabel;
  std::weak_ptr<platform::Label> infoLabel;
  std::weak_ptr<platform::Button> endButton;
  std::weak_ptr<DoubleOutlineButton> startButton;
  std::weak_ptr<HUDButton> hudButton;
  std::weak_ptr<platform::Button> appearanceButton;
  std::weak_ptr<platform::Button> editNameButton;

  std::weak_ptr<TripSpeedometerViewDelegate> delegate;

  void configure(const TripSpeedometerAppearance& appearance);
  /// Every location point's speed, in metres per second.
  void update(double speed);
  void updateOdometers();
  void updateRouteName();
  void updateInfoText();
  void updateButtons();
  /// The markers of the trip under way on the analog dial.
  void updateMarkers();

  /// Closes the name editing and hands an edited name to the delegate (invariant 1); true.
  bool endEditing(bool force);
  bool isFirstResponder() const { return isFirstResponder_; }
  /// The field shown over the name row while renaming; made on first use (invariant 3).
  const std::shared_ptr<platform::TextField>& accessoryTextField();

  // --- actions ---
  void startResumePauseAction();
  void endAction();
  void hudAction();
  void speedometerAppearanceAction();
  void editNameAction();
  void textFieldDidChange();
  void keyboardWillHide();

  // --- the text field's delegate ---
  bool shouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                              const std::string& replacement) override;
  void didEndEditing(platform::TextField&) override;
  bool shouldReturn(platform::TextField& field) override;

  /// Sets what the panel and its speedometers read (before it shows any value).
  void setServices(SpeedometerFeedServices services) { services_ = std::move(services); }
  /// Ends the name editing when the keyboard posted on `center` hides.
  void followKeyboard(platform::NotificationCenter& center);

  void awakeFromNib() override;
  void layoutSubviews() override;
  /// The start button's colour follows the appearance.
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;

 private:
  SpeedometerFeed feed() const;
  void setUpControls();
  void setUpTexts();
  std::shared_ptr<TripSpeedometerViewDelegate> requireDelegate() const { return delegate.lock(); }

  std::shared_ptr<platform::TextField> accessoryTextField_;
  bool isFirstResponder_ = false;
  bool endingEditing_ = false;  // the field's own end of editing calls back while resigning
  platform::ObserverToken keyboardObserver_;
  SpeedometerFeedServices services_;
};

}  // namespace korvane
