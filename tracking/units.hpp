#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The raw table of texts stays behind this header: the app's screens include it and look their
// texts up by LocalizationKey (the typed_texts check); tests pass a table of their own.
namespace platform {
class LocalizationTable;
}  // namespace platform

namespace trellium {

/// The unit systems values are shown in. Values are always held in SI units (metres, metres per
/// second); a unit system only decides how they are displayed.
///
///   case    raw  speed         distance         altitude
///   si      0    m/s           metres           metres
///   km      1    km/h          kilometres       metres
///   miles   2    mph           miles            feet
///   knots   3    knots         nautical miles   feet
///
/// The raw value is what the settings store keeps.
enum class Units : std::int64_t { si = 0, km = 1, miles = 2, knots = 3 };

inline constexpr std::array<Units, 4> kAllUnits = {Units::si, Units::km, Units::miles,
                                                   Units::knots};

/// 0 to 3 give their unit; anything else (negative numbers included) gives nothing.
std::optional<Units> unitsFromRawValue(std::int64_t rawValue);
constexpr std::int64_t rawValue(Units units) {
  return static_cast<std::int64_t>(units);
}

/// The case name: "si", "km", "miles", "knots".
std::string_view caseName(Units units);

/// The measurement system a unit system belongs to: "metric" for si and km, "english" for miles,
/// "knots" for knots.
std::string_view measurementSystemName(Units units);

/// What an SI value is multiplied by to be shown in a unit system.
struct UnitFactors {
  double speed = 1;      // display units per metre per second
  double distance = 1;   // display units per metre
  double elevation = 1;  // display units per metre
  bool operator==(const UnitFactors&) const = default;
};

/// The factor table: rows speed, distance, elevation; columns in the order si, km, miles, knots.
inline constexpr std::array<std::array<double, 4>, 3> kUnitFactorTable = {{
    {1, 3.6, 2.2369363, 1.9438445},             // speed, from m/s
    {1, 0.001, 0.000621371192, 0.00053995681},  // distance, from metres
    {1, 1, 3.28084, 3.28084},                   // elevation, from metres
}};

UnitFactors unitFactors(Units units);

/// Localisation keys of the unit titles ("Units__SpeedKm", "Units__ElevationFt", ...).
std::string_view speedTitleKey(Units units);
std::string_view distanceTitleKey(Units units);
std::string_view elevationTitleKey(Units units);

/// The localised unit titles, from the app's table or `table`; "Not__found" when the table lacks
/// the key.
std::string speedTitle(Units units);
std::string speedTitle(Units units, const platform::LocalizationTable& table);
std::string distanceTitle(Units units);
std::string distanceTitle(Units units, const platform::LocalizationTable& table);
std::string elevationTitle(Units units);
std::string elevationTitle(Units units, const platform::LocalizationTable& table);

}  // namespace trellium
