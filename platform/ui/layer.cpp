/*
 * Computes a layer's geometry, keeps its place in the layer tree and draws its content. The
 * geometry setters ignore an equal value, store a new one and then report to the owning view, if
 * there is one; the frame is worked out from bounds, anchor, position and transform at each read.
 * Superlayers hold their sublayers strongly and are pointed back to weakly, and the adding and
 * inserting calls meet in attach(), which detaches a layer before placing it.
 */
#include "platform/ui/layer.hpp"

#include <algorithm>
#include <atomic>

#include "platform/graphics/gradient.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

// One counter serves all layers, so a stamp is unique across them. Relaxed ordering is enough
// because only the increment itself has to be atomic.
std::uint64_t newContentVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Layer::Layer() : contentVersion_(newContentVersion()) {}

Layer::~Layer() {
  for (auto& sublayer : sublayers_) sublayer->superlayer_.reset();
}

AffineTransform Layer::transformToSuperlayer() const {
  // Bounds space -> anchor-relative space -> transformed -> placed at position.
  const double ax = bounds_.origin.x + anchorPoint_.x * bounds_.size.width;
  const double ay = bounds_.origin.y + anchorPoint_.y * bounds_.size.height;
  // With bounds of 100 by 50 at the origin, a centred anchor and position (200, 100), the corner
  // (0, 0) goes to (-50, -25), through the transform, and with an identity one ends at (150, 75).
  return AffineTransform::translation(-ax, -ay)
      .concatenating(transform_)
      .concatenating(AffineTransform::translation(position_.x, position_.y));
}

Rect Layer::frame() const {
  if (!transform_.isIdentity()) return transformToSuperlayer().apply(bounds_);
  // Untransformed, the frame is the bounds moved: the general path's own sums, without the
  // matrices, since every layout pass reads every frame.
  const double tx = position_.x - (bounds_.origin.x + anchorPoint_.x * bounds_.size.width);
  const double ty = position_.y - (bounds_.origin.y + anchorPoint_.y * bounds_.size.height);
  const double x0 = bounds_.minX() + tx;
  const double y0 = bounds_.minY() + ty;
  return Rect::make(x0, y0, (bounds_.maxX() + tx) - x0, (bounds_.maxY() + ty) - y0);
}

void Layer::setFrame(const Rect& frame) {
  const Rect f = frame.standardized();
  if (transform_.isIdentity()) {
    // Starting from a copy keeps the bounds origin, so resizing does not shift what shows at the
    // top-left corner.
    Rect b = bounds_;
    b.size = f.size;
    // The position goes first, so the frame is already final when setBounds() tells the view its
    // size changed. A frame of (10, 20, 100, 50) with a centred anchor gives position (60, 45).
    setPosition(Point{f.origin.x + anchorPoint_.x * f.size.width,
                      f.origin.y + anchorPoint_.y * f.size.height});
    setBounds(b);
  } else {
    // The frame of a transformed layer is its bounding box; only its centre can be honoured.
    const Rect current = this->frame();
    setPosition(
        Point{position_.x + f.midX() - current.midX(), position_.y + f.midY() - current.midY()});
  }
}

void Layer::setBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  const Size oldSize = bounds_.size;
  bounds_ = bounds;
  placementChanged();
  // A new origin alone only reports placement; a new size also marks the layer for display and
  // hands the view the old size.
  if (oldSize != bounds.size) {
    needsDisplay_ = true;
    if (view_ != nullptr) view_->layerBoundsSizeChanged(oldSize);
  }
}

void Layer::setPosition(Point position) {
  if (position == position_) return;
  position_ = position;
  placementChanged();
}

void Layer::setAnchorPoint(Point anchor) {
  if (anchor == anchorPoint_) return;
  anchorPoint_ = anchor;
  placementChanged();
}

void Layer::setAffineTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  transform_ = transform;
  placementChanged();
}

void Layer::placementChanged() {
  if (view_ != nullptr) view_->layerPlacementChanged();
}

void Layer::setNeedsDisplay() {
  needsDisplay_ = true;
  contentVersion_ = newContentVersion();
}

void Layer::setOpacity(double opacity) {
  opacity_ = std::clamp(opacity, 0.0, 1.0);
}

void Layer::attach(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  auto keep = layer;  // it may be held only by its old superlayer
  keep->removeFromSuperlayer();
  // Clamped after the removal, which shortens the list when the layer was already here: moving the
  // first of three to index 3 lands it at 2, on top.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = weak_from_this();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  attach(layer, sublayers_.size() + 1);
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
  attach(layer, index);
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer,
                           const std::shared_ptr<Layer>& below) {
  auto keep = layer;
  // Removed before the lookup so the index fits the shortened list: in A, B, C, putting A below C
  // finds C at 1 and gives B, A, C. If the reference layer is not found, the layer goes on top.
  keep->removeFromSuperlayer();
  const auto index = indexOfSublayer(below.get());
  attach(keep, index.value_or(sublayers_.size()));
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  auto& list = parent->sublayers_;
  // This may release the last reference to the layer, so its members are not touched afterwards.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const std::shared_ptr<Layer>& l) { return l.get() == this; }),
             list.end());
}

std::optional<std::size_t> Layer::indexOfSublayer(const Layer* layer) const {
  for (std::size_t i = 0; i < sublayers_.size(); ++i) {
    if (sublayers_[i].get() == layer) return i;
  }
  return std::nullopt;
}

void Layer::addTransition(std::string type, double duration) {
  Animator::main().recordTransition(std::move(type), duration);
}

void Layer::drawContent(GraphicsContext& context) {
  if (contents_) context.drawImage(*contents_, bounds_);
  if (view_ != nullptr) view_->draw(context, bounds_);
}

void GradientLayer::drawContent(GraphicsContext& context) {
  const Rect b = bounds();
  if (!colors_.empty()) {
    LinearGradient gradient;
    gradient.stops.colors = colors_;
    gradient.stops.locations = locations_;
    gradient.start = Point{b.x() + startPoint_.x * b.width(), b.y() + startPoint_.y * b.height()};
    gradient.end = Point{b.x() + endPoint_.x * b.width(), b.y() + endPoint_.y * b.height()};
    gradient.extent = GradientExtent{true, true};
    context.saveGState();
    // The clip confines the gradient to the bounds, and restoring the state lifts it before the
    // base class draws the image and the view's content over the gradient.
    context.clip(b);
    context.drawLinearGradient(gradient);
    context.restoreGState();
  }
  Layer::drawContent(context);
}

}  // namespace platform
