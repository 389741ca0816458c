/*
 * Ties each row of the sheet to the one value it can carry, with a struct per row kind inside a
 * single variant. The same type serves both directions: the rows built for display and the changes
 * coming back from controls. A reader asks the variant which kind it holds before taking the
 * value.
 */
#pragma once

#include <variant>

#include "app/core/speedometer_types.hpp"

namespace korvane {

/// One row of the speedometer appearance sheet with the value it shows (or, from a control, the
/// value chosen).
struct SpeedometerAppearanceOption {
  struct Speedometer {
    SpeedometerType type;
    bool operator==(const Speedometer&) const = default;
  };
  struct AvgSpeedIndicator {
    bool isOn;
    bool operator==(const AvgSpeedIndicator&) const = default;
  };
  struct MaxSpeedIndicator {
    bool isOn;
    bool operator==(const MaxSpeedIndicator&) const = default;
  };
  struct DigitalSpeed {
    bool isOn;
    bool operator==(const DigitalSpeed&) const = default;
  };
  struct DecimalPoint {
    bool isOn;
    bool operator==(const DecimalPoint&) const = default;
  };
  struct Odometer {
    bool isOn;
    bool operator==(const Odometer&) const = default;
  };
  // Has a flag of its own: selecting this row changes nothing in OdometerAllDistance here.
  struct OdometerCurrentDistance {
    bool isSelected;
    bool operator==(const OdometerCurrentDistance&) const = default;
  };
  struct OdometerAllDistance {
    bool isSelected;
    bool operator==(const OdometerAllDistance&) const = default;
  };
  struct AnalogSpeedometerScale {
    SpeedometerScaleEnum type;
    bool operator==(const AnalogSpeedometerScale&) const = default;
  };

  /// In declaration order.
  using Case =
      std::variant<Speedometer, AvgSpeedIndicator, MaxSpeedIndicator, DigitalSpeed, DecimalPoint,
                   Odometer, OdometerCurrentDistance, OdometerAllDistance, AnalogSpeedometerScale>;

  Case value;

  // Compares kind and value together: Odometer{true} differs from Odometer{false} and also from
  // DigitalSpeed{true}.
  bool operator==(const SpeedometerAppearanceOption&) const = default;
};

}  // namespace korvane
