#pragma once

// FrameRenderer: the frames of one window, each repainting only what changed since the last.
//
// The renderer keeps the last frame's pixels and a record of every layer it painted: the
// layer's transform to the frame's pixels, the properties that decide its own pixels, the
// version of its drawn content (Layer::contentVersion()), and the area it covered in pixels,
// alone and with its sublayers. A new frame walks the tree and compares each layer with its
// record. The damage is the old and the new area of each layer that changed, and the old area of
// each layer that left the tree or was hidden. Only the damaged pixels are cleared and painted
// again, through the whole tree with the layers outside the damage left out, each damaged rect
// on a canvas of its own size (a clip would shade antialiased edges a little differently), so
// the frame is pixel for pixel the one a full paint gives (an image drawn turned or scaled
// comes from its resampled pixels, the same for a band as for the whole: see ResampledPixels);
// an unchanged frame costs the walk.
//
// A layer's area is measured by painting its own content into a recording surface and taking
// the extents of what was drawn, so text or shadows past the bounds are covered. The ink is kept
// in the layer's own space (LayerInk): a layer that only moves or turns, as a needle does every
// second, has its ink mapped to the new place rather than measured again.
//
// Invariants:
//  1. A record describes its layer as painted in the last frame. A layer without one (new,
//     shown again, moved into this window) damages only its new area; its old one, if it had
//     one, was damaged when it left.
//  2. A layer's own pixels change only with one of the recorded properties or a new content
//     version (every setNeedsDisplay() stamps a version no layer had before).
//  3. A change that reaches the sublayers (opacity, clip, mask, the order of the sublayers)
//     damages the whole subtree, old areas and new.
//  4. The image of a frame shares the renderer's pixels. The next frame paints on them only
//     when no image holds them any more; otherwise it starts from a copy, so an image handed
//     out never changes.
//  5. The first frame, and a frame of another pixel size, paints everything.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/layer_ink.hpp"

namespace platform {

class FrameRenderer {
 public:
  FrameRenderer();
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  /// The root layer's bounds at `scale` pixels per point over black (a screen has no
  /// transparency); the root's own position and transform are not applied, its opacity is.
  std::shared_ptr<const Image> render(Layer& root, double scale);

  /// The pixel rects the last frame painted (none when nothing changed).
  const std::vector<cairo_rectangle_int_t>& lastDamage() const { return lastDamage_; }

 private:
  class Damage;
  /// What decides a layer's own pixels, besides its transform.
  struct Appearance {
    Rect bounds;
    double opacity = 1;
    std::optional<Color> background;
    double cornerRadius = 0;
    CornerMask corners = CornerMask::all;
    double borderWidth = 0;
    Color borderColor;
    std::optional<Color> shadowColor;
    double shadowOpacity = 0;
    Size shadowOffset;
    double shadowRadius = 0;
    bool masksToBounds = false;
    const Layer* mask = nullptr;  // a mask that paints
    bool hiddenMask = false;      // a mask that paints nothing, so nothing of the layer shows
    std::shared_ptr<const Image> contents;  // held, so a new image never reuses its address
    std::uint64_t contentVersion = 0;
    bool operator==(const Appearance&) const = default;
  };
  struct Record {
    std::uint64_t frame = 0;  // the frame that painted the layer
    cairo_matrix_t toPixels;  // the layer's bounds space to the frame's pixels
    Appearance appearance;
    std::vector<const Layer*> sublayers;
    cairo_rectangle_int_t ownArea{};      // what the layer paints itself, clipped by ancestors
    cairo_rectangle_int_t subtreeArea{};  // with its sublayers
    LayerInk ink;                         // ownArea before the clip, in the layer's own space
  };

  static Appearance appearanceOf(const Layer& layer);
  /// Whether a layer counts as changed whatever its record says (an ancestor's change reaches it).
  enum class Change { asRecorded, forced };
  cairo_rectangle_int_t visit(Layer& layer, const cairo_matrix_t& toPixels,
                              const cairo_rectangle_int_t& clip, Change change, Damage& damage);
  bool maskChanged(Layer& mask, const cairo_matrix_t& ownerToPixels);
  void sweepUnvisited(Damage& damage);
  bool paintsOutside(const Layer& layer, const cairo_rectangle_int_t& area) const;
  void makePixelsWritable();
  void paint(Layer& root, double scale, cairo_surface_t* target,
             const cairo_rectangle_int_t& area) const;
  void repaint(Layer& root, double scale, const Damage& damage);

  std::uint64_t frame_ = 0;
  int width_ = 0;   // pixels of the current frame
  int height_ = 0;  // pixels
  double scale_ = 0;
  detail::SurfaceHandle pixels_;  // the last frame; images handed out hold references to it
  std::unordered_map<const Layer*, Record> records_;
  std::vector<cairo_rectangle_int_t> lastDamage_;
};

}  // namespace platform
