/*
 * Applies the platform's readable-colour choice separately to the light and dark values of the
 * ground.
 */
#include "app/kit/editable_text.hpp"

#include "platform/graphics/color_contrast.hpp"

namespace korvane {

platform::DynamicColor editableTextColor(const platform::DynamicColor& ground) {
  return {platform::readableTextColor(ground.light), platform::readableTextColor(ground.dark)};
}

}  // namespace korvane
