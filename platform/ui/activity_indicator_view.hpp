/*
 * Declares a spinner view whose size depends on its style alone and whose visibility depends on
 * two flags, animating and hides-when-stopped. Changing the style or colour asks for a redraw.
 */
#pragma once

#include "platform/ui/view.hpp"

namespace platform {

enum class ActivityIndicatorStyle { medium, large };

/// A spinner. Stopped and hidesWhenStopped means hidden; starting shows it again.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::medium);

  ActivityIndicatorStyle style() const { return style_; }
  void setStyle(ActivityIndicatorStyle style);
  std::optional<Color> color() const { return color_; }
  // Passing no value goes back to the default grey that draw() falls back on.
  void setColor(std::optional<Color> color) {
    color_ = color;
    setNeedsDisplay();
  }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  bool isAnimating() const { return animating_; }
  void startAnimating();
  void stopAnimating();

  /// 20 points for medium, 37 for large.
  Size intrinsicContentSize() const override;
  // The offered size is ignored: the spinner neither shrinks nor grows to fit.
  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  ActivityIndicatorStyle style_;
  std::optional<Color> color_;
  // Together with animating_ at false this means a new spinner is hidden, which the constructor
  // applies.
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace platform
