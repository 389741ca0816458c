#pragma once

#include <optional>

#include "platform/ui/control.hpp"

namespace platform {

/// An on/off switch. A tap (touch up inside) flips it and sends value changed; setOn() from
/// code sends nothing. Its size is fixed at 51 x 31 points.
class Switch : public Control {
 public:
  static constexpr Size fixedSize{51, 31};  // points

  Switch();
  explicit Switch(const Rect& frame);

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);

  std::optional<Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<Color> color) {
    onTint_ = color;
    setNeedsDisplay();
  }
  std::optional<Color> thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(std::optional<Color> color) {
    thumbTint_ = color;
    setNeedsDisplay();
  }

  Size intrinsicContentSize() const override { return fixedSize; }
  Size sizeThatFits(Size) const override { return fixedSize; }
  void endTracking(const Touch& touch) override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  bool on_ = false;
  std::optional<Color> onTint_;
  std::optional<Color> thumbTint_;
};

}  // namespace platform
