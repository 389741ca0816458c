#include "app/kit/orientation_control.hpp"

#include <gtest/gtest.h>

#include <vector>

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

TEST(OrientationControlTest, TheMaskReducesTheDeviceOrientation) {
  using D = DeviceOrientation;
  using M = InterfaceOrientationMask;
  struct Case {
    M mask;
    D device;
    D expected;
  };
  const M portraitBoth = M::portrait() | M::portraitUpsideDown();
  const Case cases[] = {
      {portraitBoth, D::portraitUpsideDown, D::portraitUpsideDown},  // passes
      {portraitBoth, D::landscapeLeft, D::portrait},                 // anything else: portrait
      {M::landscape(), D::landscapeRight, D::landscapeRight},        // passes
      {M::landscape(), D::portrait, D::landscapeLeft},               // anything else: left
      {M::allButUpsideDown(), D::landscapeLeft, D::landscapeLeft},   // passes
      {M::allButUpsideDown(), D::portraitUpsideDown, D::unknown},    // anything else: unknown
      {M::allButUpsideDown(), D::faceUp, D::unknown},
      {M::all(), D::faceDown, D::faceDown},                // everything passes
      {M::portrait(), D::landscapeRight, D::portrait},     // always portrait
      {M::landscapeLeft(), D::landscapeLeft, D::unknown},  // any other mask
  };
  for (const Case& c : cases) {
    EXPECT_EQ(effectiveOrientation(c.device, c.mask), c.expected)
        << "mask " << c.mask.rawValue << " device " << platform::toString(c.device);
  }
}

TEST(OrientationControlTest, ApplyTurnsTheDeviceOnlyWhenNeeded) {
  FakeDevice device;
  InterfaceOrientationControl control(device.access());
  EXPECT_EQ(control.orientationMask(), InterfaceOrientationMask::all());
  control.applyOrientationMask(InterfaceOrientationMask::portrait());  // already portrait
  EXPECT_TRUE(device.forced.empty());
  control.applyOrientationMask(InterfaceOrientationMask::landscape());  // held in portrait
  EXPECT_EQ(device.forced, std::vector<DeviceOrientation>{DeviceOrientation::landscapeLeft});
  EXPECT_EQ(control.orientationMask().rawValue, 24u);
}

TEST(OrientationControlTest, IsLandscape) {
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

TEST(OrientationControlTest, OneMaskTableForBothFamilies) {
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
