#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/geometry.hpp"

namespace platform::widgets {

enum class HorizontalAlignment { leading, center, trailing };
/// lastTextBaseline lines children up by the baseline of their last line of text (a view
/// without text counts its bottom edge as its baseline).
enum class VerticalAlignment { top, center, bottom, lastTextBaseline };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static constexpr Alignment center() { return {}; }
  static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
  static constexpr Alignment bottom() {
    return {HorizontalAlignment::center, VerticalAlignment::bottom};
  }
  static constexpr Alignment leading() {
    return {HorizontalAlignment::leading, VerticalAlignment::center};
  }
  bool operator==(const Alignment&) const = default;
};

/// A set of edges, for padding.
class Edges {
 public:
  static constexpr Edges top() { return Edges(1); }
  static constexpr Edges leading() { return Edges(2); }
  static constexpr Edges bottom() { return Edges(4); }
  static constexpr Edges trailing() { return Edges(8); }
  static constexpr Edges horizontal() { return Edges(2 | 8); }
  static constexpr Edges vertical() { return Edges(1 | 4); }
  static constexpr Edges all() { return Edges(15); }

  constexpr Edges operator|(Edges other) const { return Edges(bits_ | other.bits_); }
  constexpr bool contains(Edges other) const { return (bits_ & other.bits_) == other.bits_; }
  bool operator==(const Edges&) const = default;

 private:
  constexpr explicit Edges(std::uint8_t bits) : bits_(bits) {}
  std::uint8_t bits_;
};

/// What a parent offers a child: a length per axis, or nothing for "your ideal length".
/// Lengths may be infinite ("as much as you like").
struct ProposedSize {
  std::optional<double> width;   // points
  std::optional<double> height;  // points

  static ProposedSize unspecified() { return {}; }
  static ProposedSize of(Size size) { return {size.width, size.height}; }
  /// The proposal with nothing replaced by the given lengths.
  Size replacingUnspecified(double width, double height) const {
    return Size{this->width.value_or(width), this->height.value_or(height)};
  }
  bool operator==(const ProposedSize&) const = default;
};

/// A point in a view's own box, 0...1 on each axis from its top-leading corner.
struct UnitPoint {
  double x = 0;
  double y = 0;

  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint leading() { return {0, 0.5}; }
  static constexpr UnitPoint trailing() { return {1, 0.5}; }
  bool operator==(const UnitPoint&) const = default;
};

}  // namespace platform::widgets
