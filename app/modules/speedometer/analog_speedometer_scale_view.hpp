#pragma once

// AnalogSpeedometerScaleView: the dial of the analog speedometer. A fixed scale picture, a needle
// turned to the current speed, two rim markers for the trip's maximum and average speed, thirteen
// number labels round the scale and a unit label. It knows nothing of trips or settings: its
// owners give it speeds in metres per second, the top value and the unit text, and it converts
// with the speed factor of the units provider its owner hands it, read on every call.
//
// Design note.
//  1. The dial sweeps 216 degrees: 0 sits 108 degrees left of straight up, the top value 108 to
//     the right; angles are degrees, clockwise positive, 0 being the needle as drawn (up).
//  2. previousSpeedAngle is the needle angle last set: 0 (identity) until the wake-up turns the
//     needle to the bottom of the scale. A jump of 180 degrees or more is halved, so a swing from
//     one end of the scale to the other takes two updates; the markers never halve.
//  3. The 13 labels exist from the first layout pass on and are never removed; each layout pass
//     and each change of the top value renews their texts and frames.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/kit/xib_view.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class AnalogSpeedometerScaleView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "AnalogSpeedometerScaleView";
  /// Degrees the needle sweeps from the bottom to the top value.
  static constexpr float kSweep = 216;
  static constexpr int kLabelCount = 13;

  /// The angle of `speed` (metres per second) on a dial whose top value is `maxScaleValue`,
  /// with `speedFactor` display units per metre per second: -108 for 0 or less, +108 at the top
  /// value and above.
  static float angle(double speed, double speedFactor, int maxScaleValue);

  /// Adds the dial's nib to the app bundle's nibs.
  static void registerNib();

  using XibView::XibView;
  std::string_view typeName() const override { return kTypeName; }

  /// Turns the needle to `speed` (metres per second), in a 0.5 s animation block.
  void setSpeed(double speed);
  /// Shows each marker whose speed is given and turns it there; a missing one is hidden (and
  /// turned to the bottom of the scale).
  void setMarkers(std::optional<double> maxSpeed, std::optional<double> averageSpeed);
  /// Creates the labels on first use, then places and titles all of them.
  void layoutScaleLabels();

  int maxScaleValue = 240;
  float previousSpeedAngle() const { return previousSpeedAngle_; }
  const std::vector<std::shared_ptr<platform::Label>>& scalesValuesLabels() const {
    return scalesValuesLabels_;
  }

  /// The units the dial is drawn in (set before the first speed).
  void setUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> units) {
    units_ = std::move(units);
  }

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlets.
  std::weak_ptr<platform::View> averageSpeedView;
  std::weak_ptr<platform::ImageView> averageSpeedImageView;
  std::weak_ptr<platform::View> maxSpeedView;
  std::weak_ptr<platform::ImageView> maxSpeedImageView;
  std::weak_ptr<platform::ImageView> speedometerScaleImageView;
  std::weak_ptr<platform::ImageView> speedometerArrowImageView;
  std::weak_ptr<platform::Label> speedUnitsLabel;

 private:
  void turnMarker(const std::shared_ptr<platform::View>& overlay,
                  const std::shared_ptr<platform::ImageView>& image, double speed);
  double speedFactor() const;

  std::vector<std::shared_ptr<platform::Label>> scalesValuesLabels_;
  float previousSpeedAngle_ = 0;
  std::shared_ptr<const trellium::IUnitsProvider> units_;
};

}  // namespace korvane
