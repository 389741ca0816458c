#pragma once

// What the speedometer tests share: a unit system the test switches, a fake screen
// environment of a chosen device with a units provider for the views, and pixel probes of
// rendered views.

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/animation.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::testing {

/// The unit system the test picks; kilometres until told otherwise.
class ChosenUnits final : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return units; }
  trellium::Units units = trellium::Units::km;
};

/// A fake screen environment of `profile` (no application) with an en_US units provider the
/// test hands its views; the animation log starts empty.
class SpeedometerEnvironment {
 public:
  explicit SpeedometerEnvironment(
      const platform::DeviceProfile& profile = platform::DeviceProfile::phone())
      : screenEnvironment(profile) {
    platform::Animator::main().clearLog();
  }
  SpeedometerEnvironment(const SpeedometerEnvironment&) = delete;
  SpeedometerEnvironment& operator=(const SpeedometerEnvironment&) = delete;

  /// The device family whose speedometers the test makes.
  platform::UserInterfaceIdiom idiom() const { return screenEnvironment.idiom; }
  /// Metres per second that read `value` in the chosen unit.
  double speedReading(double value) const { return value / unitsProvider->factors().speed; }

  platform::testing::TaskEnvironment env{platform::Date{800000000}};
  FakeScreenEnvironment screenEnvironment;
  std::shared_ptr<ChosenUnits> units = std::make_shared<ChosenUnits>();
  std::shared_ptr<trellium::UnitsProvider> unitsProvider =
      std::make_shared<trellium::UnitsProvider>(units, platform::Locale("en_US"));
};

/// True when some pixel within `radius` points of (x, y) is close to `color` (each channel
/// within 40/255): anti-aliased edges and glows blur exact colours.
inline bool colorNear(const platform::Image& image, double x, double y, platform::Color color,
                      double radius = 2) {
  const double scale = image.scale();
  const int r = static_cast<int>(std::ceil(radius * scale));
  const int cx = static_cast<int>(x * scale);
  const int cy = static_cast<int>(y * scale);
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      const int px = cx + dx;
      const int py = cy + dy;
      if (px < 0 || py < 0 || px >= image.pixelWidth() || py >= image.pixelHeight()) continue;
      const platform::Color p = image.pixel(px, py);
      if (std::abs(p.red - color.red) < 40.0 / 255 &&
          std::abs(p.green - color.green) < 40.0 / 255 &&
          std::abs(p.blue - color.blue) < 40.0 / 255) {
        return true;
      }
    }
  }
  return false;
}

/// The angle a rotation transform turns by, in degrees.
inline double degreesOf(const platform::AffineTransform& t) {
  return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

/// The point `distance` points from `centre` along a ray turned `degrees` clockwise from up.
inline platform::Point alongRay(platform::Point centre, double degrees, double distance) {
  const double radians = degrees * std::numbers::pi / 180;
  return {centre.x + std::sin(radians) * distance, centre.y - std::cos(radians) * distance};
}

}  // namespace korvane::testing
