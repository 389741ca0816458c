#pragma once

// The speedometer appearance rows, read from the speedometer settings at each call. Analog: the
// kind, the two speed markers, the odometer block, the digital speed and the nine dial scales
// under a header. Digital: the kind, the decimal point and the odometer block.

#include <memory>
#include <vector>

#include "app/kit/operator_data.hpp"
#include "app/storage/speedometer_appearance_option.hpp"
#include "platform/graphics/color.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class IUserSettings;

class SpeedometerAppearanceOperator final : public IOperator<SpeedometerAppearanceOption> {
 public:
  static constexpr double kRowHeight = 44;  // points, every row but the kind's

  /// `headerColor` is the scale header's text colour in the screen's appearance; the pictures
  /// of the kind's row show the speedometers of the device family `idiom`.
  SpeedometerAppearanceOperator(std::shared_ptr<IUserSettings> settings,
                                std::shared_ptr<trellium::IUnitsProvider> unitsProvider,
                                platform::Color headerColor, platform::UserInterfaceIdiom idiom);

  std::vector<OperatorData<SpeedometerAppearanceOption>> sections() const override;

  /// "0-240 km/h": the dial's top value for the stored unit and that unit's title.
  std::string scaleTitle(SpeedometerScaleEnum scale) const;
  /// The rows of an odometer mode: the switch, and with it on the two modes.
  static std::vector<SpeedometerAppearanceOption> odometerBlock(OdometerType type);

 private:
  std::shared_ptr<IUserSettings> settings_;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider_;
  platform::Color headerColor_;
  platform::UserInterfaceIdiom idiom_;
};

}  // namespace korvane
