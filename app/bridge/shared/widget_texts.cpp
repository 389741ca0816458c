/*
 * Turns metres and metres per second into a number text and a unit title. Both conversions first
 * bring the one cached unit system up to date, then use its factor and title.
 */
#include "app/bridge/shared/widget_texts.hpp"

namespace korvane {

const CachedWidgetTexts::UnitSystem& CachedWidgetTexts::unitSystem(
    const trellium::IUnitsProvider& units) {
  const trellium::Units current = units.units();
  // The first call always fills the entry, as the stored provider starts out null.
  if (unitSystem_.provider != &units || unitSystem_.units != current) {
    unitSystem_ = UnitSystem{&units, current, units.factors(), units.distanceUnitTitle(),
                             units.speedUnitTitle()};
  }
  return unitSystem_;
}

ValueWithUnits CachedWidgetTexts::distance(const trellium::IUnitsProvider& units, double metres) {
  const UnitSystem& system = unitSystem(units);
  // With a factor of 0.001, 2,390 metres becomes 2.39 and shows as "2.3", cut and not rounded.
  return ValueWithUnits{distance_.text(units, metres * system.factors.distance),
                        system.distanceTitle};
}

ValueWithUnits CachedWidgetTexts::speed(const trellium::IUnitsProvider& units,
                                        double metresPerSecond) {
  const UnitSystem& system = unitSystem(units);
  return ValueWithUnits{speed_.text(units, metresPerSecond * system.factors.speed),
                        system.speedTitle};
}

}  // namespace korvane
