#pragma once

// BorderedView: a view with a rounded one-point border centred on its outline (half a point
// inside, half outside), drawn by a border view kept behind every other subview.
//
// Made through create(), which installs the border view once the view can own subviews.

#include <memory>

#include "platform/ui/view.hpp"

namespace korvane {

class BorderedView : public platform::View {
 public:
  static constexpr std::string_view typeName = "BorderedView";
  static constexpr double borderOutset = 0.5;  // points the border view reaches past each edge

  using platform::View::View;
  static std::shared_ptr<BorderedView> create(const platform::Rect& frame = {});

  double cornerRadius() const { return cornerRadius_; }  // points
  void setCornerRadius(double radius);
  const platform::Color& borderColor() const { return borderColor_; }
  void setBorderColor(platform::Color color);
  /// The view that draws the border (made on first use).
  const std::shared_ptr<platform::View>& borderView();

  void layoutSubviews() override;

 protected:
  /// The construction steps: no border on the own layer, the border view installed, updated.
  void setUp();

 private:
  void installBorderView();
  void updateBorder();

  std::shared_ptr<platform::View> borderView_;
  double cornerRadius_ = 0;  // points
  platform::Color borderColor_ = platform::Color::clear();
};

}  // namespace korvane
