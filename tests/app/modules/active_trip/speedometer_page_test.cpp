/*
 * Drives the phone's speedometer page with fixes, recorder announcements and setting changes, then
 * reads back the needle angle, markers, odometers and digital text. Settings chosen before show()
 * shape the first display; later ones are followed by a fix or an appearance notification before
 * the result is checked. Expected angles are km/h × 0.9 − 108 degrees, so 0 km/h points to −108
 * and 120 km/h to 0, while fixes and trips carry metres per second.
 */
#include <gtest/gtest.h>

#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"

namespace korvane {
namespace {

using testing::degreesOf;
using testing::tripOf;

class SpeedometerPageTest : public ::testing::Test, public testing::TripPagesEnvironment {
 protected:
  // Builds the page over the environment's services and puts it in the key window, with layout
  // forced so that the buttons have frames to tap. The hooks capture the fixture and count into
  // its members.
  void show() {
    page = SpeedometerViewController::make(
        {feedServices(), location, screenEnvironment.value()}, updates,
        [this] { ++appearanceOpened; }, [this] { ++hudOpened; }, [this] { ++gpsOpened; });
    window->setRootViewController(page);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  // Goes through two weak pointers without a null check, so call it only after show() and while
  // the page is alive.
  std::shared_ptr<AnalogSpeedometerScaleView> dial() const {
    return page->analogSpeedometerView.lock()->scaleView.lock();
  }
  std::string analogOdometer() const {
    return page->analogSpeedometerView.lock()->odometerView.lock()->currentText();
  }
  std::string digitalOdometer() const {
    return page->digitalSpeedometerView.lock()->odometerView.lock()->currentText();
  }
  std::string digitalText() const {
    return page->digitalSpeedometerView.lock()->speedValueLabel.lock()->attributedText().string();
  }

  std::shared_ptr<SignalObservable> updates = SignalObservable::create();
  std::shared_ptr<SpeedometerViewController> page;
  int appearanceOpened = 0;
  int hudOpened = 0;
  int gpsOpened = 0;
};

TEST_F(SpeedometerPageTest, BeforeAnyTripTheMarkersHideAndTheOdometersCountSavedTrips) {
  routes->add(tripOf(12300), {});
  routes->add(tripOf(4550), {});
  settings->setAnalogSpeedometerOdometerType(OdometerType::current);
  settings->setDigitalSpeedometerOdometerType(OdometerType::all);
  show();
  EXPECT_TRUE(dial()->maxSpeedView.lock()->isHidden());
  EXPECT_TRUE(dial()->averageSpeedView.lock()->isHidden());
  EXPECT_EQ(analogOdometer(), "000000");
  // 16.85 km is 168.5 tenths; the half is dropped, not rounded up to 169.
  EXPECT_EQ(digitalOdometer(), "000168") << "12.3 + 4.55 km, cut to tenths";
  EXPECT_FALSE(page->analogSpeedometerView.lock()->isHidden());
  EXPECT_TRUE(page->digitalSpeedometerView.lock()->isHidden());
}

TEST_F(SpeedometerPageTest, AFixTurnsTheNeedleAndFeedsBothSpeedometers) {
  settings->setShowSpeedometerDigitalSpeed(true);
  show();
  publishFix(100 / 3.6);
  // The needle stands at 90 − 108 = −18 degrees for 100 km/h.
  EXPECT_NEAR(dial()->previousSpeedAngle(), 100 * 0.9 - 108, 1e-3);
  EXPECT_EQ(page->analogSpeedometerView.lock()->speedLabel.lock()->text(), "100.0");
  EXPECT_EQ(digitalText(), "100");
  // The digital view keeps the raw metres per second, not the formatted number.
  EXPECT_DOUBLE_EQ(page->digitalSpeedometerView.lock()->lastSpeedValue, 100 / 3.6);
  // The end of location updates leaves everything as it was.
  location->locationObserver()->notify(
      trellium::LocationPointObservingValue::disabledLocationUpdates());
  EXPECT_EQ(digitalText(), "100");
}

TEST_F(SpeedometerPageTest, MarkersFollowTheTripAndWaitForTheNextFixAfterItEnds) {
  settings->setMaxSpeedIndicatorIsOn(true);
  settings->setAvgSpeedIndicatorIsOn(true);
  settings->setAverageSpeedType(SettingsAverageSpeedType::overall);
  settings->setAnalogSpeedometerOdometerType(OdometerType::current);
  show();
  // With an all time of 0 the overall average would divide by zero unless guarded. The fastest 30
  // m/s is 108 km/h, so its marker belongs at 97.2 − 108 = −10.8 degrees.
  recorder->announce(tripOf(5000, 0, 30, 12), RouteManagerState::recording);
  EXPECT_EQ(analogOdometer(), "000050") << "a state change recomputes the odometers";
  publishFix(10);
  EXPECT_FALSE(dial()->maxSpeedView.lock()->isHidden());
  EXPECT_FALSE(dial()->averageSpeedView.lock()->isHidden());
  EXPECT_NEAR(degreesOf(dial()->maxSpeedView.lock()->transform()), 30 * 3.6 * 0.9 - 108, 1e-3);
  EXPECT_NEAR(degreesOf(dial()->averageSpeedView.lock()->transform()), -108, 1e-3)
      << "overall average over an all time of 0 is 0";

  settings->setAverageSpeedType(SettingsAverageSpeedType::moving);
  publishFix(10);
  // 12 m/s is 43.2 km/h, so the marker moves to 38.88 − 108 = −69.12 degrees.
  EXPECT_NEAR(degreesOf(dial()->averageSpeedView.lock()->transform()), 12 * 3.6 * 0.9 - 108, 1e-3);

  recorder->announce(tripOf(5000, 0, 30, 12), RouteManagerState::suspended);
  EXPECT_FALSE(dial()->maxSpeedView.lock()->isHidden()) << "paused: the markers stay";

  // The ended trip is already among the saved ones when the recorder announces the end, yet this
  // odometer counts the current trip alone, so it falls to zero instead of staying at 50 tenths.
  routes->add(tripOf(5000), {});
  recorder->announce(nullptr, RouteManagerState::readyToRecord);
  EXPECT_EQ(analogOdometer(), "000000") << "the trip's end recomputes the odometers at once";
  EXPECT_FALSE(dial()->maxSpeedView.lock()->isHidden()) << "the markers wait for the next fix";
  publishFix(0);
  EXPECT_TRUE(dial()->maxSpeedView.lock()->isHidden());
  EXPECT_TRUE(dial()->averageSpeedView.lock()->isHidden());
}

TEST_F(SpeedometerPageTest, TheAppearanceStreamSwitchesToTheDigitalReadoutWithTheLastSpeed) {
  settings->setDigitalSpeedometerOdometerType(OdometerType::off);
  show();
  publishFix(54.321 / 3.6);
  // The notification below comes after all three changes. No new fix arrives, so the digital text
  // has to be made from the remembered 54.321 km/h.
  settings->setSpeedometerType(SpeedometerType::digital);
  settings->setShowSpeedDecimalPointIsOn(true);
  settings->setSpeedometerScale(SpeedometerScaleEnum::walking);
  updates->notify(std::monostate{});
  EXPECT_TRUE(page->analogSpeedometerView.lock()->isHidden());
  EXPECT_FALSE(page->digitalSpeedometerView.lock()->isHidden());
  EXPECT_EQ(digitalText(), "54.3");
  EXPECT_TRUE(page->digitalSpeedometerView.lock()->odometerView.lock()->isHidden());
  EXPECT_EQ(digitalOdometer(), "000000") << "an odometer that is off is never updated";
  EXPECT_EQ(dial()->maxScaleValue, 24) << "the hidden dial is configured too";
}

TEST_F(SpeedometerPageTest, OffScreenNothingIsDrawnAndTheReturnShowsTheLatestValues) {
  settings->setMaxSpeedIndicatorIsOn(true);
  settings->setAnalogSpeedometerOdometerType(OdometerType::current);
  settings->setShowSpeedometerDigitalSpeed(true);
  show();
  recorder->announce(tripOf(5000, 0, 30, 12), RouteManagerState::recording);
  publishFix(50 / 3.6);
  const auto shownAngle = dial()->previousSpeedAngle();

  // Leaving the window is what puts the page off screen; the fixture's own pointer keeps it alive,
  // so its views can still be read.
  window->setRootViewController(nullptr);  // another page or tab picked
  recorder->announce(tripOf(7000, 0, 40, 12), RouteManagerState::recording);
  publishFix(100 / 3.6);
  settings->setSpeedometerType(SpeedometerType::digital);
  updates->notify(std::monostate{});
  EXPECT_EQ(digitalText(), "50") << "off screen nothing is formatted";
  EXPECT_EQ(analogOdometer(), "000050");
  EXPECT_FLOAT_EQ(dial()->previousSpeedAngle(), shownAngle);
  EXPECT_TRUE(page->digitalSpeedometerView.lock()->isHidden()) << "nor configured";

  // Coming back catches up on what was missed without a new fix or notification: the digital type,
  // the 100 km/h fix and the 7 km trip, whose 40 m/s maximum puts the marker at 129.6 − 108 = 21.6
  // degrees.
  window->setRootViewController(page);
  EXPECT_EQ(digitalText(), "100");
  EXPECT_FALSE(page->digitalSpeedometerView.lock()->isHidden());
  EXPECT_EQ(page->analogSpeedometerView.lock()->speedLabel.lock()->text(), "100.0");
  EXPECT_NEAR(dial()->previousSpeedAngle(), 100 * 0.9 - 108, 1e-3);
  EXPECT_EQ(analogOdometer(), "000070");
  EXPECT_NEAR(degreesOf(dial()->maxSpeedView.lock()->transform()), 40 * 3.6 * 0.9 - 108, 1e-3);
}

TEST_F(SpeedometerPageTest, TheButtonsAndTheSignalBarsCallTheirHooks) {
  show();
  window->tap(platform::Point{page->hudButton.lock()->frame().midX(),
                              page->hudButton.lock()->frame().midY()});
  window->tap(platform::Point{page->appearanceButton.lock()->frame().midX(),
                              page->appearanceButton.lock()->frame().midY()});
  // The bars' tap handler is called directly, while the two buttons are hit through a point in the
  // window.
  page->gpsSignalLevelView.lock()->onTap();
  EXPECT_EQ(hudOpened, 1);
  EXPECT_EQ(appearanceOpened, 1);
  EXPECT_EQ(gpsOpened, 1);
  EXPECT_EQ(recorder->observers.size(), 1u);
  // The fixture and the window both hold the page, so both must let go before it is destroyed and
  // its observer disappears.
  page.reset();
  window->setRootViewController(nullptr);
  EXPECT_EQ(recorder->observers.size(), 0u) << "the page leaves the recorder when it goes";
}

}  // namespace
}  // namespace korvane
