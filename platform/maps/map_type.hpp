#pragma once

#include <cstdint>

namespace platform {

/// The kind of map drawn under overlays, with the platform's raw values. Any other raw value is
/// representable (a setting written by a newer version) and is carried as it is; maps draw an
/// unknown type as `standard`.
enum class MapType : std::uint64_t {
  standard = 0,
  satellite = 1,
  hybrid = 2,
  satelliteFlyover = 3,
  hybridFlyover = 4,
  mutedStandard = 5,
};

constexpr std::uint64_t rawValue(MapType type) {
  return static_cast<std::uint64_t>(type);
}
constexpr MapType mapTypeFromRawValue(std::uint64_t raw) {
  return static_cast<MapType>(raw);
}

}  // namespace platform
