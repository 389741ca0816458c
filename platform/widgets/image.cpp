/*
 * Turns an image recipe, either ready pixels or an asset name, into a display item whose pixels
 * are already recoloured for the environment. ImageView::resolve() fetches the pixels, settles on
 * a tint, a luminance copy or neither, and hands the result to an ImageNode, which measures and
 * draws without the environment. Modifiers leave an Image as it is and build a new one from a
 * changed copy of its recipe.
 */
#include "platform/widgets/image.hpp"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/foundation/fatal_error.hpp"
#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/resource_bundle.hpp"

namespace platform::widgets {
namespace {

using Pixels = std::shared_ptr<const platform::Image>;

/// A copy of `image` with each pixel made from the luminance of its stored (premultiplied)
/// channels and its alpha by `pixelOf`, which returns the new premultiplied ARGB.
template <typename PixelOf>
Pixels luminanceCopy(const platform::Image& image, PixelOf pixelOf) {
  const int width = image.pixelWidth();
  const int height = image.pixelHeight();
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo requires a flush before its pixels are read directly, and the mark_dirty call below
  // after they are written directly.
  cairo_surface_flush(image.surface());
  const unsigned char* from = cairo_image_surface_get_data(image.surface());
  unsigned char* to = cairo_image_surface_get_data(out);
  // Each surface has its own stride, because rows may be padded and the two need not agree.
  const int fromStride = cairo_image_surface_get_stride(image.surface());
  const int toStride = cairo_image_surface_get_stride(out);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t argb;
      // Copying a whole 32-bit word keeps cairo's native-endian layout, so the shifts find alpha
      // in the top byte on any machine. The row offset is widened before multiplying so that a
      // large image does not overflow an int.
      std::memcpy(&argb, from + static_cast<std::ptrdiff_t>(y) * fromStride + x * 4, sizeof argb);
      // The weights add up to 1, so the result stays within 0 to 255: opaque red gives 0.2126 *
      // 255 = 54.2, level 54. The min() below catches floating-point excess.
      const double luminance =
          0.2126 * ((argb >> 16) & 0xff) + 0.7152 * ((argb >> 8) & 0xff) + 0.0722 * (argb & 0xff);
      const auto level = static_cast<std::uint32_t>(std::lround(std::min(255.0, luminance)));
      const std::uint32_t mapped = pixelOf(level, argb >> 24);
      std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toStride + x * 4, &mapped, sizeof mapped);
    }
  }
  cairo_surface_mark_dirty(out);
  return platform::Image::adopt(out, image.scale());
}

/// The image as the vibrant mode draws it: white, each pixel's luminance times its alpha as its
/// alpha. Premultiplied channels make that the luminance of the stored values.
Pixels vibrantCopy(const platform::Image& image) {
  return luminanceCopy(image, [](std::uint32_t level, std::uint32_t) {
    // Four equal bytes are premultiplied white: opaque grey FF808080 becomes 80808080, and opaque
    // black vanishes entirely.
    return level << 24 | level << 16 | level << 8 | level;
  });
}

/// The image as the accented mode draws a picture outside the accented group: in greys, its
/// light and dark kept, so a map stays a map on the tinted backdrop instead of a white block.
Pixels desaturatedCopy(const platform::Image& image) {
  return luminanceCopy(image, [](std::uint32_t level, std::uint32_t alpha) {
    // The result is still valid premultiplied colour: no stored channel exceeds its alpha, so
    // their weighted mean does not either.
    return alpha << 24 | level << 16 | level << 8 | level;
  });
}

class ImageNode final : public detail::LayoutNode {
 public:
  ImageNode(std::string name, Pixels pixels, std::optional<platform::Color> tint, bool resizable)
      : name_(std::move(name)), pixels_(std::move(pixels)), tint_(tint), resizable_(resizable) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    // The tint is passed on as a record only. The pixels already carry it, so applying it again
    // when painting would tint twice.
    out.add(DisplayItem{ImageItem{name_, frame, pixels_, tint_}});
  }

 protected:
  Size measure(const ProposedSize& proposal) override {
    const Size own = pixels_->size();
    // Each open side falls back on its own: a resizable 40 by 20 image offered width 100 and no
    // height measures 100 by 20, so the aspect ratio is not kept.
    return resizable_ ? proposal.replacingUnspecified(own.width, own.height) : own;
  }

 private:
  std::string name_;
  Pixels pixels_;  // final
  std::optional<platform::Color> tint_;
  bool resizable_;
};

class ImageView final : public detail::ViewNode {
 public:
  explicit ImageView(Image::Recipe recipe) : recipe_(std::move(recipe)) {}

  void resolve(const EnvironmentValues& environment, detail::LayoutNodes& out) const override {
    Pixels pixels = recipe_.pixels;
    // Pixels in the recipe take precedence; the name is then just a label and no bundle is needed.
    if (!pixels) {
      if (!environment.bundle)
        fatalError("No bundle to look the image \"" + recipe_.name + "\" up in");
      pixels = environment.bundle->image(recipe_.name, environment.displayScale);
    }
    std::optional<platform::Color> tint;
    // Tested before the modes because a template image takes the foreground colour in all of them.
    // An ordinary image in full colour matches no branch and keeps its pixels as they are.
    if (recipe_.renderingMode == ImageRenderingMode::template_) {
      tint = detail::renderedColor(detail::foregroundColor(environment), environment);
    } else if (environment.widgetRenderingMode == WidgetRenderingMode::accented) {
      if (environment.isAccentable) {
        tint = detail::renderedColor(platform::Color::white(), environment);
      } else {
        pixels = desaturatedCopy(*pixels);
      }
    } else if (environment.widgetRenderingMode == WidgetRenderingMode::vibrant) {
      pixels = vibrantCopy(*pixels);
    }
    // The branches that set a tint make no luminance copy, so the two recolourings never stack.
    if (tint) pixels = pixels->tinted(*tint);
    out.push_back(
        std::make_unique<ImageNode>(recipe_.name, std::move(pixels), tint, recipe_.resizable));
  }

 private:
  Image::Recipe recipe_;
};

}  // namespace

Image::Image(std::string name) : Image(Recipe{std::move(name), nullptr}) {}

// The label fills the name's slot and shows up in the display list. Null pixels would turn it into
// an asset name to look up.
Image::Image(std::shared_ptr<const platform::Image> pixels, std::string label)
    : Image(Recipe{std::move(label), std::move(pixels)}) {}

Image::Image(Recipe recipe)
    : View(std::make_shared<ImageView>(recipe)), recipe_(std::move(recipe)) {}

std::optional<Image> Image::contentsOfFile(const std::filesystem::path& path) {
  Pixels pixels = platform::Image::readPNG(path);
  // Stopping here keeps a failed read from reaching the constructor, where null means an asset
  // lookup by name.
  if (!pixels) return std::nullopt;
  return Image(std::move(pixels), path.string());
}

Image Image::renderingMode(ImageRenderingMode mode) const {
  // Starting from the current recipe keeps earlier settings, so this and resizable() chain in
  // either order.
  Recipe recipe = recipe_;
  recipe.renderingMode = mode;
  return Image(std::move(recipe));
}

Image Image::resizable() const {
  Recipe recipe = recipe_;
  recipe.resizable = true;
  return Image(std::move(recipe));
}

}  // namespace platform::widgets
