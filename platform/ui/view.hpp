#pragma once

// View: a rectangle of the interface, a container of subviews, backed by a layer.
//
// Invariants:
//   1. subviews() order is paint order, back to front; the subviews' layers sit among the
//      view layer's sublayers in the same relative order.
//   2. A view has at most one superview; adding it elsewhere removes it from the old one.
//      The superview owns its subviews; superview() and window() are weak.
//   3. Geometry lives in the layer: frame, bounds, center and transform read and write it.
//   4. Layout and display are invalidated now and run later: setNeedsLayout() marks the view
//      and, inside a window, schedules one layout pass on the main run loop; layoutIfNeeded()
//      runs the pending layout of the view and its subtree, top down, at once. A pass reaches
//      only the views marked, moved or resized since the last, the views whose superview's
//      bounds or safe area changed, and the paths down to them.
//   5. A change of the bounds size resizes the subviews by their autoresizing masks (when
//      autoresizesSubviews is on) and asks for layout.
//   6. traitCollectionDidChange() is called exactly when the traits a view resolves change
//      after it first resolved them (a move into another window, a new appearance, an
//      override); dynamic colours are re-resolved first.
//   7. Hit testing skips hidden views, views with interaction off and alpha below 0.01, and
//      points outside the bounds; later subviews win.
//   8. Views live on the main thread: geometry, the subview tree, layout and gestures assert it
//      (platform::assertMainThread), so a view subclass needs to say nothing more.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/option_set.hpp"
#include "platform/ui/touch.hpp"
#include "platform/ui/trait_collection.hpp"

namespace platform {

class GestureRecognizer;
class GraphicsContext;
class ViewController;
class Window;

/// Which parts of a subview's frame stretch when its superview's bounds change size.
enum class AutoresizingMask : std::uint32_t {
  none = 0,
  flexibleLeftMargin = 1u << 0,
  flexibleWidth = 1u << 1,
  flexibleRightMargin = 1u << 2,
  flexibleTopMargin = 1u << 3,
  flexibleHeight = 1u << 4,
  flexibleBottomMargin = 1u << 5,
};
template <>
struct IsOptionSet<AutoresizingMask> : std::true_type {};

/// How content (an image) fills the bounds.
enum class ContentMode {
  scaleToFill,
  scaleAspectFit,
  scaleAspectFill,
  redraw,
  center,
  top,
  bottom,
  left,
  right,
  topLeft,
  topRight,
  bottomLeft,
  bottomRight,
};

/// Where content sits inside a frame, given content of a size (points).
Rect contentRect(ContentMode mode, const Rect& bounds, Size content);

class View : public std::enable_shared_from_this<View> {
 public:
  /// The intrinsic size component meaning "none".
  static constexpr double noIntrinsicMetric = -1;

  View();
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  static std::shared_ptr<View> create(const Rect& frame = {}) {
    return std::make_shared<View>(frame);
  }

  // --- animations (forwarded to the main animator) ---
  static void animate(TimeInterval duration, TimeInterval delay, AnimationOptions options,
                      const std::function<void()>& animations,
                      Animator::Completion completion = {});
  static void animate(TimeInterval duration, const std::function<void()>& animations,
                      Animator::Completion completion = {});
  static void performWithoutAnimation(const std::function<void()>& actions);

  // --- geometry (points) ---
  Rect frame() const { return layer_->frame(); }
  void setFrame(const Rect& frame);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& bounds);
  Point center() const { return layer_->position(); }
  void setCenter(Point center) { layer_->setPosition(center); }
  const AffineTransform& transform() const { return layer_->affineTransform(); }
  void setTransform(const AffineTransform& transform) { layer_->setAffineTransform(transform); }

  Point convert(Point point, const View* to) const;
  Point convert(Point point, const std::shared_ptr<View>& to) const {
    return convert(point, to.get());
  }
  Point convertFrom(Point point, const View* from) const;
  Rect convert(const Rect& rect, const View* to) const;
  Rect convertFrom(const Rect& rect, const View* from) const;

  // --- appearance ---
  const std::shared_ptr<Layer>& layer() const { return layer_; }
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha) { layer_->setOpacity(alpha); }
  bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool hidden);
  std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<Color> color);
  /// A colour asset: resolved for the view's appearance now and after each change.
  void setBackgroundColor(const DynamicColor& color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  /// The tint colour: the view's own, else the superview's, else the system blue.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color);
  /// A colour asset as the tint: resolved for the appearance of the view that asks for it.
  void setTintColor(const DynamicColor& color);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
  }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }

  // --- hierarchy ---
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  /// The views a nib wakes after this one: its subviews, and for a cell its content view, which
  /// joins the cell only at its first layout.
  virtual std::vector<std::shared_ptr<View>> nibChildren() const { return subviews_; }
  /// The window at the root of this view's tree, if any.
  Window* window() const;
  void addSubview(const std::shared_ptr<View>& view);
  /// Adds each view in turn, the last one on top (how a scene puts its views in place).
  void addSubviews(std::initializer_list<std::shared_ptr<View>> views);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& below);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& above);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void exchangeSubviews(std::size_t first, std::size_t second);
  void removeFromSuperview();
  bool isDescendant(const View* of) const;
  /// Depth first, the view itself included.
  std::shared_ptr<View> viewWithTag(int tag);
  std::shared_ptr<View> viewWithAccessibilityIdentifier(const std::string& id);

  // --- hierarchy hooks ---
  virtual void willMoveToSuperview(View* newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* subview) {}
  virtual void willRemoveSubview(View* subview) {}

  // --- resizing and layout ---
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(AutoresizingMask mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  /// Lays out the subviews; the base does nothing (autoresizing has already run).
  virtual void layoutSubviews() {}
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  virtual Size intrinsicContentSize() const { return Size{noIntrinsicMetric, noIntrinsicMetric}; }
  void invalidateIntrinsicContentSize();
  /// A subview's intrinsic size may have changed; containers that size their subviews by it
  /// (stack views) lay out again.
  virtual void subviewIntrinsicContentSizeDidChange(View& subview) {}

  // --- drawing ---
  void setNeedsDisplay() { layer_->setNeedsDisplay(); }
  bool needsDisplay() const { return layer_->needsDisplay(); }
  /// Draws the view's own content into its bounds space, after the background and before the
  /// subviews. `rect` is the area to draw (the bounds).
  virtual void draw(GraphicsContext& context, const Rect& rect) {}
  /// Called before a window frame that may paint the view. A view that draws from objects it
  /// does not own (a bar drawing its items) compares them with what it last drew and calls
  /// setNeedsDisplay() when they differ; the base has nothing to compare.
  virtual void willDisplay() {}

  // --- safe area ---
  /// The part of the bounds not covered by bars and the screen's cut-outs, as insets.
  EdgeInsets safeAreaInsets() const;
  const EdgeInsets& additionalSafeAreaInsets() const { return additionalSafeArea_; }
  void setAdditionalSafeAreaInsets(const EdgeInsets& insets);
  virtual void safeAreaInsetsDidChange() {}

  // --- traits ---
  TraitCollection traitCollection() const;
  UserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style);
  virtual void traitCollectionDidChange(const TraitCollection& previous) {}
  /// `image` as this view shows it: at the display scale of its window, as it is outside one.
  const Image& atDisplayScale(const Image& image) const;
  /// Re-resolves traits in this subtree and reports changes (see invariant 6).
  void updateTraitsInSubtree();

  /// Called by a builder after every outlet of a nib or scene is connected.
  virtual void awakeFromNib() {}

  // --- interaction ---
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  /// The deepest visible, interactive view under the point (in this view's coordinates).
  virtual std::shared_ptr<View> hitTest(Point point, const TouchEvent* event);
  virtual bool pointInside(Point point, const TouchEvent* event) const;

  // Touches reaching the view; the base passes them on to the next responder.
  virtual void touchesBegan(const TouchSet& touches, const TouchEvent& event);
  virtual void touchesMoved(const TouchSet& touches, const TouchEvent& event);
  virtual void touchesEnded(const TouchSet& touches, const TouchEvent& event);
  virtual void touchesCancelled(const TouchSet& touches, const TouchEvent& event);

  /// Asked before a recognizer of this view, or of an ancestor while a touch in this view, starts.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // --- constraints (data only) ---
  LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
  LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }
  LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::left); }
  LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::right); }
  LayoutAnchor topAnchor() { return anchor(LayoutAttribute::top); }
  LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
  LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
  LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
  LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
  LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }
  /// An anchor by its name ("leading", "top", "centerX", ...); an unknown name stops the
  /// program (a scene naming an anchor that does not exist is a packaging error).
  LayoutAnchor anchorNamed(std::string_view name);
  /// An anchor of the safe-area guide.
  LayoutAnchor safeAreaAnchor(LayoutAttribute attribute) {
    return LayoutAnchor(weak_from_this(), attribute, true);
  }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesMask_ = on; }
  /// The active constraints this view holds.
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  /// Every active constraint, held here or by an ancestor, that names this view.
  std::vector<std::shared_ptr<LayoutConstraint>> constraintsAffecting() const;

  // --- controller link ---
  /// The controller whose root view this is, if any.
  std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
  void setViewController(std::weak_ptr<ViewController> controller) {
    controller_ = std::move(controller);
  }
  /// Window overrides: lets tree walks stop at the root without a cast.
  virtual Window* asWindow() const { return nullptr; }

 protected:
  explicit View(std::shared_ptr<Layer> layer, const Rect& frame = {});
  /// Called when the bounds size changed (after autoresizing the subviews).
  virtual void boundsSizeDidChange(Size oldSize) {}

 private:
  friend class Layer;
  friend class LayoutConstraint;
  friend class Window;
  LayoutAnchor anchor(LayoutAttribute attribute) {
    return LayoutAnchor(weak_from_this(), attribute);
  }
  void attachSubview(const std::shared_ptr<View>& view, std::size_t index);
  void detachFromSuperview();
  void moveToWindow(Window* oldWindow, Window* newWindow);
  void autoresizeSubviews(Size oldSize, Size newSize);
  void layerBoundsSizeChanged(Size oldSize);
  /// The layer moved, turned or changed its bounds: the view's safe area is taken again at the
  /// next layout pass.
  void layerPlacementChanged();
  /// Marks the path from the superview up to the root for the next layout pass.
  void markAncestorsForLayout();
  void syncSublayer(const std::shared_ptr<View>& view);
  /// Maps a point from this view's bounds space into its root's bounds space, and back.
  /// The map from this view's bounds space to its root's bounds space; sets the root.
  AffineTransform transformToRoot(const View** root) const;
  /// The map from this view's bounds space to `space`: the window's coordinates when null.
  AffineTransform transformTo(const View* space) const;
  void notifyWillMoveToWindow(Window* window);
  void notifyDidMoveToWindow();
  /// Appearance of the controllers in this subtree, parents before children.
  void beginAppearanceInSubtree(bool appearing);
  void endAppearanceInSubtree();
  void updateSafeArea(const EdgeInsets& insets);
  void setNeedsDisplayInSubtree();
  /// The safe area given the superview's (null for a root) and its insets: one step of the walk
  /// safeAreaInsets() makes up to the window.
  EdgeInsets safeAreaInsetsWithin(const View* sup, const EdgeInsets& outer) const;
  /// One layout pass over this subtree, top down; `superInsets` are the superview's safe area
  /// (known to the caller, so no view walks up the tree).
  void layoutSubtree(const View* sup, const EdgeInsets& superInsets, bool inWindow);
  /// What a superview hands its subviews in a layout pass: when it is the same as last time and
  /// nothing in a subview's subtree changed, the pass leaves that subtree alone.
  struct LayoutInputs {
    const View* superview = nullptr;
    EdgeInsets superInsets;
    Rect superBounds;
    bool inWindow = false;
    bool operator==(const LayoutInputs&) const = default;
  };
  bool layoutPassReaches(const LayoutInputs& inputs) const;
  void resolveDynamicColors(const TraitCollection& traits);

  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::optional<DynamicColor> dynamicBackground_;
  std::optional<DynamicColor> tint_;
  bool opaque_ = false;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  int tag_ = 0;
  std::string accessibilityIdentifier_;
  AutoresizingMask autoresizingMask_ = AutoresizingMask::none;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  bool placementChanged_ = true;    // moved or resized since the last layout pass reached it
  bool subtreeNeedsLayout_ = true;  // some view below waits for a layout pass
  std::optional<LayoutInputs> lastLayoutInputs_;
  EdgeInsets additionalSafeArea_;
  std::optional<EdgeInsets> lastSafeArea_;
  UserInterfaceStyle overrideStyle_ = UserInterfaceStyle::unspecified;
  std::optional<TraitCollection> lastTraits_;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  bool multipleTouchEnabled_ = false;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  bool translatesMask_ = true;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::weak_ptr<ViewController> controller_;
};

}  // namespace platform
