/*
 * Runs the control side of a trip: two overlaid speedometers, a name that can be edited while
 * paused, a hint text and the trip buttons. The recorder's state is the single source for what the
 * buttons show and do; it is read afresh on each update and tap, and no copy is kept. Taps and
 * finished name edits go out through the delegate, and the panel changes no trip itself. It does
 * not watch the recorder, so its update methods have to be called after a state change. Services
 * must be set before those calls, and the nib registered before a panel is created.
 */
#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"

#include <algorithm>
#include <optional>

#include "app/kit/editable_text.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/trip_name_limit.hpp"
#include "platform/ui/keyboard.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::ControlEvent;
using platform::EdgeInsets;
using platform::Rect;

constexpr double kPanelPadding = 12;        // points inside the plate
constexpr double kPanelBarHeight = 32;      // points: the bars and the small buttons
constexpr double kPanelHUDWidth = 64;       // points
constexpr double kPanelNameRowHeight = 56;  // points
constexpr double kPanelInfoHeight = 40;     // points
constexpr double kPanelStartHeight = 64;    // points
constexpr double kPanelEndHeight = 48;      // points
constexpr double kPanelGap = 10;            // points
constexpr double kPanelRadius = 12;         // points
const Color kPanelPlateColor = Color::rgb(0, 0, 0).withAlpha(0.35);
const Color kPanelTitleColor = Color::rgb(157, 157, 157);

// Everything that varies with the recorder's state sits in one value, so the hint under the dial
// and the buttons cannot be chosen by different rules. The top colour stays a name until it is
// used, because its actual shade depends on the current traits.
struct StartLook {
  LocalizationKey title;
  std::string_view image;
  NamedColor topColor;
  bool endHidden;
  LocalizationKey info;
};

// The End button is shown only while suspended, so a running trip has to be paused before it can
// be ended from this panel. For example, recording gives a Pause title with End hidden, and the
// following pause gives Resume with End visible.
StartLook startLook(RouteManagerState state) {
  switch (state) {
    // Ready-to-record shares the return after the switch, which also gives any unlisted value a
    // defined look. Leaving out a default label lets the compiler warn when a new state is added.
    case RouteManagerState::readyToRecord:
      break;
    case RouteManagerState::recording:
      return {LocalizationKey::actionPause, "pause_icon", NamedColor::kvGradientGray, true,
              LocalizationKey::commonPauseInfo};
    case RouteManagerState::suspended:
      return {LocalizationKey::actionResume, "start_icon", NamedColor::kvGradientBlue, false,
              LocalizationKey::commonEndInfo};
  }
  return {LocalizationKey::actionStart, "start_icon", NamedColor::kvGradientBlue, true,
          LocalizationKey::commonStartInfo};
}

// The nib: the bar row, both speedometers in one square, the name row, the info text and the
// two trip buttons, on a dark plate.
void addTripSpeedometerViewNib() {
  platform::NibRegistry::main().add(
      std::string(TripSpeedometerView::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<TripSpeedometerView>();
        auto content = platform::View::create(Rect::make(0, 0, 380, 700));
        content->setBackgroundColor(kPanelPlateColor);
        content->layer()->setCornerRadius(kPanelRadius);
        auto signal = GPSSignalLevelView::create(
            Rect::make(0, 0, GPSSignalLevelView::kMinimumWidth, kPanelBarHeight),
            {.isClickable = true});
        signal->setAccessibilityIdentifier("padTrip.gps");
        auto hud = std::make_shared<HUDButton>(Rect::make(0, 0, kPanelHUDWidth, kPanelBarHeight));
        hud->setAccessibilityIdentifier("padTrip.hud");
        // Called by hand because the button is constructed directly and not through a create
        // function.
        hud->awakeFromNib();
        auto appearance =
            std::make_shared<platform::Button>(Rect::make(0, 0, kPanelBarHeight, kPanelBarHeight));
        appearance->setImage(imageNamed("settingsIconUnselected"));
        appearance->setAccessibilityIdentifier("padTrip.appearance");
        // The tablet's panel: the tablet's speedometers.
        auto analog = AnalogSpeedometerView::create(Rect::make(0, 0, 356, 356),
                                                    platform::UserInterfaceIdiom::pad);
        auto digital = DigitalSpeedometerView::create(Rect::make(0, 0, 356, 356),
                                                      platform::UserInterfaceIdiom::pad);
        auto nameRow = platform::View::create(Rect::make(0, 0, 356, kPanelNameRowHeight));
        auto nameTitle = std::make_shared<platform::Label>();
        nameTitle->setFont(appFont("SFProDisplay-Regular", 14));
        nameTitle->setTextColor(kPanelTitleColor);
        auto nameValue = std::make_shared<platform::Label>();
        nameValue->setFont(appFont("SFProDisplay-Medium", 20));
        nameValue->setTextColor(Color::white());
        auto edit = std::make_shared<platform::Button>();
        edit->setTitle("✎");
        edit->setTitleColor(Color::white());
        edit->setAccessibilityIdentifier("padTrip.editName");
        nameRow->addSubviews({nameTitle, nameValue, edit});
        auto info = std::make_shared<platform::Label>();
        info->setNumberOfLines(2);
        info->setTextAlignment(platform::TextAlignment::center);
        info->setTextColor(Color::gray(0.6));
        info->setFont(appFont("SFProDisplay-Regular", 14));
        auto start = DoubleOutlineButton::create(Rect::make(0, 0, 356, kPanelStartHeight));
        start->setCornerRadius(10);
        start->setBackColor(Color::gray(0.3));
        start->setTitleColor(Color::white(), platform::ControlState::normal);
        start->titleLabel()->setFont(appFont("SFProDisplay-Medium", 20));
        start->setAccessibilityIdentifier("padTrip.start");
        auto end = std::make_shared<platform::Button>();
        end->setTitleColor(Color::white(), platform::ControlState::normal);
        end->titleLabel()->setFont(appFont("SFProDisplay-Medium", 18));
        end->setBackgroundColor(Color::rgb(200, 40, 40));
        end->layer()->setCornerRadius(10);
        end->setAccessibilityIdentifier("padTrip.end");
        // The signal view is missing from this wiring: it reports taps through a closure that
        // setUpControls installs later.
        start->addTarget(owner, &TripSpeedometerView::startResumePauseAction,
                         ControlEvent::touchUpInside, "startResumePauseAction:");
        end->addTarget(owner, &TripSpeedometerView::endAction, ControlEvent::touchUpInside,
                       "endAction:");
        hud->addTarget(owner, &TripSpeedometerView::hudAction, ControlEvent::touchUpInside,
                       "hudAction:");
        appearance->addTarget(owner, &TripSpeedometerView::speedometerAppearanceAction,
                              ControlEvent::touchUpInside, "speedometerAppearanceAction:");
        edit->addTarget(owner, &TripSpeedometerView::editNameAction, ControlEvent::touchUpInside,
                        "editNameAction:");
        // Both speedometers go in first, so the other controls lie above them. This call also
        // gives the views their owner: the locals vanish when the builder returns, and the panel's
        // outlets are tied to what the content view holds.
        content->addSubviews({analog, digital, signal, hud, appearance, nameRow, info, start, end});
        owner.gpsSignalLevelView = signal;
        owner.analogSpeedometerView = analog;
        owner.digitalSpeedometerView = digital;
        owner.routeNameView = nameRow;
        owner.routeNameTitle = nameTitle;
        owner.routeNameValueLabel = nameValue;
        owner.infoLabel = info;
        owner.endButton = end;
        owner.startButton = start;
        owner.hudButton = hud;
        owner.appearanceButton = appearance;
        owner.editNameButton = edit;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

void TripSpeedometerView::registerNib() {
  addTripSpeedometerViewNib();
}

std::shared_ptr<TripSpeedometerView> TripSpeedometerView::create(const platform::Rect& frame) {
  auto panel = XibView::make<TripSpeedometerView>(frame);
  panel->awakeFromNib();
  return panel;
}

// Both set-up steps reach into outlets, so they may run only once the nib builder has filled them.
void TripSpeedometerView::awakeFromNib() {
  XibView::awakeFromNib();
  setUpControls();
  setUpTexts();
}

// The notification centre may outlive the panel, so the callback holds it weakly and does nothing
// after it is gone. The returned observer is kept in a member, and a second call replaces the
// first one.
void TripSpeedometerView::followKeyboard(platform::NotificationCenter& center) {
  std::weak_ptr<platform::View> weak = weak_from_this();
  keyboardObserver_ = center.addObserver(
      platform::KeyboardNotifications::willHide, [weak](const platform::Notification&) {
        if (auto panel = std::static_pointer_cast<TripSpeedometerView>(weak.lock())) {
          panel->keyboardWillHide();
        }
      });
}

void TripSpeedometerView::setUpControls() {
  // The cast gives both list entries the same pointer type, which the braced list needs: the start
  // button is a DoubleOutlineButton, the end button a plain Button.
  for (const auto& button :
       {std::static_pointer_cast<platform::Button>(startButton.lock()), endButton.lock()}) {
    platform::requireOutlet(button, "button");
    button->setTitleEdgeInsets(EdgeInsets{0, 10, 0, 0});
    button->setImageEdgeInsets(EdgeInsets{0, 0, 0, 10});
  }
  // A strong pointer here would form a cycle: the panel owns its content, the content the signal
  // view, and the signal view this closure. The panel could then never be freed.
  std::weak_ptr<platform::View> weak = weak_from_this();
  platform::requireOutlet(gpsSignalLevelView, "gpsSignalLevelView")->onTap = [weak] {
    auto panel = std::static_pointer_cast<TripSpeedometerView>(weak.lock());
    if (!panel) return;
    if (auto target = panel->requireDelegate()) target->showGPSSignal();
  };
}

// The start title set here is only the initial one; updateButtons replaces it according to the
// recorder's state. The End title has no such later change.
void TripSpeedometerView::setUpTexts() {
  platform::requireOutlet(routeNameTitle, "routeNameTitle")
      ->setText(localized(LocalizationKey::dataCellRouteNameTitle));
  platform::requireOutlet(endButton, "endButton")->setTitle(localized(LocalizationKey::actionEnd));
  platform::requireOutlet(startButton, "startButton")
      ->setTitle(localized(LocalizationKey::actionStart));
}

// The name field is made on first use and then reused, so its text carries over between
// updateRouteName and the start of an edit. It copies the label's font, so the name looks the same
// when the field takes the label's place.
const std::shared_ptr<platform::TextField>& TripSpeedometerView::accessoryTextField() {
  if (!accessoryTextField_) {
    auto label = platform::requireOutlet(routeNameValueLabel, "routeNameValueLabel");
    accessoryTextField_ = std::make_shared<platform::TextField>(Rect::make(0, 0, 100, 44));
    accessoryTextField_->setTextAlignment(platform::TextAlignment::center);
    accessoryTextField_->setBackgroundColor(color(NamedColor::plashBgColor));
    accessoryTextField_->setTextColor(editableTextColor(color(NamedColor::plashBgColor)));
    accessoryTextField_->setFont(label->font());
    accessoryTextField_->setReturnKeyType(platform::ReturnKeyType::done);
    accessoryTextField_->setAccessibilityIdentifier("padTrip.nameField");
    // The panel has to be owned by a shared_ptr before this runs, or shared_from_this throws. The
    // cast is dynamic because it goes from the view type to the separate delegate interface.
    accessoryTextField_->setDelegate(
        std::dynamic_pointer_cast<platform::TextFieldDelegate>(shared_from_this()));
    accessoryTextField_->addTarget(*this, &TripSpeedometerView::textFieldDidChange,
                                   ControlEvent::editingChanged, "textFieldDidChange:");
  }
  return accessoryTextField_;
}

// A feed is put together for a single call and then dropped, so it works with the outlets and
// services of that moment. It is given both speedometers, which lets one call serve the analog and
// the digital one.
SpeedometerFeed TripSpeedometerView::feed() const {
  return SpeedometerFeed(*platform::requireOutlet(analogSpeedometerView, "analogSpeedometerView"),
                         *platform::requireOutlet(digitalSpeedometerView, "digitalSpeedometerView"),
                         services_);
}

void TripSpeedometerView::configure(const TripSpeedometerAppearance& appearance) {
  feed().configure(appearance);
}

void TripSpeedometerView::update(double speed) {
  feed().update(speed);
}

void TripSpeedometerView::updateOdometers() {
  feed().updateOdometers();
}

void TripSpeedometerView::updateMarkers() {
  feed().updateMarkers();
}

// The name row is visible only while the trip is suspended. The edit button is part of that row,
// so hiding it also closes the way into name editing. In other states the old label text stays in
// place, unseen, until the next pause overwrites it.
void TripSpeedometerView::updateRouteName() {
  const auto& recorder = services_.routeRecorder;
  const bool paused = recorder->state() == RouteManagerState::suspended;
  if (paused) {
    const auto& route = recorder->route();
    const std::string name = route ? route->name() : std::string();
    platform::requireOutlet(routeNameValueLabel, "routeNameValueLabel")->setText(name);
    // Filling the field here matters because editNameAction does not load any text: it shows what
    // this method left. The default title goes in as the placeholder, and endEditing falls back on
    // it when the name is left empty. Without a route, both are empty.
    auto& field = accessoryTextField();
    field->setText(name);
    field->setPlaceholder(route ? trellium::defaultRouteTitle(*route) : std::string());
  }
  platform::requireOutlet(routeNameView, "routeNameView")->setHidden(!paused);
}

void TripSpeedometerView::updateInfoText() {
  platform::requireOutlet(infoLabel, "infoLabel")
      ->setText(localized(startLook(services_.routeRecorder->state()).info));
}

void TripSpeedometerView::updateButtons() {
  const StartLook look = startLook(services_.routeRecorder->state());
  platform::requireOutlet(endButton, "endButton")->setHidden(look.endHidden);
  auto start = platform::requireOutlet(startButton, "startButton");
  // The colour is resolved against the current traits and stored as a fixed value, which is why
  // traitCollectionDidChange has to run this method again.
  const Color top = color(look.topColor, traitCollection());
  start->setTopColor(top);
  start->topView()->setBackgroundColor(top);
  start->setImage(imageNamed(look.image), platform::ControlState::normal);
  start->setTitle(localized(look.title), platform::ControlState::normal);
}

// The one exit from name editing: the return key, the field's end-of-editing callback and the
// hiding keyboard all lead here. It reads the member and not the accessor, so a call before any
// field exists creates none and merely shows the label again. The argument is ignored and the
// result is true in every case.
bool TripSpeedometerView::endEditing(bool) {
  // Giving up first responder below can trigger didEndEditing or the keyboard notification, and
  // both call this method again. The flag makes such nested calls return at once, so one edit is
  // not finished twice.
  if (endingEditing_) return true;
  endingEditing_ = true;
  const auto& field = accessoryTextField_;
  std::optional<std::string> edited;  // invariant 1
  if (field) {
    // Taken before the empty-text branch writes the placeholder into the field, so the default
    // title filled in by the panel is not what gets collected as the user's edit.
    edited = field->takeUserEdit();
    // A cleared name must not leave a blank row. If the placeholder is "Morning trip", both the
    // field and the label show that text after the edit.
    if (field->text().empty()) {
      field->setText(field->placeholder());
      platform::requireOutlet(routeNameValueLabel, "routeNameValueLabel")
          ->setText(field->placeholder());
    }
    field->resignFirstResponder();
    field->removeFromSuperview();
  }
  isFirstResponder_ = false;
  if (auto value = routeNameValueLabel.lock()) value->setHidden(false);
  // The delegate hears of the rename last, when the field is gone and the label is back, so
  // whatever it does meets a panel no longer in editing. The guard is still set, so a call back
  // into endEditing returns immediately. Without an edit, nothing is sent.
  if (edited) {
    if (auto target = requireDelegate()) target->renameRoute(*edited);
  }
  endingEditing_ = false;
  return true;
}

void TripSpeedometerView::editNameAction() {
  isFirstResponder_ = true;
  auto& field = accessoryTextField();
  // The field stands over the name where the keyboard's accessory would show it.
  auto value = platform::requireOutlet(routeNameValueLabel, "routeNameValueLabel");
  // The field joins the same parent as the label, so the label's frame can be used unchanged. It
  // is in the view tree before it asks for focus, as a field outside the tree has no window to
  // take input from.
  platform::requireOutlet(routeNameView, "routeNameView")->addSubview(field);
  field->setFrame(value->frame());
  value->setHidden(true);
  field->becomeFirstResponder();
}

// Copies each keystroke into the hidden label, so the label already holds the new name when
// endEditing reveals it. Only the empty case needs further work there.
void TripSpeedometerView::textFieldDidChange() {
  platform::requireOutlet(routeNameValueLabel, "routeNameValueLabel")
      ->setText(accessoryTextField()->text());
}

void TripSpeedometerView::keyboardWillHide() {
  endEditing(true);
}

// Asked before the change is applied, so field.text() is still the old text. The limit is judged
// from that text, the range to be replaced and the replacement together, which covers pasted text
// as well as single keys.
bool TripSpeedometerView::shouldChangeCharacters(platform::TextField& field,
                                                 platform::TextRange range,
                                                 const std::string& replacement) {
  return TripNameLimit::allowsEdit(field.text(), range, replacement);  // invariant 4
}

void TripSpeedometerView::didEndEditing(platform::TextField&) {
  endEditing(true);
}

// Returns false because endEditing has already taken the focus away, leaving the field nothing to
// do for the return key.
bool TripSpeedometerView::shouldReturn(platform::TextField&) {
  endEditing(true);
  return false;
}

// The action follows the recorder's state at the moment of the tap, not the title on the button. A
// tap on a button that has not been refreshed therefore still matches the real state. The cases
// mirror startLook, so a new state has to be handled in both.
void TripSpeedometerView::startResumePauseAction() {
  auto target = requireDelegate();
  if (!target) return;
  switch (services_.routeRecorder->state()) {
    case RouteManagerState::readyToRecord:
      target->startRoute();
      return;
    case RouteManagerState::recording:
      target->pauseRoute();
      return;
    case RouteManagerState::suspended:
      target->resumeRoute();
      return;
  }
}

void TripSpeedometerView::endAction() {
  if (auto target = requireDelegate()) target->endRoute();
}

void TripSpeedometerView::hudAction() {
  if (auto target = requireDelegate()) target->showHUD();
}

void TripSpeedometerView::speedometerAppearanceAction() {
  if (auto target = requireDelegate()) target->showAppearance();
}

void TripSpeedometerView::traitCollectionDidChange(const platform::TraitCollection& previous) {
  XibView::traitCollectionDidChange(previous);
  // Trait changes can arrive before services are set, and updateButtons dereferences the recorder,
  // so the pointer is checked first. Changes that leave colours alone are skipped.
  if (traitCollection().hasDifferentColorAppearance(previous) && services_.routeRecorder) {
    updateButtons();
  }
}

// Places everything from top to bottom with a running y. Hidden views get their frames too, so the
// name row and the End button keep their space and nothing jumps when they appear.
void TripSpeedometerView::layoutSubviews() {
  XibView::layoutSubviews();
  const Rect b = bounds();
  if (const auto& content = contentView()) content->setFrame(b);
  const double width = b.width() - 2 * kPanelPadding;
  double y = kPanelPadding;
  auto signal = gpsSignalLevelView.lock();
  signal->setFrame(Rect::make(kPanelPadding, y, signal->sizeThatFits({0, kPanelBarHeight}).width,
                              kPanelBarHeight));
  // The bar is filled from the right edge inwards. At a width of 380, right starts at 368 and the
  // display button spans 304 to 368; right then drops by 74 to 294, and the appearance button
  // spans 262 to 294.
  double right = b.width() - kPanelPadding;
  hudButton.lock()->setFrame(
      Rect::make(right - kPanelHUDWidth, y, kPanelHUDWidth, kPanelBarHeight));
  right -= kPanelHUDWidth + kPanelGap;
  appearanceButton.lock()->setFrame(
      Rect::make(right - kPanelBarHeight, y, kPanelBarHeight, kPanelBarHeight));
  y += kPanelBarHeight + kPanelGap;
  // The controls keep their heights at the bottom; the speedometer takes the square above.
  const double controls =
      kPanelNameRowHeight + kPanelInfoHeight + kPanelStartHeight + kPanelEndHeight + 4 * kPanelGap;
  // The dial is a square limited by the width or by the height left over. At 380 by 700, y is 54
  // and controls is 248, so 386 points are free and the width of 356 wins. At a height of 500 only
  // 186 remain, and the dial is centred at x = 97. Below a height of 314 the side is held at zero,
  // not negative.
  const double side = std::max(0.0, std::min(width, b.height() - y - controls - kPanelPadding));
  const Rect dial = Rect::make(kPanelPadding + (width - side) / 2, y, side, side);
  analogSpeedometerView.lock()->setFrame(dial);
  digitalSpeedometerView.lock()->setFrame(dial);
  // The rows below follow the dial's real size. When the width is the limit, the spare height ends
  // up under the End button: at 380 by 700 that button stops at 658, 42 points above the edge.
  y += side + kPanelGap;
  auto nameRow = routeNameView.lock();
  nameRow->setFrame(Rect::make(kPanelPadding, y, width, kPanelNameRowHeight));
  // These frames are relative to the name row. With a width of 356 the edit button starts at 312
  // and the name ends at 304, which leaves 8 points between them.
  routeNameTitle.lock()->setFrame(Rect::make(0, 0, width - 44, 20));
  routeNameValueLabel.lock()->setFrame(Rect::make(0, 22, width - 52, 32));
  editNameButton.lock()->setFrame(Rect::make(width - 44, 18, 44, 36));
  // During an edit the field has to follow the label, whose frame was just recalculated, for
  // instance after a rotation. A field that is not on screen gets its frame when the next edit
  // starts.
  if (accessoryTextField_ && accessoryTextField_->superview()) {
    accessoryTextField_->setFrame(routeNameValueLabel.lock()->frame());
  }
  y += kPanelNameRowHeight + kPanelGap;
  infoLabel.lock()->setFrame(Rect::make(kPanelPadding, y, width, kPanelInfoHeight));
  y += kPanelInfoHeight + kPanelGap;
  startButton.lock()->setFrame(Rect::make(kPanelPadding, y, width, kPanelStartHeight));
  y += kPanelStartHeight + kPanelGap;
  endButton.lock()->setFrame(Rect::make(kPanelPadding, y, width, kPanelEndHeight));
}

}  // namespace korvane
