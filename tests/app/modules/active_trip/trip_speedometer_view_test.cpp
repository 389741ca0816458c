/*
 * Exercises the tablet's trip panel: its buttons, its speedometers and odometers, and the editing
 * of the trip's name. The panel takes its state from the recorder when its update methods are
 * called and passes requests to a delegate, which here just records them. A test therefore sets
 * the recorder, updates the panel, acts on a control and compares the recorded calls. A new name
 * is handed over once, when its editing ends.
 */
#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"

#include <gtest/gtest.h>

#include "app/kit/named_colors.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/keyboard.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"
#include "tracking/formatter.hpp"

namespace korvane {
namespace {

using testing::pausedTrip;
using testing::tripOf;

/// Records what the panel asks of the trip screen.
class RecordingTripDelegate final : public TripSpeedometerViewDelegate {
 public:
  void startRoute() override { calls.push_back("start"); }
  void pauseRoute() override { calls.push_back("pause"); }
  void resumeRoute() override { calls.push_back("resume"); }
  void endRoute() override { calls.push_back("end"); }
  void showHUD() override { calls.push_back("hud"); }
  void showAppearance() override { calls.push_back("appearance"); }
  void showGPSSignal() override { calls.push_back("gps"); }
  // The name goes in brackets so that an empty one, recorded as "rename()", differs from no call
  // at all.
  void renameRoute(const std::string& name) override { calls.push_back("rename(" + name + ")"); }
  // Calls stay here in order until a test clears them; without that, earlier calls would show up
  // in the next comparison.
  std::vector<std::string> calls;
};

class TripSpeedometerViewTest : public ::testing::Test, public testing::TripPagesEnvironment {
 protected:
  // Services go in before the panel joins the window and is laid out. The fixture keeps its own
  // pointer to the delegate, so it lives through the test.
  TripSpeedometerViewTest() {
    panel->setServices(feedServices());
    window->addSubview(panel);
    panel->delegate = delegate;
    panel->layoutIfNeeded();
  }
  // Call this after recorder->hold(): it refreshes the name, the info text and the buttons from
  // the state the recorder now holds.
  void redraw() {
    panel->updateRouteName();
    panel->updateInfoText();
    panel->updateButtons();
  }
  std::string analogOdometer() const {
    return panel->analogSpeedometerView.lock()->odometerView.lock()->currentText();
  }
  std::string nameLabel() const { return panel->routeNameValueLabel.lock()->text(); }

  std::shared_ptr<TripSpeedometerView> panel =
      TripSpeedometerView::create(platform::Rect::make(0, 0, 380, 700));
  std::shared_ptr<RecordingTripDelegate> delegate = std::make_shared<RecordingTripDelegate>();
};

TEST_F(TripSpeedometerViewTest, ButtonsInfoAndNameRowFollowTheRecorderState) {
  // One row per recorder state; tapped is the request expected from the start button, which serves
  // for start, pause and resume alike.
  struct Case {
    RouteManagerState state;
    const char* title;
    const char* info;
    NamedColor top;
    bool endHidden;
    bool nameHidden;
    const char* tapped;
  };
  // Keep the suspended row last: the checks after the loop need a paused panel, with the trip's
  // name and the end button in use.
  const Case cases[] = {
      {RouteManagerState::readyToRecord, "Action__Start", "Common__StartInfo",
       NamedColor::kvGradientBlue, true, true, "start"},
      {RouteManagerState::recording, "Action__Pause", "Common__PauseInfo",
       NamedColor::kvGradientGray, true, true, "pause"},
      {RouteManagerState::suspended, "Action__Resume", "Common__EndInfo",
       NamedColor::kvGradientBlue, false, false, "resume"},
  };
  auto trip = pausedTrip(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Ready to record goes with no trip at all; the other two states hold the same one.
    recorder->hold(c.state == RouteManagerState::readyToRecord ? nullptr : trip, c.state);
    redraw();
    auto start = panel->startButton.lock();
    EXPECT_EQ(start->title(platform::ControlState::normal), platform::localizedString(c.title));
    EXPECT_EQ(start->topColor(), color(c.top).light);
    EXPECT_EQ(start->topView()->backgroundColor(), color(c.top).light);
    EXPECT_EQ(panel->infoLabel.lock()->text(), platform::localizedString(c.info));
    EXPECT_EQ(panel->endButton.lock()->isHidden(), c.endHidden);
    EXPECT_EQ(panel->routeNameView.lock()->isHidden(), c.nameHidden);
    delegate->calls.clear();
    start->sendActions(platform::ControlEvent::touchUpInside);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{c.tapped});
  }
  EXPECT_EQ(nameLabel(), trip->name()) << "the paused trip's name";
  delegate->calls.clear();
  panel->endButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  panel->hudButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  panel->appearanceButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  panel->gpsSignalLevelView.lock()->onTap();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"end", "hud", "appearance", "gps"}));
}

TEST_F(TripSpeedometerViewTest, OdometersCountTheTripOrAllTripsAndOffKeepsTheLastValue) {
  routes->add(tripOf(12300), {});
  routes->add(tripOf(4550), {});
  settings->setAnalogSpeedometerOdometerType(OdometerType::all);
  panel->configure(TripSpeedometerAppearance::fromSettings(*settings));
  recorder->hold(tripOf(1000), RouteManagerState::recording);
  panel->updateOdometers();
  EXPECT_EQ(analogOdometer(), "000178") << "12.3 + 4.55 + 1.0 km, cut to tenths";
  // No configure() follows this change, so updateOdometers() has to look up the setting itself.
  // Counting the 9 km trip would give 25.85 km, shown as 000258.
  settings->setAnalogSpeedometerOdometerType(OdometerType::off);
  recorder->hold(tripOf(9000), RouteManagerState::recording);
  panel->updateOdometers();
  EXPECT_EQ(analogOdometer(), "000178") << "off keeps what it showed";
}

TEST_F(TripSpeedometerViewTest, TheHiddenAnalogSpeedometerStillTurnsAndRolls) {
  settings->setSpeedometerType(SpeedometerType::digital);
  settings->setAnalogSpeedometerOdometerType(OdometerType::current);
  panel->configure(TripSpeedometerAppearance::fromSettings(*settings));
  auto analog = panel->analogSpeedometerView.lock();
  ASSERT_TRUE(analog->isHidden());
  EXPECT_FALSE(panel->digitalSpeedometerView.lock()->isHidden());
  recorder->hold(tripOf(2500), RouteManagerState::recording);
  // The speed goes to both speedometers although the dial is hidden: its needle turns to 90 − 108
  // = −18 degrees and the digital one keeps the raw metres per second. The 2.5 km trip rolls the
  // hidden odometer to 25 tenths.
  panel->update(100 / 3.6);
  panel->updateOdometers();
  EXPECT_NEAR(analog->scaleView.lock()->previousSpeedAngle(), 100 * 0.9 - 108, 1e-3);
  EXPECT_EQ(analogOdometer(), "000025");
  EXPECT_DOUBLE_EQ(panel->digitalSpeedometerView.lock()->lastSpeedValue, 100 / 3.6);
}

TEST_F(TripSpeedometerViewTest, ANameReachesTheTripOnlyWhenItsEditingEnds) {
  auto trip = pausedTrip(3);
  recorder->hold(trip, RouteManagerState::suspended);
  redraw();
  panel->editNameAction();
  // Starting the edit makes both the panel and its accessory field first responder, so ending it
  // has to release both.
  auto field = panel->accessoryTextField();
  ASSERT_TRUE(panel->isFirstResponder());
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->placeholder(), trellium::defaultRouteTitle(*trip));
  field->clear();
  field->insertText("Al");
  EXPECT_EQ(nameLabel(), "Al") << "every keystroke shows";
  field->insertText("ps");
  EXPECT_EQ(nameLabel(), "Alps");
  EXPECT_TRUE(delegate->calls.empty()) << "nothing is handed over while typing";

  // The keyboard's hiding and the field's own end both end the editing: one hand-over.
  screenEnvironment.center.post(platform::KeyboardNotifications::willHide);
  panel->endEditing(true);
  // The second of the two ending events must find the editing already closed, or the rename would
  // be recorded twice.
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"rename(Alps)"});
  EXPECT_FALSE(panel->isFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());

  // Clearing the name hands over the empty text and shows the default title.
  delegate->calls.clear();
  panel->editNameAction();
  field->clear();
  // Return ends the editing too, here without a call to endEditing().
  field->pressReturn();
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"rename()"});
  EXPECT_EQ(nameLabel(), trellium::defaultRouteTitle(*trip));
  EXPECT_EQ(field->text(), trellium::defaultRouteTitle(*trip));
}

TEST_F(TripSpeedometerViewTest, TheNextTripDoesNotInheritTheOldName) {
  recorder->hold(pausedTrip(3), RouteManagerState::suspended);
  redraw();
  panel->editNameAction();
  panel->accessoryTextField()->clear();
  panel->accessoryTextField()->insertText("Old trip");
  panel->endEditing(true);
  ASSERT_EQ(delegate->calls, std::vector<std::string>{"rename(Old trip)"});

  // That trip ends; a new one starts and pauses. The controls close the editing before each.
  delegate->calls.clear();
  // No editing is open from here on, so endEditing() has nothing to hand over. If it sent the
  // field's text regardless, the trip held next would be renamed "Old trip".
  recorder->hold(nullptr, RouteManagerState::readyToRecord);
  redraw();
  panel->endEditing(true);
  recorder->hold(pausedTrip(4, 800001000), RouteManagerState::recording);
  redraw();
  panel->endEditing(true);
  EXPECT_TRUE(delegate->calls.empty()) << "the field's old text is never handed over";
  EXPECT_EQ(panel->accessoryTextField()->text(), "Old trip") << "it keeps what it showed";
}

}  // namespace
}  // namespace korvane
