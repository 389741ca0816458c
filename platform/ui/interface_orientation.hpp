#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

/// The physical attitude of the device, as its motion sensors report it.
enum class DeviceOrientation {
  unknown = 0,
  portrait = 1,
  portraitUpsideDown = 2,
  landscapeLeft = 3,   // home side on the right
  landscapeRight = 4,  // home side on the left
  faceUp = 5,
  faceDown = 6,
};

/// The orientation the interface is drawn in. Landscape is named after the side the
/// interface's top edge faces, so it is mirrored against the device's own names.
enum class InterfaceOrientation {
  unknown = 0,
  portrait = 1,
  portraitUpsideDown = 2,
  landscapeLeft = 4,
  landscapeRight = 3,
};

/// A set of interface orientations. The raw values are the platform's own bit
/// positions, so masks read as 2 (portrait), 6, 24 (landscape), 26 and 30 (all).
struct InterfaceOrientationMask {
  std::uint32_t rawValue = 0;

  static constexpr InterfaceOrientationMask portrait() { return {1u << 1}; }
  static constexpr InterfaceOrientationMask portraitUpsideDown() { return {1u << 2}; }
  static constexpr InterfaceOrientationMask landscapeRight() { return {1u << 3}; }
  static constexpr InterfaceOrientationMask landscapeLeft() { return {1u << 4}; }
  static constexpr InterfaceOrientationMask landscape() { return {(1u << 3) | (1u << 4)}; }
  static constexpr InterfaceOrientationMask allButUpsideDown() { return {2u | 8u | 16u}; }
  static constexpr InterfaceOrientationMask all() { return {2u | 4u | 8u | 16u}; }

  constexpr bool contains(InterfaceOrientation orientation) const {
    const auto bit = static_cast<std::uint32_t>(orientation);
    return orientation != InterfaceOrientation::unknown && (rawValue & (1u << bit)) != 0;
  }
  constexpr InterfaceOrientationMask operator|(InterfaceOrientationMask other) const {
    return {rawValue | other.rawValue};
  }
  constexpr bool operator==(const InterfaceOrientationMask&) const = default;
};

constexpr bool isLandscape(DeviceOrientation o) {
  return o == DeviceOrientation::landscapeLeft || o == DeviceOrientation::landscapeRight;
}
constexpr bool isPortrait(DeviceOrientation o) {
  return o == DeviceOrientation::portrait || o == DeviceOrientation::portraitUpsideDown;
}
/// Face up, face down and unknown have no interface orientation of their own.
constexpr bool isValidInterfaceOrientation(DeviceOrientation o) {
  return isLandscape(o) || isPortrait(o);
}
constexpr bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::landscapeLeft || o == InterfaceOrientation::landscapeRight;
}

/// The interface orientation that keeps the interface upright for a device orientation
/// (unknown for face up, face down and unknown).
constexpr InterfaceOrientation interfaceOrientation(DeviceOrientation o) {
  switch (o) {
    case DeviceOrientation::portrait:
      return InterfaceOrientation::portrait;
    case DeviceOrientation::portraitUpsideDown:
      return InterfaceOrientation::portraitUpsideDown;
    case DeviceOrientation::landscapeLeft:
      return InterfaceOrientation::landscapeRight;
    case DeviceOrientation::landscapeRight:
      return InterfaceOrientation::landscapeLeft;
    default:
      return InterfaceOrientation::unknown;
  }
}

/// Quarter turns from portrait, clockwise (the rotation handed to controllers when the interface
/// turns).
constexpr int quarterTurns(InterfaceOrientation o) {
  switch (o) {
    case InterfaceOrientation::landscapeLeft:
      return 1;
    case InterfaceOrientation::portraitUpsideDown:
      return 2;
    case InterfaceOrientation::landscapeRight:
      return 3;
    default:
      return 0;
  }
}

std::string_view toString(DeviceOrientation orientation);

}  // namespace platform
