#include "app/kit/orientation_control.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/testing/task_environment.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::InterfaceOrientation;
using platform::InterfaceOrientationMask;

/// A device whose orientation the test sets and whose forced turns it records.
struct FakeDevice {
  DeviceOrientation orientation = DeviceOrientation::portrait;
  InterfaceOrientation statusBar = InterfaceOrientation::portrait;
  std::vector<DeviceOrientation> forced;
  InterfaceOrientationControl::DeviceAccess access() {
    return {[this] { return orientation; }, [this] { return orientation; },
            [this](DeviceOrientation o) {
              forced.push_back(o);
              orientation = o;
            },
            [this] { return statusBar; }};
  }
};

// The control asserts the main thread, so each test owns one.
class OrientationControlTest : public ::testing::Test {
 protected:
  platform::testing::TaskEnvironment env;
};

TEST_F(OrientationControlTest, TheMaskReducesTheDeviceOrientation) {
  using D = DeviceOrientation;
  using I = InterfaceOrientation;
  using M = InterfaceOrientationMask;
  struct Case {
    M mask;
    D device;
    I window;  // where the interface stands now
    D expected;
  };
  const M portraitBoth = M::portrait() | M::portraitUpsideDown();
  const Case cases[] = {
      {portraitBoth, D::portraitUpsideDown, I::portrait, D::portraitUpsideDown},  // passes
      {portraitBoth, D::landscapeLeft, I::landscapeRight, D::portrait},           // else: portrait
      {M::landscape(), D::landscapeRight, I::landscapeRight, D::landscapeRight},  // passes
      {M::landscape(), D::portrait, I::portrait, D::landscapeLeft},  // upright window: left
      // A window standing sideways keeps its side, whichever it is.
      {M::landscape(), D::portrait, I::landscapeLeft, D::landscapeRight},
      {M::landscape(), D::portrait, I::landscapeRight, D::landscapeLeft},
      {M::landscape(), D::faceUp, I::landscapeLeft, D::landscapeRight},
      {M::allButUpsideDown(), D::landscapeLeft, I::portrait, D::landscapeLeft},  // passes
      {M::allButUpsideDown(), D::portraitUpsideDown, I::portrait, D::unknown},   // else: unknown
      {M::allButUpsideDown(), D::faceUp, I::portrait, D::unknown},
      {M::all(), D::faceDown, I::portrait, D::faceDown},                  // everything passes
      {M::portrait(), D::landscapeRight, I::landscapeLeft, D::portrait},  // always portrait
      {M::landscapeLeft(), D::landscapeLeft, I::portrait, D::unknown},    // any other mask
  };
  for (const Case& c : cases) {
    EXPECT_EQ(effectiveOrientation(c.device, c.mask, c.window), c.expected)
        << "mask " << c.mask.rawValue << " device " << platform::toString(c.device) << " window "
        << static_cast<int>(c.window);
  }
}

// Turned to one side under the landscape lock and then held upright, the window stays on that
// side: applying the mask again keeps it there instead of turning it over to the other side.
TEST_F(OrientationControlTest, ApplyKeepsTheSideASidewaysWindowStandsIn) {
  FakeDevice device;
  device.orientation = DeviceOrientation::portrait;
  device.statusBar = InterfaceOrientation::landscapeLeft;  // the device was turned right
  InterfaceOrientationControl control(device.access());
  control.applyOrientationMask(InterfaceOrientationMask::landscape());
  EXPECT_EQ(device.forced, std::vector<DeviceOrientation>{DeviceOrientation::landscapeRight});
}

TEST_F(OrientationControlTest, ApplyTurnsTheDeviceOnlyWhenNeeded) {
  FakeDevice device;
  InterfaceOrientationControl control(device.access());
  EXPECT_EQ(control.orientationMask(), InterfaceOrientationMask::all());
  control.applyOrientationMask(InterfaceOrientationMask::portrait());  // already portrait
  EXPECT_TRUE(device.forced.empty());
  control.applyOrientationMask(InterfaceOrientationMask::landscape());  // held in portrait
  EXPECT_EQ(device.forced, std::vector<DeviceOrientation>{DeviceOrientation::landscapeLeft});
  EXPECT_EQ(control.orientationMask().rawValue, 24u);
}

// Turned sideways under the landscape lock and then held upright, the phone already stands as
// the portrait mask wants while the interface still stands sideways: applying the mask turns the
// interface back (the device is told its orientation again) instead of leaving it sideways. An
// interface the mask allows is left alone.
TEST_F(OrientationControlTest, ApplyTurnsBackAnInterfaceTheMaskLeavesOut) {
  using D = DeviceOrientation;
  using I = InterfaceOrientation;
  using M = InterfaceOrientationMask;
  struct Case {
    const char* what;
    D device;
    I shown;
    M mask;
    std::vector<D> forced;
  };
  const Case cases[] = {
      {"upright again after a left turn",
       D::portrait,
       I::landscapeRight,
       M::portrait(),
       {D::portrait}},
      {"upright again after a right turn",
       D::portrait,
       I::landscapeLeft,
       M::portrait(),
       {D::portrait}},
      {"the vertical lock, same",
       D::portrait,
       I::landscapeRight,
       M::portrait() | M::portraitUpsideDown(),
       {D::portrait}},
      {"held sideways: turned to portrait as before",
       D::landscapeLeft,
       I::landscapeRight,
       M::portrait(),
       {D::portrait}},
      {"already upright", D::portrait, I::portrait, M::portrait(), {}},
      {"sideways and allowed", D::portrait, I::landscapeRight, M::allButUpsideDown(), {}},
      {"an interface not known yet", D::portrait, I::unknown, M::portrait(), {}},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.orientation = c.device;
    device.statusBar = c.shown;
    InterfaceOrientationControl control(device.access());
    control.applyOrientationMask(c.mask);
    EXPECT_EQ(device.forced, c.forced) << c.what;
  }
}

TEST_F(OrientationControlTest, IsLandscape) {
  FakeDevice device;
  InterfaceOrientationControl control(device.access());
  EXPECT_TRUE(control.isLandscape(OrientationLockType::horizontal));
  device.orientation = DeviceOrientation::landscapeLeft;
  EXPECT_FALSE(control.isLandscape(OrientationLockType::vertical));
  EXPECT_TRUE(control.isLandscape(OrientationLockType::auto_));
  // Unknown device orientation: the status bar decides.
  device.orientation = DeviceOrientation::unknown;
  device.statusBar = InterfaceOrientation::landscapeRight;
  EXPECT_TRUE(control.isLandscape(OrientationLockType::auto_));
  device.statusBar = InterfaceOrientation::portrait;
  EXPECT_FALSE(control.isLandscape(OrientationLockType::auto_));
}

TEST_F(OrientationControlTest, OneMaskTableForBothFamilies) {
  using platform::UserInterfaceIdiom;
  struct Row {
    OrientationLockType lock;
    UserInterfaceIdiom idiom;
    std::uint32_t mask;
  };
  const Row rows[] = {
      {OrientationLockType::auto_, UserInterfaceIdiom::phone, 26},
      {OrientationLockType::vertical, UserInterfaceIdiom::phone, 2},
      {OrientationLockType::horizontal, UserInterfaceIdiom::phone, 24},
      {OrientationLockType::auto_, UserInterfaceIdiom::pad, 30},
      {OrientationLockType::vertical, UserInterfaceIdiom::pad, 6},
      {OrientationLockType::horizontal, UserInterfaceIdiom::pad, 24},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(orientationMask(row.lock, row.idiom).rawValue, row.mask)
        << static_cast<int>(row.lock) << " " << static_cast<int>(row.idiom);
  }
}

}  // namespace
}  // namespace korvane
