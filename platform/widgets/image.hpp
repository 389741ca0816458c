#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

enum class ImageRenderingMode {
  original,   // the image's own colours
  template_,  // its shape only, filled with the foreground colour
};

/// A picture: an image asset of the bundle or decoded pixels. It takes its own size unless made
/// resizable, when it stretches to fill what it is offered (the aspect ratio is not kept).
class Image : public View {
 public:
  /// The asset `name` of the environment's bundle, rasterised at the display scale.
  explicit Image(std::string name);
  /// Pixels decoded elsewhere; `label` names them in the display list.
  Image(std::shared_ptr<const platform::Image> pixels, std::string label);
  /// The PNG file at `path`, decoded now; nothing when it is missing or not a PNG.
  static std::optional<Image> contentsOfFile(const std::filesystem::path& path);

  Image renderingMode(ImageRenderingMode mode) const;
  /// Stretches the whole image (no cap insets) to the space it is offered.
  Image resizable() const;

  struct Recipe {
    std::string name;
    std::shared_ptr<const platform::Image> pixels;  // set: drawn as given, `name` is a label
    ImageRenderingMode renderingMode = ImageRenderingMode::original;
    bool resizable = false;
  };

 private:
  explicit Image(Recipe recipe);
  Recipe recipe_;
};

}  // namespace platform::widgets
