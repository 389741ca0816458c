#pragma once

// How the app turns values into the texts the widgets show: numbers in the user's unit system
// and locale, cut toward zero, and unit titles from the localisation table.

#include <string>

#include "app/bridge/shared/number_text_cache.hpp"
#include "app/bridge/shared/value_with_units.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

inline constexpr int kWidgetDistanceFractionDigits = 1;
inline constexpr int kWidgetSpeedFractionDigits = 0;

/// The texts of one writer of widget texts (the payloads are built every second): the unit
/// setting is read once a text (the factors and titles asked again only when it changed), and a
/// number is formatted again only when the digits it shows change.
class CachedWidgetTexts {
 public:
  /// Metres as the number with 1 fraction digit in the selected distance unit, and its title.
  ValueWithUnits distance(const trellium::IUnitsProvider& units, double metres);
  /// Metres per second as the number with 0 fraction digits in the selected speed unit, and its
  /// title.
  ValueWithUnits speed(const trellium::IUnitsProvider& units, double metresPerSecond);

 private:
  // What `units` says about the unit system in force now.
  struct UnitSystem {
    const trellium::IUnitsProvider* provider = nullptr;
    trellium::Units units{};
    trellium::UnitFactors factors;
    std::string distanceTitle;
    std::string speedTitle;
  };
  const UnitSystem& unitSystem(const trellium::IUnitsProvider& units);

  UnitSystem unitSystem_;
  NumberTextCache distance_{kWidgetDistanceFractionDigits};
  NumberTextCache speed_{kWidgetSpeedFractionDigits};
};

}  // namespace korvane
