#include "app/bridge/shared/widget_texts.hpp"

namespace korvane {

ValueWithUnits distanceWithUnits(const trellium::IUnitsProvider& units, double metres) {
  return ValueWithUnits{units.format(metres * units.factors().distance, 1, "", ""),
                        units.distanceUnitTitle()};
}

ValueWithUnits speedWithUnits(const trellium::IUnitsProvider& units, double metresPerSecond) {
  return ValueWithUnits{units.format(metresPerSecond * units.factors().speed, 0, "", ""),
                        units.speedUnitTitle()};
}

}  // namespace korvane
