#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/core/raw_value_enum.hpp"
#include "tracking/units.hpp"

// The value types of the main settings screen that the settings store keeps as raw values.
namespace korvane {

/// Which average speed trip screens and reports show: while moving, or distance over all time.
/// The case name is the analytics text of "average_speed".
enum class SettingsAverageSpeedType : std::int64_t { moving = 0, overall = 1 };

/// How a location is shown in the trip data views.
enum class SettingsLocationType : std::int64_t { coordinates = 0, address = 1 };

/// The user's orientation lock.
enum class OrientationLockType : std::int64_t { auto_ = 0, vertical = 1, horizontal = 2 };

/// The map type of the platform's map view, kept as its raw value without a range check: the
/// store returns any unsigned number it holds, even one that names no map type.
using MapTypeRawValue = std::uint64_t;
inline constexpr MapTypeRawValue kStandardMapType = 0;
inline constexpr MapTypeRawValue kMutedStandardMapType = 5;

template <>
struct EnumCases<SettingsAverageSpeedType> {
  static constexpr std::array<std::pair<SettingsAverageSpeedType, std::string_view>, 2> cases = {{
      {SettingsAverageSpeedType::moving, "moving"},
      {SettingsAverageSpeedType::overall, "overall"},
  }};
};

template <>
struct EnumCases<SettingsLocationType> {
  static constexpr std::array<std::pair<SettingsLocationType, std::string_view>, 2> cases = {{
      {SettingsLocationType::coordinates, "coordinates"},
      {SettingsLocationType::address, "address"},
  }};
};

template <>
struct EnumCases<OrientationLockType> {
  static constexpr std::array<std::pair<OrientationLockType, std::string_view>, 3> cases = {{
      {OrientationLockType::auto_, "auto"},
      {OrientationLockType::vertical, "vertical"},
      {OrientationLockType::horizontal, "horizontal"},
  }};
};

// The unit system is a tracking type; the settings store keeps it like the enumerations above.
template <>
struct EnumCases<trellium::Units> {
  static constexpr std::array<std::pair<trellium::Units, std::string_view>, 4> cases = {{
      {trellium::Units::si, "si"},
      {trellium::Units::km, "km"},
      {trellium::Units::miles, "miles"},
      {trellium::Units::knots, "knots"},
  }};
};

}  // namespace korvane
