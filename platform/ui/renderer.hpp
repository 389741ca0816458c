#pragma once

// Renderer: paints a view tree (its layer tree) into an image or a PNG file.
//
// Paint order of every layer, in its own bounds space, after its transform and position are
// applied and with its opacity taken as a group:
//   shadow, background (rounded), [clip to the rounded bounds when masking]
//   contents image, the view's own draw(), sublayers (subviews among them) in order,
//   [end clip], border (inside the bounds), then the mask's alpha, if any, cuts the whole.
// Hidden layers and layers at opacity 0 paint nothing. Layout runs before painting.
//
// A window keeps its last frame: rendering it again repaints only what changed since (see
// FrameRenderer), with the same pixels a full paint gives.

#include <filesystem>
#include <memory>

#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"

namespace platform {

class GraphicsContext;
class Layer;
class View;
class Window;

class Renderer {
 public:
  /// The view's bounds, at `scale` pixels per point, on a transparent canvas. The view's own
  /// position and transform are not applied; its opacity is.
  static std::shared_ptr<const Image> render(View& view, double scale);
  /// The window at its screen's scale (1 without a screen), over black: a screen has no
  /// transparency. Only what changed since the window's last frame is painted again.
  static std::shared_ptr<const Image> render(Window& window);
  /// A layer's bounds (the layer alone, without the view it may back being laid out).
  static std::shared_ptr<const Image> render(Layer& layer, double scale);

  /// Draws the view's whole tree into `rect` of `context` (user-space points), its bounds scaled
  /// to fill the rectangle, as laid out now: pending layout is not run first.
  static void drawHierarchy(View& view, const Rect& rect, GraphicsContext& context);

  static bool writePNG(View& view, double scale, const std::filesystem::path& path);
  static bool writePNG(Window& window, const std::filesystem::path& path);
};

}  // namespace platform
