/*
 * Maintains a tree of views over a matching tree of layers: geometry is read from and written to
 * the layer, a superview owns its subviews, and each subview points back weakly. A change marks a
 * view and the chain above it, and a later pass walks down from the top only into marked views or
 * those whose inputs differ. Hierarchy changes update the subview list, the back pointer and the
 * layer order together, and moves between windows are announced before and after. Safe areas,
 * traits, tint and coordinate conversions are worked out from the ancestors.
 */
#include "platform/ui/view.hpp"

#include <algorithm>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/gesture_recognizer.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

constexpr double kMinimumHitAlpha = 0.01;

// Shares a change of the superview's length among the flexible parts of one axis, in
// proportion to their current lengths (evenly when they are all zero).
void resizeAxis(double oldLength, double newLength, double& origin, double& length, bool flexMin,
                bool flexSize, bool flexMax) {
  const double delta = newLength - oldLength;
  const int count = int(flexMin) + int(flexSize) + int(flexMax);
  // With no flexible part the view keeps its origin and length, so the far margin absorbs the
  // whole change.
  if (delta == 0 || count == 0) return;
  const double minMargin = origin;
  // Needs the old origin and length, so it is taken before either is changed below. The far margin
  // has no output of its own: it is what remains.
  const double maxMargin = oldLength - origin - length;
  // Example: the superview grows from 100 to 200 around a part at 10 with length 30, with the near
  // margin and the size flexible. The total is 40, so the origin gains 100 * 10 / 40 = 25 and the
  // length 75. The result is 35 and 105, and the far margin stays 60.
  const double total =
      (flexMin ? minMargin : 0) + (flexSize ? length : 0) + (flexMax ? maxMargin : 0);
  auto share = [&](double part) { return total != 0 ? delta * part / total : delta / count; };
  const double originShift = flexMin ? share(minMargin) : 0;
  const double lengthChange = flexSize ? share(length) : 0;
  origin += originShift;
  length += lengthChange;
}

}  // namespace

// Returns where content of the given size lands, in the coordinates of `bounds`. The result is not
// clipped: modes that keep the content's size, and the aspect fill, can reach outside the bounds.
Rect contentRect(ContentMode mode, const Rect& bounds, Size content) {
  const double w = content.width;
  const double h = content.height;
  switch (mode) {
    case ContentMode::scaleToFill:
    case ContentMode::redraw:
      return bounds;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
      // Empty content has no aspect ratio, and the divisions below would be by zero.
      if (w <= 0 || h <= 0) return bounds;
      const double sx = bounds.width() / w;
      const double sy = bounds.height() / h;
      // The smaller scale fits both sides inside, the larger covers both. For 50 x 50 content in
      // 100 x 50 bounds at the origin the scales are 2 and 1: fit gives 50 x 50 at (25, 0), fill
      // gives 100 x 100 at (0, -25).
      const double s = mode == ContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return Rect::make(bounds.midX() - w * s / 2, bounds.midY() - h * s / 2, w * s, h * s);
    }
    case ContentMode::center:
      return Rect::make(bounds.midX() - w / 2, bounds.midY() - h / 2, w, h);
    case ContentMode::top:
      return Rect::make(bounds.midX() - w / 2, bounds.minY(), w, h);
    case ContentMode::bottom:
      return Rect::make(bounds.midX() - w / 2, bounds.maxY() - h, w, h);
    case ContentMode::left:
      return Rect::make(bounds.minX(), bounds.midY() - h / 2, w, h);
    case ContentMode::right:
      return Rect::make(bounds.maxX() - w, bounds.midY() - h / 2, w, h);
    case ContentMode::topLeft:
      return Rect::make(bounds.minX(), bounds.minY(), w, h);
    case ContentMode::topRight:
      return Rect::make(bounds.maxX() - w, bounds.minY(), w, h);
    case ContentMode::bottomLeft:
      return Rect::make(bounds.minX(), bounds.maxY() - h, w, h);
    case ContentMode::bottomRight:
      return Rect::make(bounds.maxX() - w, bounds.maxY() - h, w, h);
  }
  return bounds;
}

View::View() : View(Layer::create(), Rect{}) {}

View::View(const Rect& frame) : View(Layer::create(), frame) {}

View::View(std::shared_ptr<Layer> layer, const Rect& frame) : layer_(std::move(layer)) {
  // The first thread to make interface becomes main unless a run loop already says otherwise.
  RunLoop::main();
  layer_->view_ = this;
  layer_->setFrame(frame);
}

View::~View() {
  // The layer is shared and may outlive the view, so its raw back pointer has to be cleared. The
  // check leaves the pointer alone if the layer has come to belong to another view.
  if (layer_ && layer_->view_ == this) layer_->view_ = nullptr;
}

// --- animations ---

void View::animate(TimeInterval duration, TimeInterval delay, AnimationOptions options,
                   const std::function<void()>& animations, Animator::Completion completion) {
  Animator::main().animate(duration, delay, options, animations, std::move(completion));
}

void View::animate(TimeInterval duration, const std::function<void()>& animations,
                   Animator::Completion completion) {
  Animator::main().animate(duration, animations, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
  Animator::main().performWithoutAnimation(actions);
}

// --- geometry ---

void View::setFrame(const Rect& frame) {
  assertMainThread();
  layer_->setFrame(frame);
}

void View::setBounds(const Rect& bounds) {
  assertMainThread();
  layer_->setBounds(bounds);
}

// Lets a layout pass reach this view without setting needsLayout_: the pass derives the safe area
// again, and layoutSubviews runs only if the insets turn out different or the view was marked
// anyway.
void View::layerPlacementChanged() {
  placementChanged_ = true;
  markAncestorsForLayout();
}

void View::markAncestorsForLayout() {
  // Stops at the first view already marked: the views above it are marked too.
  for (auto v = superview(); v && !v->subtreeNeedsLayout_; v = v->superview()) {
    v->subtreeNeedsLayout_ = true;
  }
}

// Autoresizing comes first because it needs the old size. The view's own layout is only marked
// here, so the layoutSubviews that runs later has the last word on the subviews' frames.
void View::layerBoundsSizeChanged(Size oldSize) {
  const Size newSize = layer_->bounds().size;
  if (autoresizesSubviews_) autoresizeSubviews(oldSize, newSize);
  setNeedsLayout();
  boundsSizeDidChange(oldSize);
}

void View::autoresizeSubviews(Size oldSize, Size newSize) {
  // Walks a copy, because resizing a subview can run overridden hooks that change the subview
  // list.
  for (const auto& sub : std::vector(subviews_)) {
    const AutoresizingMask mask = sub->autoresizingMask_;
    if (mask == AutoresizingMask::none) continue;
    const Rect old = sub->frame();
    double x = old.x(), width = old.width(), y = old.y(), height = old.height();
    resizeAxis(oldSize.width, newSize.width, x, width,
               contains(mask, AutoresizingMask::flexibleLeftMargin),
               contains(mask, AutoresizingMask::flexibleWidth),
               contains(mask, AutoresizingMask::flexibleRightMargin));
    resizeAxis(oldSize.height, newSize.height, y, height,
               contains(mask, AutoresizingMask::flexibleTopMargin),
               contains(mask, AutoresizingMask::flexibleHeight),
               contains(mask, AutoresizingMask::flexibleBottomMargin));
    const Rect updated = Rect::make(x, y, width, height);
    if (updated == old) continue;
    if (sub->transform().isIdentity()) {
      sub->setFrame(updated);
    } else {
      // A transformed view keeps its transform: move its centre, resize its bounds.
      Rect b = sub->bounds();
      b.size = Size{b.width() + width - old.width(), b.height() + height - old.height()};
      sub->setBounds(b);
      // The centre moves by the distance between the centres of the two boxes: a box at x 10 that
      // grows from width 20 to 30 has its middle go from 20 to 25, so the centre moves 5.
      const Point c = sub->center();
      sub->setCenter(Point{c.x + updated.midX() - old.midX(), c.y + updated.midY() - old.midY()});
    }
  }
}

// Builds the map from this view's coordinates to those of its topmost ancestor, adding one
// placement per step, innermost first. The root's own placement is left out, since the result is
// in the root's coordinates; `root`, if given, receives that ancestor.
AffineTransform View::transformToRoot(const View** root) const {
  AffineTransform t;
  const View* v = this;
  for (auto sup = v->superview(); sup; sup = v->superview()) {
    t = t.concatenating(v->layer_->transformToSuperlayer());
    v = sup.get();
  }
  if (root != nullptr) *root = v;
  return t;
}

// Goes up to this view's root and then down to `space` by inverting that view's own path up. A
// null `space` means the coordinates of the root.
AffineTransform View::transformTo(const View* space) const {
  const View* rootA = nullptr;
  const AffineTransform up = transformToRoot(&rootA);
  if (space == nullptr) return up;
  const View* rootB = nullptr;
  const AffineTransform other = space->transformToRoot(&rootB);
  AffineTransform toB = up;
  if (rootA != rootB) {
    // Separate trees (two windows): meet in the space both roots are placed in.
    toB = up.concatenating(rootA->layer_->transformToSuperlayer());
    const auto back = rootB->layer_->transformToSuperlayer().inverted();
    toB = toB.concatenating(back.value_or(AffineTransform::identity()));
  }
  // If something on the way down is collapsed there is no inverse, and the result stays in the
  // coordinates of the root above `space`.
  const auto down = other.inverted();
  return toB.concatenating(down.value_or(AffineTransform::identity()));
}

Point View::convert(Point point, const View* to) const {
  return transformTo(to).apply(point);
}

// A null `from` means the root's coordinates, mirroring convert() with a null target. If the path
// up cannot be inverted, the point comes back unchanged.
Point View::convertFrom(Point point, const View* from) const {
  if (from == nullptr) {
    const auto inverse = transformToRoot(nullptr).inverted();
    return inverse ? inverse->apply(point) : point;
  }
  return from->convert(point, this);
}

Rect View::convert(const Rect& rect, const View* to) const {
  return transformTo(to).apply(rect);
}

Rect View::convertFrom(const Rect& rect, const View* from) const {
  if (from == nullptr) {
    const auto inverse = transformToRoot(nullptr).inverted();
    return inverse ? inverse->apply(rect) : rect;
  }
  return from->convert(rect, this);
}

// --- appearance ---

void View::setHidden(bool hidden) {
  layer_->setHidden(hidden);
}

// Setting what is already there repaints nothing: screens set their colours on every update.
void View::setBackgroundColor(std::optional<Color> color) {
  // A dynamic colour that currently resolves to the same value must still be dropped, or the next
  // change of traits would overwrite the fixed colour.
  if (!dynamicBackground_ && color == layer_->backgroundColor()) return;
  dynamicBackground_.reset();
  layer_->setBackgroundColor(color);
  setNeedsDisplay();
}

void View::setBackgroundColor(const DynamicColor& color) {
  if (dynamicBackground_ == color) return;  // its resolved colour follows the traits already
  dynamicBackground_ = color;
  // Resolved at once for the current traits; later changes of appearance arrive through
  // updateTraitsInSubtree().
  layer_->setBackgroundColor(traitCollection().resolve(color));
  setNeedsDisplay();
}

void View::invalidateIntrinsicContentSize() {
  setNeedsLayout();
  if (auto sup = superview()) sup->subviewIntrinsicContentSizeDidChange(*this);
}

void View::resolveDynamicColors(const TraitCollection& traits) {
  if (dynamicBackground_) layer_->setBackgroundColor(traits.resolve(*dynamicBackground_));
}

// The nearest tint wins, starting with the view's own. It is resolved with this view's traits, not
// with those of the ancestor that holds it, so a dark subtree gets the dark value of a tint set
// above it.
Color View::tintColor() const {
  for (const View* v = this; v != nullptr;) {
    if (v->tint_) return traitCollection().resolve(*v->tint_);
    auto sup = v->superview();
    v = sup.get();
  }
  return Color{0, 122 / 255.0, 1, 1};  // the system blue
}

void View::setTintColor(std::optional<Color> color) {
  if (color) {
    // A fixed colour is stored as a pair with equal halves, so that it resolves the same in either
    // appearance.
    setTintColor(DynamicColor{*color, *color});
    return;
  }
  if (!tint_) return;
  tint_.reset();
  setNeedsDisplayInSubtree();  // subviews without a tint of their own draw with this one
}

void View::setTintColor(const DynamicColor& color) {
  if (tint_ == color) return;
  tint_ = color;
  setNeedsDisplayInSubtree();
}

void View::setNeedsDisplayInSubtree() {
  setNeedsDisplay();
  for (const auto& sub : subviews_) sub->setNeedsDisplayInSubtree();
}

// --- hierarchy ---

Window* View::window() const {
  const View* v = this;
  for (auto sup = v->superview(); sup; sup = v->superview()) v = sup.get();
  return v->asWindow();
}

// The result can be a reference to the argument itself, so the caller must keep `image` alive
// while using it.
const Image& View::atDisplayScale(const Image& image) const {
  const Window* shownIn = window();
  return shownIn ? image.atScale(shownIn->windowTraits().displayScale) : image;
}

// A view counts as its own descendant, which attachSubview() relies on to refuse cycles. A null
// `of` gives false.
bool View::isDescendant(const View* of) const {
  for (const View* v = this; v != nullptr;) {
    if (v == of) return true;
    auto sup = v->superview();
    v = sup.get();
  }
  return false;
}

// Expects the view to be in subviews_ already. The next subview's layer serves as the anchor,
// because a position among subviews need not equal the position among sublayers.
void View::syncSublayer(const std::shared_ptr<View>& view) {
  const auto it = std::find(subviews_.begin(), subviews_.end(), view);
  const auto next = it + 1;
  if (next != subviews_.end()) {
    layer_->insertSublayer(view->layer_, (*next)->layer_);
  } else {
    layer_->addSublayer(view->layer_);
  }
}

// Must run while the view is still in its old place, since window() is read here as the old
// window.
void View::notifyWillMoveToWindow(Window* newWindow) {
  // A controller appears with its view entering a visible window, and disappears with it
  // leaving one.
  if (auto controller = controller_.lock()) {
    Window* old = window();
    const bool wasVisible = old != nullptr && old->isVisibleWindow();
    const bool willBeVisible = newWindow != nullptr && newWindow->isVisibleWindow();
    // Only a change of visibility counts: a move between two visible windows starts no appearance
    // transition.
    if (wasVisible != willBeVisible) controller->beginAppearanceTransition(willBeVisible, false);
  }
  willMoveToWindow(newWindow);
  for (const auto& sub : std::vector(subviews_)) sub->notifyWillMoveToWindow(newWindow);
}

// Runs parents first once the view is in its new place. The controller's transition is ended after
// the view's own hook, and this call is made even when notifyWillMoveToWindow() found no change of
// visibility to begin.
void View::notifyDidMoveToWindow() {
  didMoveToWindow();
  if (auto controller = controller_.lock()) controller->endAppearanceTransition();
  for (const auto& sub : std::vector(subviews_)) sub->notifyDidMoveToWindow();
}

// For a tree that becomes visible or hidden where it stands: the caller gives the direction, and
// no windows are compared and no move hooks are called. endAppearanceInSubtree() is the second
// half.
void View::beginAppearanceInSubtree(bool appearing) {
  if (auto controller = controller_.lock()) controller->beginAppearanceTransition(appearing, false);
  for (const auto& sub : std::vector(subviews_)) sub->beginAppearanceInSubtree(appearing);
}

void View::endAppearanceInSubtree() {
  if (auto controller = controller_.lock()) controller->endAppearanceTransition();
  for (const auto& sub : std::vector(subviews_)) sub->endAppearanceInSubtree();
}

// The common path for adding, inserting and moving a view. The order matters: announce, detach,
// insert, link, then report, so that the "will" hooks see the old tree and the "did" hooks the new
// one.
void View::attachSubview(const std::shared_ptr<View>& view, std::size_t index) {
  assertMainThread();
  // Adding an ancestor, or the view itself, would close a loop that the walks up the tree could
  // not leave.
  if (!view || view.get() == this || isDescendant(view.get())) return;
  // The argument may refer to an element of a subview list that is about to change, and the old
  // superview may hold the last reference.
  auto keep = view;
  if (keep->superview().get() == this) {
    // Only the order changes.
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    // The index counts places after the removal: moving A to 2 in [A, B, C] leaves [B, C] first
    // and ends as [B, C, A]. Reordering calls no move hooks.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    syncSublayer(keep);
    return;
  }
  // Both windows are read before anything moves. When they are equal the window hooks, and with
  // them the appearance transitions, are skipped.
  Window* oldWindow = keep->window();
  Window* newWindow = window();
  keep->willMoveToSuperview(this);
  if (oldWindow != newWindow) keep->notifyWillMoveToWindow(newWindow);
  keep->detachFromSuperview();
  // Clamped only now, because the hooks above may have changed the list, and detaching may have
  // too.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = weak_from_this();
  syncSublayer(keep);
  keep->didMoveToSuperview();
  if (oldWindow != newWindow) keep->notifyDidMoveToWindow();
  didAddSubview(keep.get());
  // The view may have joined a different environment; its subtree compares the traits it last saw
  // with the new ones.
  keep->updateTraitsInSubtree();
  // Marks made while the view was detached stopped at its old root. Marking again after the attach
  // flags the new ancestors, so a pass can reach them.
  keep->setNeedsLayout();
  setNeedsLayout();
}

// Does only the unlinking; the callers send the move and window hooks. They must also hold a
// reference, because erasing the list entry may drop the last other one while this method still
// uses the view's members.
void View::detachFromSuperview() {
  auto sup = superview();
  if (!sup) return;
  sup->willRemoveSubview(this);
  auto& list = sup->subviews_;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
             list.end());
  layer_->removeFromSuperlayer();
  superview_.reset();
}

void View::addSubview(const std::shared_ptr<View>& view) {
  // An index past the end is clamped, so the view goes last, which is frontmost. This also brings
  // a view that is already a subview to the front.
  attachSubview(view, subviews_.size() + 1);
}

void View::addSubviews(std::initializer_list<std::shared_ptr<View>> views) {
  for (const auto& view : views) addSubview(view);
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  attachSubview(view, index);
}

// Without a sibling that belongs to this view the call falls back to appending.
void View::insertSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& below) {
  if (!below || below->superview().get() != this) return addSubview(view);
  if (view && view->superview().get() == this) {
    // Take the view out first so the sibling's index is read after the move.
    auto keep = view;
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    // With [A, B, C], placing A below C first leaves [B, C]; C is then at 1 and the result is [B,
    // A, C]. An index read before the removal would have been 2 and put A above C.
    const auto at = std::find(subviews_.begin(), subviews_.end(), below) - subviews_.begin();
    subviews_.insert(subviews_.begin() + at, keep);
    syncSublayer(keep);
    return;
  }
  const auto at = std::find(subviews_.begin(), subviews_.end(), below) - subviews_.begin();
  attachSubview(view, static_cast<std::size_t>(at));
}

// Later in the list means nearer the front, so the place is one past the sibling: a new view put
// above A in [A, B, C] goes to index 1.
void View::insertSubviewAbove(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& above) {
  if (!above || above->superview().get() != this) return addSubview(view);
  if (view && view->superview().get() == this) {
    auto keep = view;
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    const auto at = std::find(subviews_.begin(), subviews_.end(), above) - subviews_.begin() + 1;
    subviews_.insert(subviews_.begin() + at, keep);
    syncSublayer(keep);
    return;
  }
  const auto at = std::find(subviews_.begin(), subviews_.end(), above) - subviews_.begin() + 1;
  attachSubview(view, static_cast<std::size_t>(at));
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  assertMainThread();
  if (!view || view->superview().get() != this) return;
  // Keeps its own reference, since the argument may refer to the very list element being erased.
  auto keep = view;
  subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
  subviews_.push_back(keep);
  layer_->addSublayer(keep->layer_);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  assertMainThread();
  if (!view || view->superview().get() != this) return;
  auto keep = view;
  subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
  subviews_.insert(subviews_.begin(), keep);
  // Index 0 is the bottom among all sublayers, not just among those that belong to subviews.
  layer_->insertSublayer(keep->layer_, std::size_t{0});
}

void View::exchangeSubviews(std::size_t first, std::size_t second) {
  assertMainThread();
  if (first >= subviews_.size() || second >= subviews_.size() || first == second) return;
  auto a = subviews_[first];
  auto b = subviews_[second];
  // Layer positions are looked up rather than reused from the arguments, and each layer is swapped
  // in the layer list only if both are found there.
  const auto la = layer_->indexOfSublayer(a->layer_.get());
  const auto lb = layer_->indexOfSublayer(b->layer_.get());
  std::swap(subviews_[first], subviews_[second]);
  if (la && lb) std::swap(layer_->sublayers_[*la], layer_->sublayers_[*lb]);
}

void View::removeFromSuperview() {
  assertMainThread();
  auto sup = superview();
  if (!sup) return;
  // The superview may own the last reference; without this one the view could be destroyed halfway
  // through its own removal.
  auto keep = shared_from_this();
  // Read before detaching, since afterwards the walk up no longer reaches the window. A view
  // outside a window gets the superview hooks only.
  Window* oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow != nullptr) notifyWillMoveToWindow(nullptr);
  detachFromSuperview();
  didMoveToSuperview();
  if (oldWindow != nullptr) notifyDidMoveToWindow();
  // Traits are compared again when the view next joins a tree, not on the way out.
  sup->setNeedsLayout();
}

// Searches depth first, the view itself before its subviews and those from back to front, and
// stops at the first match.
std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return shared_from_this();
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

std::shared_ptr<View> View::viewWithAccessibilityIdentifier(const std::string& id) {
  if (accessibilityIdentifier_ == id) return shared_from_this();
  for (const auto& sub : subviews_) {
    if (auto found = sub->viewWithAccessibilityIdentifier(id)) return found;
  }
  return nullptr;
}

// --- layout ---

void View::setNeedsLayout() {
  needsLayout_ = true;
  markAncestorsForLayout();
  if (Window* w = window()) w->scheduleLayoutPass();
}

void View::updateSafeArea(const EdgeInsets& insets) {
  if (lastSafeArea_ && *lastSafeArea_ == insets) return;
  const bool first = !lastSafeArea_;
  lastSafeArea_ = insets;
  // The first insets are not reported as a change if they are zero; they are only remembered for
  // later comparison.
  if (first && insets.isZero()) return;
  safeAreaInsetsDidChange();
  if (auto controller = controller_.lock()) controller->viewSafeAreaInsetsDidChange();
  // Sets the flag directly instead of calling setNeedsLayout(): layoutSubtree() tests it right
  // after this call, so there is no need to climb or to schedule another pass.
  needsLayout_ = true;
}

// Starts at this view, not at the root, so marked views elsewhere keep waiting. The superview's
// insets are found here by walking up once; below, they are handed down.
void View::layoutIfNeeded() {
  assertMainThread();
  auto keep = shared_from_this();
  auto sup = superview();
  const bool inWindow = window() != nullptr;
  layoutSubtree(sup.get(), sup && inWindow ? sup->safeAreaInsets() : EdgeInsets{}, inWindow);
}

// A view is visited for its own mark, for one below it, for a changed placement, or because what
// its superview hands down differs from the last visit.
bool View::layoutPassReaches(const LayoutInputs& inputs) const {
  return needsLayout_ || subtreeNeedsLayout_ || placementChanged_ || lastLayoutInputs_ != inputs;
}

void View::layoutSubtree(const View* sup, const EdgeInsets& superInsets, bool inWindow) {
  lastLayoutInputs_ = LayoutInputs{sup, superInsets, sup ? sup->bounds() : Rect{}, inWindow};
  placementChanged_ = false;
  // Marked while the layout below runs, so that the changes it makes stop climbing here.
  subtreeNeedsLayout_ = true;
  // Only views in a window, and a root of its own, follow a safe area.
  const bool tracksSafeArea = inWindow || sup == nullptr;
  if (tracksSafeArea) updateSafeArea(safeAreaInsetsWithin(sup, superInsets));
  if (needsLayout_) {
    // Cleared before the hooks run, so that a setNeedsLayout() made during the layout is kept for
    // another visit instead of being erased.
    needsLayout_ = false;
    auto controller = controller_.lock();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  // Taken again after the layout, which may have changed the additional insets; each subview
  // derives its own from these in one step instead of walking up to the window.
  const EdgeInsets insets = inWindow ? safeAreaInsetsWithin(sup, superInsets) : EdgeInsets{};
  // From here on a mark made by a subview's layout must climb past this view again; otherwise a
  // sibling that was already visited could stay marked with nothing above leading to it.
  subtreeNeedsLayout_ = false;
  const LayoutInputs given{this, insets, bounds(), inWindow};
  // Nothing has run below yet, so the subviews before the first one the pass reaches are left
  // alone without a copy; from there on a layout may move views, so the rest is walked as it
  // stood (most views the pass goes through have one marked subview among many).
  const auto reached = std::find_if(subviews_.begin(), subviews_.end(),
                                    [&](const auto& sub) { return sub->layoutPassReaches(given); });
  if (reached == subviews_.end()) return;
  for (const auto& sub : std::vector(reached, subviews_.end())) {
    if (sub->superview_.lock().get() != this) {
      sub->layoutIfNeeded();  // moved elsewhere by an earlier layout: its new place decides
    } else if (sub->layoutPassReaches(given)) {
      sub->layoutSubtree(this, insets, inWindow);
    }
  }
}

// By default the current size is the answer, so sizeToFit() changes no size until a subclass
// overrides this.
Size View::sizeThatFits(Size) const {
  return bounds().size;
}

// The frame of a transformed view is only its bounding box, so the fitted size goes to the bounds
// instead.
void View::sizeToFit() {
  const Size size = sizeThatFits(bounds().size);
  if (transform().isIdentity()) {
    setFrame(Rect{frame().origin, size});
  } else {
    Rect b = bounds();
    b.size = size;
    setBounds(b);
  }
}

// --- safe area ---

EdgeInsets View::safeAreaInsets() const {
  auto sup = superview();
  if (asWindow() != nullptr || !sup) return safeAreaInsetsWithin(nullptr, EdgeInsets{});
  return safeAreaInsetsWithin(sup.get(), sup->safeAreaInsets());
}

// Example: the superview is 200 high with a top inset of 20, and this view is 100 high at y 10. In
// its own coordinates the safe area runs from 10 to 190, so the top inset is 10, and the bottom,
// 100 - 190, is clamped to 0.
EdgeInsets View::safeAreaInsetsWithin(const View* sup, const EdgeInsets& outer) const {
  EdgeInsets base;
  if (const Window* w = asWindow()) {
    base = w->windowSafeAreaInsets();
  } else if (sup != nullptr) {
    // The superview's safe area in this view's own coordinates, so that a turned view gets the
    // insets of its own edges.
    // `sup` is the superview, so one step of the layer's placement maps between them; a
    // collapsed view (no inverse) takes the long way, which copes with it.
    const Rect outerSafe = sup->bounds().inset(outer);
    const auto fromSuper = layer_->transformToSuperlayer().inverted();
    const Rect safe = fromSuper ? fromSuper->apply(outerSafe) : convertFrom(outerSafe, sup);
    const Rect b = bounds();
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow.
    auto clampTo = [](double v, double limit) { return std::clamp(v, 0.0, std::max(0.0, limit)); };
    base.top = clampTo(safe.minY() - b.minY(), b.height());
    base.left = clampTo(safe.minX() - b.minX(), b.width());
    base.bottom = clampTo(b.maxY() - safe.maxY(), b.height());
    base.right = clampTo(b.maxX() - safe.maxX(), b.width());
  }
  // The additional insets are added after the clamping, so the sum can exceed the view's own size.
  return EdgeInsets{base.top + additionalSafeArea_.top, base.left + additionalSafeArea_.left,
                    base.bottom + additionalSafeArea_.bottom,
                    base.right + additionalSafeArea_.right};
}

void View::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
  if (additionalSafeArea_ == insets) return;
  additionalSafeArea_ = insets;
  setNeedsLayout();
  // The subviews are marked too, so that they lay out again even where their own insets come out
  // the same.
  for (const auto& sub : subviews_) sub->setNeedsLayout();
}

// --- traits ---

TraitCollection View::traitCollection() const {
  const View* v = this;
  UserInterfaceStyle style = UserInterfaceStyle::unspecified;
  for (;;) {
    if (style == UserInterfaceStyle::unspecified) style = v->overrideStyle_;
    auto sup = v->superview();
    if (!sup) break;
    v = sup.get();
  }
  TraitCollection traits;
  if (const Window* w = v->asWindow()) traits = w->windowTraits();
  if (style != UserInterfaceStyle::unspecified) traits.userInterfaceStyle = style;
  return traits;
}

void View::setOverrideUserInterfaceStyle(UserInterfaceStyle style) {
  if (overrideStyle_ == style) return;
  overrideStyle_ = style;
  updateTraitsInSubtree();
}

void View::updateTraitsInSubtree() {
  const TraitCollection now = traitCollection();
  // The first visit resolves the colours without calling the change hooks, since there is nothing
  // to compare with.
  if (!lastTraits_) {
    lastTraits_ = now;
    resolveDynamicColors(now);
  } else if (*lastTraits_ != now) {
    const TraitCollection previous = *lastTraits_;
    // Stored before the hooks run, so that a nested update from one of them does not report the
    // same change again.
    lastTraits_ = now;
    resolveDynamicColors(now);
    setNeedsDisplay();
    traitCollectionDidChange(previous);
    if (auto controller = controller_.lock()) controller->traitCollectionDidChange(previous);
  }
  // Goes on even if nothing changed here, since a subview can have last seen different traits.
  for (const auto& sub : std::vector(subviews_)) sub->updateTraitsInSubtree();
}

// --- interaction ---

bool View::pointInside(Point point, const TouchEvent*) const {
  return bounds().contains(point);
}

// `point` is in this view's own coordinates. The bounds are tested before the subviews, so a part
// of a subview that sticks out cannot be hit unless pointInside() is overridden.
std::shared_ptr<View> View::hitTest(Point point, const TouchEvent* event) {
  if (isHidden() || !userInteractionEnabled_ || alpha() < kMinimumHitAlpha) return nullptr;
  if (!pointInside(point, event)) return nullptr;
  // Walks backwards because later subviews lie in front; the first hit wins, and the view itself
  // answers only if none of them does.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const auto& sub = *it;
    const auto inverse = sub->layer_->transformToSuperlayer().inverted();
    if (!inverse) continue;  // a collapsed view covers no area
    if (auto hit = sub->hitTest(inverse->apply(point), event)) return hit;
  }
  return shared_from_this();
}

// By default a touch climbs the superviews until a view overrides the method without passing it
// on, or the root is reached. The other three phases do the same.
void View::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
  if (auto sup = superview()) sup->touchesBegan(touches, event);
}

void View::touchesMoved(const TouchSet& touches, const TouchEvent& event) {
  if (auto sup = superview()) sup->touchesMoved(touches, event);
}

void View::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (auto sup = superview()) sup->touchesEnded(touches, event);
}

void View::touchesCancelled(const TouchSet& touches, const TouchEvent& event) {
  if (auto sup = superview()) sup->touchesCancelled(touches, event);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  assertMainThread();
  if (!recognizer) return;
  // A recognizer belongs to one view at a time. Leaving the old one clears its view, so this has
  // to come before setView() below.
  if (auto old = recognizer->view(); old && old.get() != this)
    old->removeGestureRecognizer(recognizer);
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
  recognizers_.push_back(recognizer);
  recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  const auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
  if (it == recognizers_.end()) return;
  recognizers_.erase(it);
  recognizer->setView({});
}

// --- constraints ---

LayoutAnchor View::anchorNamed(std::string_view name) {
  const auto attribute = layoutAttributeNamed(name);
  // An unknown name stops the program rather than returning an anchor that could be used by
  // mistake.
  if (!attribute) fatalError("No layout anchor named " + std::string(name));
  return anchor(*attribute);
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  if (!constraint) return;
  // A constraint has one holder. The old one must let go first, because removeConstraint() resets
  // holder_, which is set again below.
  if (auto holder = constraint->holder(); holder && holder.get() != this) {
    holder->removeConstraint(constraint);
  }
  if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end()) {
    constraints_.push_back(constraint);
  }
  constraint->holder_ = weak_from_this();
  setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  const auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
  if (it == constraints_.end()) return;
  constraints_.erase(it);
  constraint->holder_.reset();
  setNeedsLayout();
}

// Looks in this view and its ancestors, nearest holder first, since a constraint naming this view
// may be held higher up. Those held by views below it are not found.
std::vector<std::shared_ptr<LayoutConstraint>> View::constraintsAffecting() const {
  std::vector<std::shared_ptr<LayoutConstraint>> found;
  for (const View* v = this; v != nullptr;) {
    for (const auto& c : v->constraints_) {
      if (c->firstItem().get() == this || c->secondItem().get() == this) found.push_back(c);
    }
    auto sup = v->superview();
    v = sup.get();
  }
  return found;
}

}  // namespace platform
