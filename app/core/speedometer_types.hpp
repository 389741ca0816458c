#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "app/core/raw_value_enum.hpp"
#include "tracking/units.hpp"

// How the user wants the speedometer to look. The settings keep each as its raw value; the
// speedometer screens and the appearance sheet read them.
namespace korvane {

/// Which speedometer is shown. The case name is the analytics text of "speedometer_view".
enum class SpeedometerType : std::int64_t { analog = 0, digital = 1 };

/// What a speedometer's odometer counts: nothing, the trip being recorded, or every saved trip
/// plus the one being recorded. Each speedometer has its own setting.
enum class OdometerType : std::int64_t { off = 0, current = 1, all = 2 };

/// The range presets of the analog dial.
enum class SpeedometerScaleEnum : std::int64_t {
  walking = 0,
  bicycle = 1,
  regularCity = 2,
  defaultCar = 3,
  ferrari = 4,
  stockCarRacing = 5,
  hiSpeedTrains = 6,
  soundSpeed = 7,
  fastestPlane = 8,
};

template <>
struct EnumCases<SpeedometerType> {
  static constexpr std::array<std::pair<SpeedometerType, std::string_view>, 2> cases = {{
      {SpeedometerType::analog, "analog"},
      {SpeedometerType::digital, "digital"},
  }};
};

template <>
struct EnumCases<OdometerType> {
  static constexpr std::array<std::pair<OdometerType, std::string_view>, 3> cases = {{
      {OdometerType::off, "off"},
      {OdometerType::current, "current"},
      {OdometerType::all, "all"},
  }};
};

template <>
struct EnumCases<SpeedometerScaleEnum> {
  static constexpr std::array<std::pair<SpeedometerScaleEnum, std::string_view>, 9> cases = {{
      {SpeedometerScaleEnum::walking, "walking"},
      {SpeedometerScaleEnum::bicycle, "bicycle"},
      {SpeedometerScaleEnum::regularCity, "regularCity"},
      {SpeedometerScaleEnum::defaultCar, "defaultCar"},
      {SpeedometerScaleEnum::ferrari, "ferrari"},
      {SpeedometerScaleEnum::stockCarRacing, "stockCarRacing"},
      {SpeedometerScaleEnum::hiSpeedTrains, "hiSpeedTrains"},
      {SpeedometerScaleEnum::soundSpeed, "soundSpeed"},
      {SpeedometerScaleEnum::fastestPlane, "fastestPlane"},
  }};
};

/// Top values of the dial per preset (indexed by raw value), one table per unit family. The si
/// table is the km table: the numbers are not converted between the two. Every entry divides by
/// 12, so the dial's twelve steps are whole numbers.
inline constexpr std::array<int, 9> kScaleMaximaKm = {24, 60, 120, 240, 360, 480, 600, 1200, 3600};
inline constexpr std::array<int, 9> kScaleMaximaMiles = {24, 48, 96, 120, 240, 300, 420, 840, 2400};
inline constexpr std::array<int, 9> kScaleMaximaKnots = {24, 48, 96, 120, 240, 300, 420, 720, 2400};

/// The dial's top value for `scale` in the speed unit of `units`: the km table for si and km, the
/// miles table for miles, the knots table otherwise. A preset outside the table (no case of the
/// enumeration) stops the program with "Missed scale value".
int maxValue(SpeedometerScaleEnum scale, trellium::Units units);

}  // namespace korvane
