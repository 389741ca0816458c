#pragma once

// DoubleOutlineButton: the live-trip start buttons: a highlightable button with two nested
// outlines, an outer back view (1 point inside, radius 9) and an inner top view (4 points
// inside, radius cornerRadius), both below the image and title.
//
// Made through create(), which builds the outline views once the button can own subviews.

#include <memory>

#include "app/kit/highlightable_button.hpp"

namespace korvane {

class DoubleOutlineButton : public HighlightableButton {
  struct Passkey {};

 public:
  static constexpr std::string_view typeName = "DoubleOutlineButton";
  static constexpr double backInset = 1;  // points
  static constexpr double topInset = 4;   // points

  static std::shared_ptr<DoubleOutlineButton> create(const platform::Rect& frame = {});
  DoubleOutlineButton(Passkey, const platform::Rect& frame);

  const platform::Color& backColor() const { return backColor_; }
  void setBackColor(platform::Color color);
  const platform::Color& topColor() const { return topColor_; }
  void setTopColor(platform::Color color);
  const std::shared_ptr<platform::View>& backView();
  const std::shared_ptr<platform::View>& topView();

  double cornerRadius() const override { return storedCornerRadius(); }
  void setCornerRadius(double radius) override;
  void layoutSubviews() override;

 private:
  void setUp();
  void pin(const std::shared_ptr<platform::View>& view, double inset);

  platform::Color backColor_ = platform::Color::black();
  platform::Color topColor_ = platform::Color::black();
  std::shared_ptr<platform::View> backView_;
  std::shared_ptr<platform::View> topView_;
};

}  // namespace korvane
