#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trellium {

/// Whether a position fix was taken while the vehicle moved.
enum class PositionType : std::uint8_t { moving, stopping };

/// The kind of a location point: a position fix (moving or stopping), or one of the two
/// points that bound a pause. Held in one byte whose values are fixed (see byteValue):
/// 0 moving, 1 stopping, 2 start of pause, 3 end of pause.
class PointType {
 public:
  enum class Case : std::uint8_t { position, startPause, endPause };

  static constexpr PointType position(PositionType type) {
    return PointType(type == PositionType::moving ? kMoving : kStopping);
  }
  static constexpr PointType moving() { return PointType(kMoving); }
  static constexpr PointType stopping() { return PointType(kStopping); }
  static constexpr PointType startPause() { return PointType(kStartPause); }
  static constexpr PointType endPause() { return PointType(kEndPause); }

  /// The kind of a byte written by byteValue(); nothing for any other byte.
  static constexpr std::optional<PointType> fromByteValue(std::uint8_t value) {
    if (value > kEndPause) return std::nullopt;
    return PointType(value);
  }

  constexpr std::uint8_t byteValue() const { return value_; }

  constexpr Case kind() const {
    switch (value_) {
      case kStartPause:
        return Case::startPause;
      case kEndPause:
        return Case::endPause;
      default:
        return Case::position;
    }
  }
  /// The payload of a position point; nothing for a pause point.
  constexpr std::optional<PositionType> positionType() const {
    if (value_ == kMoving) return PositionType::moving;
    if (value_ == kStopping) return PositionType::stopping;
    return std::nullopt;
  }

  constexpr bool isMoving() const { return value_ == kMoving; }
  constexpr bool isStopping() const { return value_ == kStopping; }
  constexpr bool isStartPause() const { return value_ == kStartPause; }
  constexpr bool isEndPause() const { return value_ == kEndPause; }
  constexpr bool isPause() const { return value_ >= kStartPause; }

  /// "position(moving)", "position(stopping)", "startPause" or "endPause", for log lines.
  std::string description() const;

  constexpr bool operator==(const PointType&) const = default;

 private:
  static constexpr std::uint8_t kMoving = 0;
  static constexpr std::uint8_t kStopping = 1;
  static constexpr std::uint8_t kStartPause = 2;
  static constexpr std::uint8_t kEndPause = 3;

  constexpr explicit PointType(std::uint8_t value) : value_(value) {}

  std::uint8_t value_;
};

}  // namespace trellium
