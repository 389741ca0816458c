#pragma once

// Layer: a rectangle of drawn content with its own geometry, appearance and sublayers.
//
// Every view is backed by one layer; the view's frame, bounds, center and transform live here,
// and the subviews' layers are sublayers of the view's layer in the same order as the
// subviews, so a sublayer added by hand sits above the subviews present at that moment.
//
// Invariants:
//   1. frame() is derived: the bounds, placed so that anchorPoint lands on position, then
//      transformed about the anchor. Setting the frame with an identity transform sets bounds
//      size and position; with another transform it moves the position only.
//   2. A layer has at most one superlayer; adding it elsewhere removes it from the old one.
//   3. The mask layer is not a sublayer: it is drawn only to take its alpha.
//   4. When the bounds size changes, the owning view (if any) is told, so it can autoresize
//      its subviews and ask for layout.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/ui/option_set.hpp"

namespace platform {

class GraphicsContext;
class Image;
class View;

/// Corners that round when a corner radius is set (the platform's own bit values).
enum class CornerMask : std::uint32_t {
  none = 0,
  topLeft = 1,      // min x, min y
  topRight = 2,     // max x, min y
  bottomLeft = 4,   // min x, max y
  bottomRight = 8,  // max x, max y
  all = 15,
};
template <>
struct IsOptionSet<CornerMask> : std::true_type {};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> create() { return std::shared_ptr<Layer>(new Layer()); }
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // --- geometry (points, in the superlayer's coordinates unless said) ---
  Rect frame() const;
  void setFrame(const Rect& frame);
  /// The layer's own coordinate space: origin is what shows at the top-left corner.
  const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  const Point& position() const { return position_; }
  void setPosition(Point position);
  /// Unit coordinates of the point that sits at position(); (0.5, 0.5) is the centre.
  const Point& anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point anchor);
  const AffineTransform& affineTransform() const { return transform_; }
  void setAffineTransform(const AffineTransform& transform);
  /// The map from this layer's bounds space to the superlayer's space.
  AffineTransform transformToSuperlayer() const;

  // --- appearance ---
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  double cornerRadius() const { return cornerRadius_; }  // points
  void setCornerRadius(double radius) { cornerRadius_ = radius < 0 ? 0 : radius; }
  CornerMask maskedCorners() const { return maskedCorners_; }
  void setMaskedCorners(CornerMask corners) { maskedCorners_ = corners; }
  double borderWidth() const { return borderWidth_; }  // points, drawn inside the bounds
  void setBorderWidth(double width) { borderWidth_ = width < 0 ? 0 : width; }
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(Color color) { borderColor_ = color; }
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color) { shadowColor_ = color; }
  double shadowOpacity() const { return shadowOpacity_; }  // 0..1; 0 draws no shadow
  void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
  const Size& shadowOffset() const { return shadowOffset_; }  // points
  void setShadowOffset(Size offset) { shadowOffset_ = offset; }
  double shadowRadius() const { return shadowRadius_; }  // points of blur
  void setShadowRadius(double radius) { shadowRadius_ = radius; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }
  /// An image drawn to fill the bounds, under any custom drawing.
  const std::shared_ptr<const Image>& contents() const { return contents_; }
  void setContents(std::shared_ptr<const Image> image) { contents_ = std::move(image); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // --- tree ---
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  /// Adds on top of every sublayer.
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
  void insertSublayer(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& below);
  void removeFromSuperlayer();
  std::optional<std::size_t> indexOfSublayer(const Layer* layer) const;

  // --- the view this layer backs, if any ---
  View* delegateView() const { return view_; }

  // --- drawing ---
  /// Draws this layer's own content (not sublayers) into its bounds space: the contents image,
  /// then the owning view's draw(). Subclasses such as gradient layers draw themselves.
  virtual void drawContent(GraphicsContext& context);
  /// Draws the layer and its sublayers into the context, in this layer's bounds space.
  void render(GraphicsContext& context);
  bool needsDisplay() const { return needsDisplay_; }
  /// Says the drawn content changed: marks the layer and stamps a new content version.
  void setNeedsDisplay();
  void clearNeedsDisplay() { needsDisplay_ = false; }
  /// A stamp no other layer, and no earlier content of this one, has had: a renderer that kept
  /// this layer's pixels compares it to know whether they are stale.
  std::uint64_t contentVersion() const { return contentVersion_; }

  /// Animations are applied at once, so there is nothing in flight to remove.
  void removeAllAnimations() {}
  /// Records a transition ("fade", "push", ...) in the animation log.
  void addTransition(std::string type, double duration);

 protected:
  Layer();

 private:
  friend class View;
  void attach(const std::shared_ptr<Layer>& layer, std::size_t index);
  /// Tells the view the layer backs that it moved or changed shape (its safe area may change).
  void placementChanged();

  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5, 0.5};
  AffineTransform transform_;
  std::optional<Color> backgroundColor_;
  double opacity_ = 1;
  bool hidden_ = false;
  double cornerRadius_ = 0;
  CornerMask maskedCorners_ = CornerMask::all;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  std::optional<Color> shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  bool masksToBounds_ = false;
  std::shared_ptr<Layer> mask_;
  std::shared_ptr<const Image> contents_;
  std::string name_;
  std::weak_ptr<Layer> superlayer_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  View* view_ = nullptr;  // the owning view; it outlives its layer's use as a view layer
  bool needsDisplay_ = true;
  std::uint64_t contentVersion_;
};

/// A layer that fills its bounds with a linear gradient.
class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> create() {
    return std::shared_ptr<GradientLayer>(new GradientLayer());
  }

  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    setNeedsDisplay();
  }
  /// Stops from 0 to 1, one per colour; empty spreads the colours evenly.
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> locations) {
    locations_ = std::move(locations);
    setNeedsDisplay();
  }
  /// Unit coordinates in the bounds; the default runs top to bottom.
  const Point& startPoint() const { return startPoint_; }
  void setStartPoint(Point point) {
    startPoint_ = point;
    setNeedsDisplay();
  }
  const Point& endPoint() const { return endPoint_; }
  void setEndPoint(Point point) {
    endPoint_ = point;
    setNeedsDisplay();
  }

  void drawContent(GraphicsContext& context) override;

 protected:
  GradientLayer() = default;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace platform
