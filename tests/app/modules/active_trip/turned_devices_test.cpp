// The running app turned on every device while a trip is paused: whatever the lock and however
// the device was turned (back upright, upside down, laid flat), every screen lays out for the
// orientation its window stands in, and the phone's paused sheet and side panel read upright in
// it. The head-up display's controls lie within the window on every device and side.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/kit/constraint_sets.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "tests/app/modules/active_trip/phone_trip_tab_fixture.hpp"

namespace shell_test {
namespace {

using korvane::OrientationLockType;
using platform::DeviceOrientation;
using platform::Point;
using platform::Rect;

constexpr double kTolerance = 0.5;  // points of rounding

// The profile is kept as a function pointer, not a value, so launchOn builds a fresh one for the
// test that is about to run.
struct Device {
  const char* name;
  platform::DeviceProfile (*profile)();
};

const Device kDevices[] = {{"phone", &platform::DeviceProfile::phone},
                           {"smallPhone", &platform::DeviceProfile::phoneClassic},
                           {"tablet", &platform::DeviceProfile::tablet}};

struct Lock {
  const char* name;
  OrientationLockType type;
};

const Lock kLocks[] = {{"noLock", OrientationLockType::auto_},
                       {"alwaysPortrait", OrientationLockType::vertical},
                       {"alwaysLandscape", OrientationLockType::horizontal}};

// The turns are applied in order, one settled before the next, so the last entry is the position
// in which the screens are judged.
struct Turns {
  const char* name;
  std::vector<DeviceOrientation> sequence;
};

// Each sequence passes through landscape first, so the screens have to come back from a sideways
// layout instead of never leaving the upright one. Face up and face down name no upper edge, so no
// fixed answer is listed here; the test compares with the window as it really stands.
const Turns kTurns[] = {
    {"rightThenUpright", {DeviceOrientation::landscapeRight, DeviceOrientation::portrait}},
    {"leftThenUpright", {DeviceOrientation::landscapeLeft, DeviceOrientation::portrait}},
    {"rightThenUpsideDown",
     {DeviceOrientation::landscapeRight, DeviceOrientation::portraitUpsideDown}},
    {"leftThenUpsideDown",
     {DeviceOrientation::landscapeLeft, DeviceOrientation::portraitUpsideDown}},
    {"rightThenFaceUp", {DeviceOrientation::landscapeRight, DeviceOrientation::faceUp}},
    {"leftThenFaceDown", {DeviceOrientation::landscapeLeft, DeviceOrientation::faceDown}},
};

class TurnedDevicesTest : public PhoneTripTabTest {
 protected:
  // The profile and the stored lock have to be in place before launchToTabs, so that the app
  // starts with them. On a tablet the trip tab is then selected by hand, since padTrip's screen is
  // the one under test there.
  void launchOn(const Device& device, OrientationLockType lock) {
    profile = device.profile();
    korvane::DefaultsStorage(standardDefaults()).setOrientationLockType(lock);
    launchToTabs();
    if (profile.model.isPad()) {
      tabs()->setSelectedIndex(static_cast<std::size_t>(korvane::MainTabs::trip));
      settle();
    }
  }
  // Setting the device's orientation comes first, because the rotation attempt that follows works
  // from it. Settling at the end lets layout finish, so callers can measure frames straight away.
  void turn(DeviceOrientation orientation) {
    app->device().setOrientation(orientation);
    app->attemptRotationToDeviceOrientation();
    settle();
  }
  std::shared_ptr<platform::TabBarController> tabs() {
    return std::dynamic_pointer_cast<platform::TabBarController>(
        delegate->window()->rootViewController());
  }
  // Finds the trip screen by type instead of by tab index, and gives null when no tab holds one;
  // the paused-trip test asserts on that.
  std::shared_ptr<korvane::TripViewController> padTrip() {
    for (const auto& tab : tabs()->viewControllers()) {
      if (auto found = std::dynamic_pointer_cast<korvane::TripViewController>(tab)) return found;
    }
    return nullptr;
  }
  std::shared_ptr<korvane::PausedTripPulleyViewController> pausedSheet() {
    return std::dynamic_pointer_cast<korvane::PausedTripPulleyViewController>(
        container()->pausedRoutePulley());
  }
  // The comparison is strict, so a square window would count as portrait.
  bool windowIsLandscape() {
    const Rect window = delegate->window()->bounds();
    return window.width() > window.height();
  }
  /// Where the view's own x axis points in the window: (1, 0) when it reads upright there.
  Point axisInWindow(const platform::View& view) {
    // Converting two points and subtracting cancels the view's position, leaving only its
    // direction. An upright view gives (1, 0), one turned upside down (-1, 0), and a quarter turn
    // (0, 1) or (0, -1). Rounding removes the small errors of a rotation transform, so the tests
    // can compare exactly.
    const Point origin = view.convert(Point{0, 0}, delegate->window().get());
    const Point unit = view.convert(Point{1, 0}, delegate->window().get());
    return {std::round(unit.x - origin.x), std::round(unit.y - origin.y)};
  }
  Rect inWindow(const platform::View& view) {
    return view.convert(view.bounds(), delegate->window().get());
  }
  bool insideWindow(const platform::View& view) {
    // The negative inset grows the window by the tolerance on every side: a control whose left
    // edge is at -0.4 still passes, one at -0.6 fails. The whole box has to fit, not just its
    // centre.
    return delegate->window()->bounds().insetBy(-kTolerance, -kTolerance).contains(inWindow(view));
  }
};

// --- every screen lays out for the window's orientation

struct TurnCase {
  Device device;
  Lock lock;
  Turns turns;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TurnCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const TurnCase& c, std::ostream* out) {
  *out << c.device.name << "_" << c.lock.name << "_" << c.turns.name;
}

// The full product: 3 devices, 3 locks and 6 turn sequences give 54 cases. A new entry in one of
// the tables is picked up here without further changes.
std::vector<TurnCase> turnCases() {
  std::vector<TurnCase> cases;
  for (const Device& device : kDevices) {
    for (const Lock& lock : kLocks) {
      for (const Turns& turns : kTurns) cases.push_back({device, lock, turns});
    }
  }
  return cases;
}

// The fixture already descends from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TurnedPausedTripTest : public TurnedDevicesTest,
                             public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnedPausedTripTest, EveryScreenLaysOutForTheWindowsOrientation) {
  const TurnCase& c = GetParam();
  launchOn(c.device, c.lock.type);
  coordinator()->handle(korvane::ExternalAction::startRecording);
  settle();
  // Lets the recording run for a while before the pause, so that a trip is under way when it is
  // suspended.
  env.advance(30);
  settle();
  coordinator()->handle(korvane::ExternalAction::pauseRecording);
  settle();
  // Everything below reads the paused screens, so the test stops here if the pause did not take
  // effect.
  ASSERT_EQ(recorder()->state(), korvane::RouteManagerState::suspended);
  // The turns come after the pause: the paused screens already exist and must rearrange
  // themselves, not merely be built correctly.
  for (const DeviceOrientation orientation : c.turns.sequence) turn(orientation);

  // The window is the reference for all the checks below. What it does after a turn depends on the
  // lock and the device, so comparing with it works for every combination without a table of
  // expected orientations.
  const bool landscape = windowIsLandscape();
  const korvane::ScreenEnvironment shown = environment();
  EXPECT_EQ(delegate->isLandscape(), landscape) << "the screens are told another orientation";
  // The tablet shows one trip screen, whose landscape constraint set must be on exactly when the
  // window is landscape. The checks after this branch concern the phone's container and sheet,
  // hence the early return.
  if (profile.model.isPad()) {
    auto screen = padTrip();
    ASSERT_TRUE(screen);
    EXPECT_EQ(korvane::isOn(screen->landscapeConstraints, korvane::TripViewController::kOnPriority),
              landscape)
        << "the trip screen's arrangement is not the window's";
    return;
  }
  // The phone's live screens: the very side the window stands on, not just its shape.
  EXPECT_EQ(platform::interfaceOrientation(shown.effectiveOrientation()),
            app->statusBarOrientation());
  auto sheet = pausedSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(axisInWindow(*sheet->contentView.lock()), (Point{1, 0}))
      << "the paused sheet is drawn turned in its window";
  // Comparing two booleans checks both directions: the stack must be horizontal in a landscape
  // window and must not be in a portrait one.
  EXPECT_EQ(sheet->rotationStackView.lock()->axis() == platform::LayoutAxis::horizontal, landscape)
      << "the paused sheet's arrangement is not the window's";
  EXPECT_EQ(axisInWindow(*container()->bottomPanel->routeInfo.lock()), (Point{1, 0}))
      << "the panel's trip time is drawn turned in its window";
}

INSTANTIATE_TEST_SUITE_P(DevicesLocksAndTurns, TurnedPausedTripTest,
                         ::testing::ValuesIn(turnCases()), [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and requires them to be unique, so the table names must keep to
                           // that. One result is phone_noLock_rightThenUpright.
                           const TurnCase& c = info.param;
                           return std::string(c.device.name) + "_" + c.lock.name + "_" +
                                  c.turns.name;
                         });

// --- the head-up display's controls on every device and side

struct HUDCase {
  Device device;
  DeviceOrientation side;
};

void PrintTo(const HUDCase& c, std::ostream* out) {
  *out << c.device.name << "_" << platform::toString(c.side);
}

// Three devices by three sides give 9 cases.
std::vector<HUDCase> hudCases() {
  std::vector<HUDCase> cases;
  for (const Device& device : kDevices) {
    for (const DeviceOrientation side :
         {DeviceOrientation::portrait, DeviceOrientation::landscapeLeft,
          DeviceOrientation::landscapeRight}) {
      cases.push_back({device, side});
    }
  }
  return cases;
}

class TurnedHUDTest : public TurnedDevicesTest, public ::testing::WithParamInterface<HUDCase> {
 protected:
  /// Opens the display as the device's trip screen does: the phone's speedometer page, the
  /// tablet's trip screen.
  std::shared_ptr<korvane::HUDViewController> openHUD() {
    // The two devices show the display differently: the tablet presents it over the trip screen,
    // while the phone adds it as a child of the container, so it has to be looked for in different
    // places. Null means it did not open, which the test asserts on.
    if (profile.model.isPad()) {
      padTrip()->showHUD();
      settle();
      return std::dynamic_pointer_cast<korvane::HUDViewController>(
          padTrip()->presentedViewController());
    }
    // The speedometer is expected at index 1 of the phone's pages; at() throws if there are fewer
    // pages, so a reordering has to be followed here.
    std::dynamic_pointer_cast<korvane::SpeedometerViewController>(pages()->controllers().at(1))
        ->hudTapped();
    settle();
    for (const auto& child : container()->children()) {
      if (auto found = std::dynamic_pointer_cast<korvane::HUDViewController>(child)) return found;
    }
    return nullptr;
  }
};

TEST_P(TurnedHUDTest, TheCloseFlipAndSignalControlsLieWithinTheWindow) {
  const HUDCase& c = GetParam();
  launchOn(c.device, OrientationLockType::auto_);
  // The device is turned before the display opens, so this covers its first layout on that side,
  // not a rotation while it is showing. The automatic lock above leaves the window free to follow.
  turn(c.side);
  const auto hud = openHUD();
  ASSERT_TRUE(hud);
  const struct {
    const char* name;
    std::shared_ptr<platform::View> view;
  } controls[] = {{"close", hud->closeButton.lock()},
                  {"flip", hud->invertButton.lock()},
                  {"signal", hud->gpsSignalLevelView.lock()}};
  for (const auto& control : controls) {
    // The box serves only the failure message; insideWindow converts the view again and decides.
    const Rect box = inWindow(*control.view);
    EXPECT_TRUE(insideWindow(*control.view)) << control.name << " at " << box.x() << "," << box.y()
                                             << " " << box.width() << "x" << box.height();
  }
}

INSTANTIATE_TEST_SUITE_P(DevicesAndSides, TurnedHUDTest, ::testing::ValuesIn(hudCases()),
                         [](const auto& info) {
                           return std::string(info.param.device.name) + "_" +
                                  std::string(platform::toString(info.param.side));
                         });

}  // namespace
}  // namespace shell_test
