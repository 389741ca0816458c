#pragma once

// How the app turns values into the texts the widgets show: numbers in the user's unit system
// and locale, cut toward zero, and unit titles from the localisation table.

#include "app/bridge/shared/value_with_units.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// Metres as the number with 1 fraction digit in the selected distance unit, and its title.
ValueWithUnits distanceWithUnits(const trellium::IUnitsProvider& units, double metres);
/// Metres per second as the number with 0 fraction digits in the selected speed unit, and its
/// title.
ValueWithUnits speedWithUnits(const trellium::IUnitsProvider& units, double metresPerSecond);

}  // namespace korvane
