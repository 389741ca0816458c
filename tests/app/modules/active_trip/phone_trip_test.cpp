/*
 * Drives a launched phone app through its trip tab: the starting page, the GPS popup, the head-up
 * display, recording, and the live values during a replayed drive. Each test sets `profile` or
 * `replay` first if it needs one, calls launchToTabs(), then acts through the container, the
 * coordinator or taps on the window. settle() lets an action finish before its outcome is read,
 * while env.advance(1) moves the drive on by a second. Expected values come from the recorder and
 * the location service, so the pages are checked against the data that feeds them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/modules/active_trip/phone/active_route_data_view_controller.hpp"
#include "app/modules/active_trip/phone/gps_signal_status_popup_view_controller.hpp"
#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/ui/renderer.hpp"
#include "tests/app/modules/active_trip/phone_trip_tab_fixture.hpp"
#include "tracking/units_provider.hpp"

namespace shell_test {
namespace {

using korvane::HUDViewController;
using korvane::MainTabs;
using korvane::SpeedometerViewController;

// The helpers look everything up from the container on each call and keep nothing, so they are of
// use once launchToTabs() has run.
class PhoneTripTest : public PhoneTripTabTest {
 protected:
  std::shared_ptr<SpeedometerViewController> speedometer() {
    // Page 1 of the three; the cast gives null if another kind of controller stands there, and
    // at() throws if there are too few pages.
    return std::dynamic_pointer_cast<SpeedometerViewController>(pages()->controllers().at(1));
  }
  // Found among the container's children by type. It is null as long as no display has been added,
  // so tests call hudTapped() before they use it.
  std::shared_ptr<HUDViewController> hud() {
    for (const auto& child : container()->children()) {
      if (auto found = std::dynamic_pointer_cast<HUDViewController>(child)) return found;
    }
    return nullptr;
  }
  // Counts how often the display's view stands directly under the container's root view: 0 with no
  // display, 1 when added once, 2 if reopening added it again.
  int hudViewsInRoot() {
    const auto& subviews = container()->view()->subviews();
    auto display = hud();
    return display ? static_cast<int>(std::count(subviews.begin(), subviews.end(), display->view()))
                   : 0;
  }
};

TEST_F(PhoneTripTest, TheTripTabStartsOnTheSpeedometerPage) {
  launchToTabs();
  // Asserted, not expected, because the lines below dereference pages().
  ASSERT_TRUE(pages());
  ASSERT_EQ(pages()->controllers().size(), 3u);
  EXPECT_EQ(pages()->selectedIndex(), 1);
  ASSERT_TRUE(speedometer());
  EXPECT_TRUE(speedometer()->view()->window()) << "the speedometer page is on screen";
  EXPECT_TRUE(pages()->controllers().at(0)->isViewLoaded())
      << "the data page was loaded when the pages were set";
  EXPECT_TRUE(container()->pausedRoutePulley());
  EXPECT_FALSE(services().geocoder) << "no geocoding server was named";
}

TEST_F(PhoneTripTest, TheGPSPopupIsMadeOnceAndShownEachTime) {
  launchToTabs();
  speedometer()->gpsSignalLevelView.lock()->onTap();
  settle();
  auto first = container()->presentedViewController();
  ASSERT_TRUE(first);
  container()->dismiss(false);
  settle();
  EXPECT_FALSE(container()->presentedViewController());
  speedometer()->gpsSignalLevelView.lock()->onTap();
  settle();
  // Compares pointers, not contents. `first` keeps the popup alive, so a newly made one could not
  // pass by landing at the same address.
  EXPECT_EQ(container()->presentedViewController(), first);
}

TEST_F(PhoneTripTest, AfterTheGPSPopupClosesByItsBackdropTheHUDButtonTakesTaps) {
  profile = platform::DeviceProfile::phoneClassic();
  launchToTabs();
  auto window = delegate->window();
  // Goes through the window instead of calling onTap(), so that hit testing decides who gets the
  // touch. Layout runs first because hit testing reads the views' frames, and the extra second
  // lets timed work end before the next step.
  auto tapAt = [&](platform::Point point) {
    window->layoutIfNeeded();
    window->tap(point);
    settle();
    env.advance(1);
    settle();
  };
  // Window coordinates, as window->tap() and hitTest() take them.
  auto centreOf = [&](const std::shared_ptr<platform::View>& view) {
    return view->convert(view->bounds().center(), window.get());
  };
  tapAt(centreOf(speedometer()->gpsSignalLevelView.lock()));
  auto popup = std::dynamic_pointer_cast<korvane::GPSSignalStatusPopupViewController>(
      container()->presentedViewController());
  ASSERT_TRUE(popup);
  // The backdrop shows above the panel (on this small screen the panel covers its centre).
  tapAt(platform::Point{window->bounds().midX(), 40});
  EXPECT_FALSE(container()->presentedViewController());
  auto button = speedometer()->hudButton.lock();
  // Asked before the tap so that a failure names the view in the way. A popup view left over the
  // page would be found here instead of the button; a view inside the button counts as the button.
  auto hit = window->hitTest(button->convert(button->bounds().center(), window.get()), nullptr);
  const platform::View* hitView = hit.get();
  EXPECT_TRUE(hit && (hit == button || hit->isDescendant(button.get())))
      << (hitView ? std::string(typeid(*hitView).name()) + " " + hitView->accessibilityIdentifier()
                  : "none");
  tapAt(centreOf(button));
  EXPECT_TRUE(container()->isHUDShown());
}

TEST_F(PhoneTripTest, TheHeadUpDisplayFadesInAndOutAndIsReused) {
  launchToTabs();
  speedometer()->hudTapped();
  ASSERT_TRUE(hud());
  // Read before settle() on purpose: the controller is already a child, but the fade has not run
  // yet.
  EXPECT_FALSE(container()->isHUDShown()) << "shown only once the fade ends";
  settle();
  EXPECT_TRUE(container()->isHUDShown());
  EXPECT_TRUE(container()->prefersStatusBarHidden());
  EXPECT_FALSE(container()->shouldAutorotate());
  EXPECT_DOUBLE_EQ(hud()->view()->alpha(), 1);
  // Framed through its turn: its bounds are the container's turned, centred on it.
  const platform::Rect bounds = hud()->view()->bounds();
  // Bounds are measured before the view's own turn, so the sides are swapped: a container 390 wide
  // and 844 high gives 844 by 390. The centre is not swapped and stays at half of each, (195,
  // 422).
  EXPECT_NEAR(bounds.width(), 844, 1e-6);
  EXPECT_NEAR(bounds.height(), 390, 1e-6);
  EXPECT_EQ(hud()->view()->center(), (platform::Point{195, 422}));

  // Mirrors the speed first, so that the identity check after closing has something to undo.
  hud()->invertSpeedLabel();
  hud()->closeButtonAction();
  settle();
  EXPECT_FALSE(container()->isHUDShown());
  EXPECT_DOUBLE_EQ(hud()->view()->alpha(), 0);
  EXPECT_TRUE(hud()->speedLabel.lock()->transform().isIdentity()) << "closing unmirrors";
  EXPECT_EQ(hudViewsInRoot(), 1) << "the closed display stays, transparent";

  // The transparent display takes no touches: the bottom panel's tab button still works.
  auto panel = container()->bottomPanel;
  auto settings = panel->settingsTabButton;
  delegate->window()->tap(
      settings->convert(platform::Point{settings->bounds().midX(), settings->bounds().midY()},
                        delegate->window().get()));
  settle();
  EXPECT_EQ(container()->visibleControllerType(), MainTabs::settings);

  container()->selectTab(MainTabs::trip);
  settle();
  // Taken before the second hudTapped(), to tell a reused controller from a new one.
  const auto first = hud();
  speedometer()->hudTapped();
  settle();
  EXPECT_EQ(hud(), first);
  EXPECT_EQ(hudViewsInRoot(), 1) << "reused without adding its view twice";
  EXPECT_TRUE(container()->isHUDShown());
}

TEST_F(PhoneTripTest, ExternalActionsReachTheRootContainer) {
  launchToTabs();
  coordinator()->handle(korvane::ExternalAction::startRecording);
  settle();
  EXPECT_EQ(recorder()->state(), korvane::RouteManagerState::recording);
}

TEST_F(PhoneTripTest, LivePagesShowTheReplayedDrive) {
  // Set before the launch and tied to the test's run loop, so the drive's fixes arrive as
  // env.advance() moves the time.
  replay = platform::makeReplaySourceForFile(
      std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx", env.runLoop());
  launchToTabs();
  coordinator()->handle(korvane::ExternalAction::startRecording);
  settle();
  ASSERT_EQ(recorder()->state(), korvane::RouteManagerState::recording);
  for (int second = 0; second < 90; ++second) env.advance(1);
  env.runUntilIdle();
  const auto route = recorder()->route();
  ASSERT_TRUE(route);
  // A distance well above zero keeps the odometer and distance checks below from passing on an
  // empty route.
  ASSERT_GT(route->additionalInfo().distance, 100);

  // The speedometer page: the needle at the last fix's speed, the odometer at the distance.
  auto page = speedometer();
  const auto& fix = locationService()->locationObserver()->value();
  ASSERT_TRUE(fix && fix->locationPoint());
  const double factor = unitsProvider()->factors().speed;
  auto dial = page->analogSpeedometerView.lock()->scaleView.lock();
  // The expected angle comes from the dial's own function, so this checks which speed reached the
  // needle, not the formula.
  EXPECT_FLOAT_EQ(dial->previousSpeedAngle(),
                  korvane::AnalogSpeedometerScaleView::angle(fix->locationPoint()->speed(), factor,
                                                             dial->maxScaleValue));
  auto odometer = page->analogSpeedometerView.lock()->odometerView.lock();
  // Likewise uses the odometer's own formatting: what is tested is the distance it was given.
  EXPECT_EQ(odometer->currentText(), odometer->digitsText(route->additionalInfo().distance).text);
  const auto speedometerShot = platform::Renderer::render(*delegate->window());
  EXPECT_TRUE(speedometerShot->writePNG(folder / "speedometer_after_drive.png"));

  // The data page: live values everywhere, no placeholders.
  pages()->select(0);
  settle();
  auto data =
      std::dynamic_pointer_cast<korvane::ActiveRouteDataViewController>(pages()->controllers()[0]);
  ASSERT_TRUE(data);
  for (const auto& cell :
       {data->currentSpeedCell, data->travelTimeCell, data->maxSpeedCell, data->stoppedTimeCell,
        data->avgSpeedCell, data->altitudeCell, data->distanceCell}) {
    EXPECT_NE(cell.lock()->value().string(), "-") << cell.lock()->title().value_or("");
  }
  EXPECT_EQ(data->distanceCell.lock()->value().string(),
            unitsProvider()->distanceText(route->additionalInfo().distance, 1, ""));
  EXPECT_NE(data->locationLabel.lock()->attributedText().string(), "-");
  const auto dataShot = platform::Renderer::render(*delegate->window());
  EXPECT_TRUE(dataShot->writePNG(folder / "data_after_drive.png"));
  // The rendered data page differs from the speedometer page: the selected page is drawn.
  EXPECT_NE(dataShot->encodePNG(), speedometerShot->encodePNG());
}

// While the car speeds up, every fix the data page shows comes with a Max Speed that has counted
// it: never "Speed 15.4 mph" beside "Max Speed 14.1", whether the recorder's second comes before
// or after the fix.
TEST_F(PhoneTripTest, MaxSpeedKeepsUpWithSpeedAtEveryFixShown) {
  replay = platform::makeReplaySourceForFile(
      std::string(KORVANE_SOURCE_DIR) + "/resources/samples/sample_drive.gpx", env.runLoop());
  launchToTabs();
  pages()->select(0);
  settle();
  auto data =
      std::dynamic_pointer_cast<korvane::ActiveRouteDataViewController>(pages()->controllers()[0]);
  ASSERT_TRUE(data);
  // strtod reads the leading number and stops at the unit, so "15.4 mph" gives 15.4; a placeholder
  // "-" gives 0.
  const auto number = [](const std::weak_ptr<korvane::DataViewCell>& cell) {
    return std::strtod(cell.lock()->value().string().c_str(), nullptr);
  };
  int checked = 0;
  int faster = 0;  // fixes faster than every one before: the car speeding up
  double fastest = 0;
  // Subscribed after the page, so each fix is read as the page has just shown it.
  auto reader = locationService()->locationObserver()->subscribe(
      [&](const trellium::LocationPointObservingValue& value) {
        // Fixes without a point, or from before recording began, are skipped, as the maximum
        // belongs to the recorded route.
        if (!value.locationPoint() ||
            recorder()->state() != korvane::RouteManagerState::recording) {
          return;
        }
        const double speed = number(data->currentSpeedCell);
        const double maximum = number(data->maxSpeedCell);
        EXPECT_GE(maximum, speed) << "fix " << checked << ": "
                                  << data->currentSpeedCell.lock()->value().string() << " beside "
                                  << data->maxSpeedCell.lock()->value().string();
        // Adds 1 when the fix beats all before it, so 10, 12, 11, 13 count as 3. The comparison
        // must come before `fastest` is raised, or it would never hold.
        faster += speed > fastest;
        fastest = std::max(fastest, speed);
        ++checked;
      });
  // Started after the reader is subscribed, so the first recorded fixes are checked too.
  coordinator()->handle(korvane::ExternalAction::startRecording);
  settle();
  for (int second = 0; second < 60; ++second) {
    env.advance(1);
    // Drained after each second, so that second's fix and recorder work are done before time moves
    // on.
    env.runUntilIdle();
  }
  // The checks sit in a callback, which would pass unnoticed if it never ran; 60 seconds must
  // bring more than 50 fixes.
  EXPECT_GT(checked, 50);
  EXPECT_GT(faster, 10) << "the replay speeds up";
}

}  // namespace
}  // namespace shell_test
