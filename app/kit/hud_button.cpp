/*
 * Dresses a nib-loaded button with a localised title, a white border, rounded corners and its
 * font. A radius set before awakeFromNib() is kept in the field and applied again there.
 */
#include "app/kit/hud_button.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"

namespace korvane {

void HUDButton::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  layer()->setCornerRadius(radius);
}

void HUDButton::awakeFromNib() {
  Button::awakeFromNib();
  setTitle(localized(LocalizationKey::actionHUD), platform::ControlState::normal);
  layer()->setCornerRadius(cornerRadius_);
  layer()->setBorderWidth(2);
  layer()->setBorderColor(platform::Color::white());
  titleLabel()->setFont(appFont("SFProRounded-Bold", 14));
}

}  // namespace korvane
