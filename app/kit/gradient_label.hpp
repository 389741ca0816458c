#pragma once

// GradientUILabel: a label whose text is filled with a vertical gradient from the top colour to
// the bottom colour. Both colours default, when first read, to the label's text colour at that
// moment; writing them does not redraw (the owner asks for display).

#include <optional>

#include "platform/ui/label.hpp"

namespace korvane {

class GradientUILabel : public platform::Label {
 public:
  static constexpr std::string_view typeName = "GradientUILabel";

  using platform::Label::Label;

  platform::Color topGradientColor();
  void setTopGradientColor(platform::Color color) { top_ = color; }
  platform::Color bottomGradientColor();
  void setBottomGradientColor(platform::Color color) { bottom_ = color; }

  /// Paints the gradient offscreen at the screen's scale, makes it the (pattern) text colour,
  /// then lets the label draw the text.
  void drawText(platform::GraphicsContext& context, const platform::Rect& rect) override;

 private:
  platform::Color currentTextColor() const;

  std::optional<platform::Color> top_;
  std::optional<platform::Color> bottom_;
};

}  // namespace korvane
