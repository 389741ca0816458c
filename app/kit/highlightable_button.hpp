#pragma once

// HighlightableButton: a button that shows a darkened, rounded overlay while pressed and while
// disabled.
//
// Invariants:
//   1. The overlay layer is made on first use; only a button loaded from a nib (awakeFromNib)
//      puts it on top of its own layer, so a button made in code shows no overlay.
//   2. The overlay shows exactly while highlighted; enabling hides it and disabling shows it,
//      whichever came last.
//   3. After every layout the overlay covers the bounds less highlightableAreaInset.

#include <memory>

#include "platform/ui/button.hpp"
#include "platform/ui/layer.hpp"

namespace korvane {

class HighlightableButton : public platform::Button {
 public:
  static constexpr std::string_view typeName = "HighlightableButton";

  using platform::Button::Button;

  virtual double cornerRadius() const { return cornerRadius_; }  // points
  virtual void setCornerRadius(double radius);
  const platform::Color& highlightedColor() const { return highlightedColor_; }
  void setHighlightedColor(platform::Color color);
  const platform::EdgeInsets& highlightableAreaInset() const { return highlightableAreaInset_; }
  void setHighlightableAreaInset(const platform::EdgeInsets& inset);
  /// The overlay, made on first use (hidden, in the highlighted colour and corner radius).
  const std::shared_ptr<platform::Layer>& highlightedLayer();

  void setHighlighted(bool highlighted) override;
  void setEnabled(bool enabled) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

 protected:
  double storedCornerRadius() const { return cornerRadius_; }
  void storeCornerRadius(double radius) { cornerRadius_ = radius; }

 private:
  double cornerRadius_ = 6;  // points
  platform::Color highlightedColor_ = platform::Color::black().withAlpha(0.5);
  platform::EdgeInsets highlightableAreaInset_{3, 3, 3, 3};
  std::shared_ptr<platform::Layer> highlightedLayer_;
};

}  // namespace korvane
