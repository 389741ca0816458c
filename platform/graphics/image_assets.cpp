#include "platform/graphics/image_assets.hpp"

#include <librsvg/rsvg.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/result.hpp"
#include "platform/graphics/cairo_handles.hpp"

namespace platform {

ImageAssets::ImageAssets(std::filesystem::path directory, double scale)
    : directory_(std::move(directory)), scale_(scale) {}

namespace {

// A parsed SVG file and its intrinsic size.
struct ParsedSVG {
  detail::GObjectHandle<RsvgHandle> handle;
  double width = 0;   // CSS pixels, taken as points
  double height = 0;  // CSS pixels

  // The size at `scale`: the intrinsic size times the scale, rounded up to whole pixels.
  int pixelWidth(double scale) const { return static_cast<int>(std::ceil(width * scale - 1e-9)); }
  int pixelHeight(double scale) const { return static_cast<int>(std::ceil(height * scale - 1e-9)); }
};

// The SVG file parsed.
Result<ParsedSVG, std::string> loadSVGAsset(const std::filesystem::path& file, double scale) {
  auto fail = [](std::string message) { return Failure{std::move(message)}; };
  GError* rawError = nullptr;
  ParsedSVG svg;
  svg.handle.reset(rsvg_handle_new_from_file(file.c_str(), &rawError));
  detail::ErrorHandle loadError(rawError);
  if (!svg.handle) return fail(loadError ? loadError->message : "cannot read the file");

  if (!rsvg_handle_get_intrinsic_size_in_pixels(svg.handle.get(), &svg.width, &svg.height)) {
    // No width and height attributes: fall back on the view box.
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(svg.handle.get(), nullptr, nullptr, nullptr, nullptr,
                                         &hasViewBox, &viewBox);
    if (!hasViewBox) return fail("no size and no view box");
    svg.width = viewBox.width;
    svg.height = viewBox.height;
  }
  if (!(svg.width > 0 && svg.height > 0 && scale > 0)) return fail("empty size");
  return svg;
}

// The SVG drawn at `scale` into a new surface of its pixel size, or why librsvg cannot draw it.
Result<detail::SurfaceHandle, std::string> renderSVGAsset(const ParsedSVG& svg, double scale) {
  detail::SurfaceHandle surface(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, svg.pixelWidth(scale), svg.pixelHeight(scale)));
  detail::ContextHandle cr(cairo_create(surface.get()));
  cairo_scale(cr.get(), scale, scale);
  RsvgRectangle viewport{0, 0, svg.width, svg.height};
  GError* renderError = nullptr;
  const bool rendered =
      rsvg_handle_render_document(svg.handle.get(), cr.get(), &viewport, &renderError);
  detail::ErrorHandle renderErrorHandle(renderError);
  if (!rendered) return std::string(renderError ? renderError->message : "cannot render");
  return surface;
}

// The SVG at `scale`, parsed now and drawn when first used: most assets a launch looks up are
// never drawn (screens not shown, a headless run), and drawing them was most of their cost. Shown
// at another scale, it is drawn anew from the same parse.
std::shared_ptr<const Image> drawnWhenUsed(ParsedSVG parsed, double scale,
                                           std::function<void(const std::string&)> cannotDraw) {
  // Drawings at several scales may be made on several threads: they take turns with the handle.
  struct Shared {
    explicit Shared(ParsedSVG parsed) : svg(std::move(parsed)) {}
    ParsedSVG svg;
    std::mutex drawing;
  };
  auto shared = std::make_shared<Shared>(std::move(parsed));
  auto draw = [shared, cannotDraw](double at) {
    const ParsedSVG& svg = shared->svg;
    return Image::deferred(svg.pixelWidth(at), svg.pixelHeight(at), at, [shared, at, cannotDraw] {
      std::lock_guard lock(shared->drawing);
      Result<detail::SurfaceHandle, std::string> drawn = renderSVGAsset(shared->svg, at);
      if (!drawn) cannotDraw(drawn.error());
      return drawn->release();
    });
  };
  return draw(scale)->redrawnAtOtherScales(draw);
}

}  // namespace

std::shared_ptr<const Image> ImageAssets::imageIfPresent(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(name); found != cache_.end()) return found->second;
  std::filesystem::path file = directory_ / (std::string(name) + ".svg");
  if (!std::filesystem::exists(file)) return nullptr;
  Result<ParsedSVG, std::string> svg = loadSVGAsset(file, scale_);
  auto cannotDraw = [name = std::string(name)](const std::string& why) {
    fatalError("Image asset \"" + name + "\" cannot be drawn: " + why);
  };
  if (!svg) cannotDraw(svg.error());
  auto image = drawnWhenUsed(std::move(svg).value(), scale_, std::move(cannotDraw));
  cache_.emplace(std::string(name), image);
  return image;
}

std::shared_ptr<const Image> ImageAssets::image(std::string_view name) const {
  auto image = imageIfPresent(name);
  if (!image) {
    fatalError("Missing image asset \"" + std::string(name) + "\" in " + directory_.string());
  }
  return image;
}

}  // namespace platform
