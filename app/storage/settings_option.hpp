#pragma once

#include <variant>

#include "app/core/settings_types.hpp"
#include "tracking/units.hpp"

namespace korvane {

/// One row of the main settings. The four value rows carry the current value when the rows are
/// built and the new value when a control changes it; choosing one of the three plain rows hands
/// the option to the settings coordinator.
struct SettingsOption {
  struct Units {
    trellium::Units units;
    bool operator==(const Units&) const = default;
  };
  struct AverageSpeed {
    SettingsAverageSpeedType type;
    bool operator==(const AverageSpeed&) const = default;
  };
  struct Location {
    SettingsLocationType type;
    bool operator==(const Location&) const = default;
  };
  struct ICloudSync {
    bool isOn;
    bool operator==(const ICloudSync&) const = default;
  };
  struct Orientation {
    bool operator==(const Orientation&) const = default;
  };
  struct RateUs {
    bool operator==(const RateUs&) const = default;
  };
  struct AboutUs {
    bool operator==(const AboutUs&) const = default;
  };

  /// In declaration order.
  using Case =
      std::variant<Units, AverageSpeed, Location, ICloudSync, Orientation, RateUs, AboutUs>;

  Case value;

  bool operator==(const SettingsOption&) const = default;

  /// The rows without a value: orientation, rate us, about us.
  bool isPlainRow() const {
    return std::holds_alternative<Orientation>(value) || std::holds_alternative<RateUs>(value) ||
           std::holds_alternative<AboutUs>(value);
  }
};

}  // namespace korvane
