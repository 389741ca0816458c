#pragma once

#include "platform/ui/button.hpp"

namespace korvane {

/// The white-bordered button that opens the head-up display; its title is the localised "HUD".
class HUDButton : public platform::Button {
 public:
  static constexpr std::string_view typeName = "HUDButton";

  using platform::Button::Button;

  double cornerRadius() const { return cornerRadius_; }  // points
  void setCornerRadius(double radius);

  void awakeFromNib() override;

 private:
  double cornerRadius_ = 12;  // points
};

}  // namespace korvane
