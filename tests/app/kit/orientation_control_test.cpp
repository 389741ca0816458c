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

TEST(OrientationControlTest, TargetTable) {
  struct Row {
    std::uint32_t mask;
    DeviceOrientation r;
    DeviceOrientation target;
  };
  const Row rows[] = {
      {2, DeviceOrientation::landscapeLeft, DeviceOrientation::portrait},
      {6, DeviceOrientation::portraitUpsideDown, DeviceOrientation::portraitUpsideDown},
      {6, DeviceOrientation::landscapeRight, DeviceOrientation::portrait},
      {24, DeviceOrientation::portrait, DeviceOrientation::landscapeLeft},
      {24, DeviceOrientation::landscapeRight, DeviceOrientation::landscapeRight},
      {26, DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeLeft},
      {26, DeviceOrientation::portraitUpsideDown, DeviceOrientation::unknown},
      {30, DeviceOrientation::portraitUpsideDown, DeviceOrientation::portraitUpsideDown},
      {8, DeviceOrientation::portrait, DeviceOrientation::unknown},  // a mask the app never uses
  };
  for (const Row& row : rows) {
    EXPECT_EQ(InterfaceOrientationControl::targetOrientation({row.mask}, row.r), row.target)
        << row.mask << " " << static_cast<int>(row.r);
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

TEST(OrientationControlTest, PadMasks) {
  EXPECT_EQ(InterfaceOrientationControl::padMask(OrientationLockType::auto_).rawValue, 30u);
  EXPECT_EQ(InterfaceOrientationControl::padMask(OrientationLockType::vertical).rawValue, 6u);
  EXPECT_EQ(InterfaceOrientationControl::padMask(OrientationLockType::horizontal).rawValue, 24u);
}

}  // namespace
}  // namespace korvane
