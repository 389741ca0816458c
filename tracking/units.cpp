/*
 * Turns a unit system into its names, conversion factors and title keys by using the raw value as
 * an index into four-entry tables. Each table lookup passes through column(), which stops the
 * program on a value outside the range, while unitsFromRawValue() reports such a number as
 * nothing. A title is found in two steps: the unit gives a key, and the key gives the text in a
 * localisation table.
 */
#include "tracking/units.hpp"

#include <cstddef>

#include "platform/foundation/fatal_error.hpp"
#include "platform/localization/localization.hpp"

namespace trellium {
namespace {

// Every Units value comes from a case or unitsFromRawValue(); anything else is a programmer error.
std::size_t column(Units units) {
  // An enum with a fixed underlying type can hold numbers that have no case, so the range is
  // checked. The check is made on the signed value, since -1 cast to std::size_t would become a
  // huge index.
  const std::int64_t raw = rawValue(units);
  if (raw < 0 || raw >= static_cast<std::int64_t>(kAllUnits.size())) {
    platform::fatalError("Units value out of range: " + std::to_string(raw));
  }
  return static_cast<std::size_t>(raw);
}

// The returned reference points into the array passed in; the tables below have static storage, so
// it stays valid.
template <class T>
const T& pick(const std::array<T, 4>& byUnits, Units units) {
  return byUnits[column(units)];
}

// Entries in this and the following tables stand in raw value order, so km (1) picks the second
// one. A new unit needs an entry in each, in the same position.
constexpr std::array<std::string_view, 4> kCaseNames = {"si", "km", "miles", "knots"};
constexpr std::array<std::string_view, 4> kMeasurementSystems = {"metric", "metric", "english",
                                                                 "knots"};
constexpr std::array<std::string_view, 4> kSpeedTitleKeys = {
    "Units__SpeedSi", "Units__SpeedKm", "Units__SpeedMiles", "Units__SpeedKnots"};
constexpr std::array<std::string_view, 4> kDistanceTitleKeys = {
    "Units__DistanceSi", "Units__DistanceKm", "Units__DistanceMiles", "Units__DistanceKnots"};
constexpr std::array<std::string_view, 4> kElevationTitleKeys = {
    "Units__ElevationM", "Units__ElevationM", "Units__ElevationFt", "Units__ElevationFt"};

}  // namespace

std::optional<Units> unitsFromRawValue(std::int64_t raw) {
  if (raw < 0 || raw >= static_cast<std::int64_t>(kAllUnits.size())) return std::nullopt;
  return static_cast<Units>(raw);
}

std::string_view caseName(Units units) {
  return pick(kCaseNames, units);
}

std::string_view measurementSystemName(Units units) {
  return pick(kMeasurementSystems, units);
}

UnitFactors unitFactors(Units units) {
  // One column is read across the three rows, whose order matches the fields of UnitFactors: km
  // gives 3.6, 0.001 and 1.
  const std::size_t c = column(units);
  return UnitFactors{kUnitFactorTable[0][c], kUnitFactorTable[1][c], kUnitFactorTable[2][c]};
}

std::string_view speedTitleKey(Units units) {
  return pick(kSpeedTitleKeys, units);
}
std::string_view distanceTitleKey(Units units) {
  return pick(kDistanceTitleKeys, units);
}
std::string_view elevationTitleKey(Units units) {
  return pick(kElevationTitleKeys, units);
}

std::string speedTitle(Units units) {
  return speedTitle(units, platform::LocalizationTable::main());
}
std::string distanceTitle(Units units) {
  return distanceTitle(units, platform::LocalizationTable::main());
}
std::string elevationTitle(Units units) {
  return elevationTitle(units, platform::LocalizationTable::main());
}

std::string speedTitle(Units units, const platform::LocalizationTable& table) {
  return table.localized(speedTitleKey(units));
}
std::string distanceTitle(Units units, const platform::LocalizationTable& table) {
  return table.localized(distanceTitleKey(units));
}
std::string elevationTitle(Units units, const platform::LocalizationTable& table) {
  return table.localized(elevationTitleKey(units));
}

}  // namespace trellium
