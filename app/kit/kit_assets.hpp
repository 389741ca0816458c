#pragma once

// The packaged image assets and fonts as the kit's views reach them: by ImageKeys or asset name,
// and by font name. Both catalogues load once, on first use, from the resources folder; a
// missing image or font is a packaging error and stops the program. An image is the same for
// every device: a view draws it at the scale of the window it is shown in.

#include <memory>
#include <optional>
#include <string_view>

#include "app/kit/image_keys.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/image.hpp"

namespace korvane {

/// The image of an asset key.
std::shared_ptr<const platform::Image> image(ImageKeys key);
/// The image of an asset name; stops the program when there is none.
std::shared_ptr<const platform::Image> imageNamed(std::string_view name);
/// The image of an asset name, or nullptr when the package has none.
std::shared_ptr<const platform::Image> imageNamedIfPresent(std::string_view name);
/// The font `name` of resources/fonts.json at `pointSize`; an unknown name stops the program.
platform::Font appFont(std::string_view name, double pointSize);
/// The font, or nothing when resources/fonts.json does not name it.
std::optional<platform::Font> appFontIfPresent(std::string_view name, double pointSize);

}  // namespace korvane
