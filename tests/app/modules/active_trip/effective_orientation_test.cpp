/*
 * Checks effectiveOrientation against a table of mask and device pairs, each with the one
 * orientation that must come out.
 */
#include "app/modules/active_trip/phone/effective_orientation.hpp"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::InterfaceOrientationMask;
using D = DeviceOrientation;
using M = InterfaceOrientationMask;

TEST(EffectiveOrientationTest, TheMaskReducesTheDeviceOrientation) {
  struct Case {
    M mask;
    D device;
    D expected;
  };
  const M portraitBoth = M::portrait() | M::portraitUpsideDown();
  // The fallback depends on the mask, not on the device alone: landscapeRight stays under
  // landscape() but becomes portrait under portrait(). The last row pins a surprising result, as a
  // landscapeLeft() mask gives unknown even for a device held landscapeLeft.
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
    // EXPECT lets the remaining rows run after a mismatch, and the streamed mask and device tell
    // which row failed.
    EXPECT_EQ(effectiveOrientation(c.device, c.mask), c.expected)
        << "mask " << c.mask.rawValue << " device " << platform::toString(c.device);
  }
}

}  // namespace
}  // namespace korvane
