/*
 * Implements the modifiers of View, which leave their view untouched and return a new one holding
 * it. Some change a copy of the environment before the child is resolved and add no node. Others
 * wrap the child's resolved node in a WrapperNode subclass, which can adapt the proposal on the
 * way down and the size on the way up. When rendering, a wrapper places its child through
 * childFrame() and may add groups or other views around the child's drawing.
 */
#include "platform/widgets/view.hpp"

#include <algorithm>
#include <functional>

#include "platform/widgets/color.hpp"
#include "platform/widgets/font.hpp"
#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/shape.hpp"
#include "platform/widgets/stacks.hpp"

namespace platform::widgets {
namespace detail {
namespace {

using NodePtr = std::unique_ptr<LayoutNode>;

/// A node that places one child inside its own frame; the child's baseline is its own.
class WrapperNode : public LayoutNode {
 public:
  explicit WrapperNode(NodePtr child) : child_(std::move(child)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    child_->render(childFrame(frame), out);
  }
  double lastBaseline(Size size) override {
    // Placing the child from the origin makes the result count from this node's top, and
    // childFrame() stays the one source of its position for drawing and baseline alike.
    const Rect child = childFrame(Rect{Point{}, size});
    return child.y() + child_->lastBaseline(child.size);
  }

 protected:
  /// The proposal the child gets when this node is offered `proposal`.
  virtual ProposedSize childProposal(const ProposedSize& proposal) { return proposal; }
  /// Where the child goes when this node is placed in `frame`.
  virtual Rect childFrame(const Rect& frame) {
    // The child is measured anew for the frame it got. A subclass that changes one of
    // childProposal(), childFrame() and measure() has to keep the others in step.
    const Size size = child_->sizeThatFits(childProposal(ProposedSize::of(frame.size)));
    return Rect{aligned(frame, size, Alignment::center()), size};
  }
  Size measure(const ProposedSize& proposal) override {
    return child_->sizeThatFits(childProposal(proposal));
  }

  NodePtr child_;
};

// An unspecified length stays unspecified, so the child can still choose its ideal size. A length
// smaller than the padding stops at zero: 10 less 16 gives 0.
std::optional<double> shrink(std::optional<double> length, double by) {
  if (!length) return std::nullopt;
  return std::max(0.0, *length - by);
}

// Offers the child what is left inside the insets and adds them back to its size. With 8 points on
// all edges, an offer of 100 by 50 reaches the child as 84 by 34, and a child of 60 by 20 makes a
// node of 76 by 36.
class PaddingNode final : public WrapperNode {
 public:
  PaddingNode(NodePtr child, EdgeInsets insets) : WrapperNode(std::move(child)), insets_(insets) {}

 protected:
  ProposedSize childProposal(const ProposedSize& proposal) override {
    return ProposedSize{shrink(proposal.width, insets_.left + insets_.right),
                        shrink(proposal.height, insets_.top + insets_.bottom)};
  }
  Rect childFrame(const Rect& frame) override {
    const Rect inner = frame.inset(insets_);
    // childProposal() takes the insets off itself, so it gets the full frame; giving it the size
    // of `inner` would subtract them twice.
    const Size size = child_->sizeThatFits(childProposal(ProposedSize::of(frame.size)));
    return Rect{aligned(inner, size, Alignment::center()), size};
  }
  Size measure(const ProposedSize& proposal) override {
    const Size size = child_->sizeThatFits(childProposal(proposal));
    return Size{size.width + insets_.left + insets_.right,
                size.height + insets_.top + insets_.bottom};
  }

 private:
  EdgeInsets insets_;
};

// Reports the given lengths whatever the child takes, so a larger child can draw past the frame
// without its parent's layout changing. An axis without a given length follows the child.
class FixedFrameNode final : public WrapperNode {
 public:
  FixedFrameNode(NodePtr child, std::optional<double> width, std::optional<double> height,
                 Alignment alignment)
      : WrapperNode(std::move(child)), width_(width), height_(height), alignment_(alignment) {}

 protected:
  ProposedSize childProposal(const ProposedSize& proposal) override {
    return ProposedSize{width_ ? width_ : proposal.width, height_ ? height_ : proposal.height};
  }
  Rect childFrame(const Rect& frame) override {
    const Size size = child_->sizeThatFits(childProposal(ProposedSize::of(frame.size)));
    return Rect{aligned(frame, size, alignment_), size};
  }
  Size measure(const ProposedSize& proposal) override {
    const Size size = child_->sizeThatFits(childProposal(proposal));
    return Size{width_.value_or(size.width), height_.value_or(size.height)};
  }

 private:
  std::optional<double> width_;
  std::optional<double> height_;
  Alignment alignment_;
};

/// Clamps a proposed length into the frame's bounds before it reaches the child.
std::optional<double> clampProposal(std::optional<double> length, std::optional<double> least,
                                    std::optional<double> most) {
  if (!length) return std::nullopt;
  double clamped = *length;
  if (least) clamped = std::max(*least, clamped);
  // The upper bound comes last and so wins if the bounds cross. With bounds of 40 and 100, 20
  // becomes 40 and 150 becomes 100.
  if (most) clamped = std::min(*most, clamped);
  return clamped;
}

/// The frame's length on one axis: the child's, pulled towards the offer within the bounds.
double flexibleLength(double child, std::optional<double> offered, std::optional<double> least,
                      std::optional<double> most) {
  // A lower bound lets the frame be smaller than its child, down to that bound; an upper bound
  // lets it grow to the offer, up to that bound. With only a minimum of 50 and an offer of 60, a
  // child of 80 gives 60 and a child of 30 gives 50. With only an infinite maximum, a child of 30
  // offered 200 gives 200. Without an offer the child's length is merely clamped.
  double length = child;
  if (least) length = std::max(*least, std::min(length, offered.value_or(length)));
  if (most) length = std::min(*most, std::max(length, offered.value_or(length)));
  return length;
}

class FlexibleFrameNode final : public WrapperNode {
 public:
  FlexibleFrameNode(NodePtr child, const FrameBounds& bounds)
      : WrapperNode(std::move(child)), bounds_(bounds) {}

 protected:
  ProposedSize childProposal(const ProposedSize& proposal) override {
    return ProposedSize{clampProposal(proposal.width, bounds_.minWidth, bounds_.maxWidth),
                        clampProposal(proposal.height, bounds_.minHeight, bounds_.maxHeight)};
  }
  Rect childFrame(const Rect& frame) override {
    const Size size = child_->sizeThatFits(childProposal(ProposedSize::of(frame.size)));
    return Rect{aligned(frame, size, bounds_.alignment), size};
  }
  Size measure(const ProposedSize& proposal) override {
    const Size size = child_->sizeThatFits(childProposal(proposal));
    return Size{flexibleLength(size.width, proposal.width, bounds_.minWidth, bounds_.maxWidth),
                flexibleLength(size.height, proposal.height, bounds_.minHeight, bounds_.maxHeight)};
  }

 private:
  FrameBounds bounds_;
};

// Hides the offer on the chosen axes, so the child takes its ideal length there, even one longer
// than the parent offered. A text fixed horizontally is thus measured without a width limit.
class FixedSizeNode final : public WrapperNode {
 public:
  FixedSizeNode(NodePtr child, bool horizontal, bool vertical)
      : WrapperNode(std::move(child)), horizontal_(horizontal), vertical_(vertical) {}

 protected:
  ProposedSize childProposal(const ProposedSize& proposal) override {
    return ProposedSize{horizontal_ ? std::nullopt : proposal.width,
                        vertical_ ? std::nullopt : proposal.height};
  }

 private:
  bool horizontal_;
  bool vertical_;
};

/// overlay() and background(): the secondary view is offered the primary's size.
class OverlayNode final : public WrapperNode {
 public:
  OverlayNode(NodePtr primary, NodePtr secondary, Alignment alignment, bool inFront)
      : WrapperNode(std::move(primary)),
        secondary_(std::move(secondary)),
        alignment_(alignment),
        inFront_(inFront) {}

  // The secondary view is measured only here, so it changes neither the node's size nor its
  // baseline. Items are listed in drawing order, which is why `inFront_` decides whether it is
  // rendered before or after the child.
  void render(const Rect& frame, DisplayListBuilder& out) override {
    const Rect primary = childFrame(frame);
    const Size size = secondary_->sizeThatFits(ProposedSize::of(primary.size));
    const Rect secondary{aligned(primary, size, alignment_), size};
    if (!inFront_) secondary_->render(secondary, out);
    child_->render(primary, out);
    if (inFront_) secondary_->render(secondary, out);
  }

 private:
  NodePtr secondary_;
  Alignment alignment_;
  bool inFront_;
};

class MaskNode final : public WrapperNode {
 public:
  MaskNode(NodePtr content, NodePtr mask)
      : WrapperNode(std::move(content)), mask_(std::move(mask)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    const Rect content = childFrame(frame);
    // What is drawn between beginGroup() and endGroup() is collected as a group of its own. The
    // content's group is closed before the mask's is opened, so the two never mix.
    out.beginGroup();
    child_->render(content, out);
    MaskItem item{content, out.endGroup(), {}};
    const Size size = mask_->sizeThatFits(ProposedSize::of(content.size));
    out.beginGroup();
    mask_->render(Rect{aligned(content, size, Alignment::center()), size}, out);
    item.mask = out.endGroup();
    out.add(DisplayItem{std::move(item)});
  }

 private:
  NodePtr mask_;
};

class ClipNode final : public WrapperNode {
 public:
  ClipNode(NodePtr child, Shape::Geometry shape)
      : WrapperNode(std::move(child)), shape_(std::move(shape)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    const Rect content = childFrame(frame);
    out.beginGroup();
    child_->render(content, out);
    // The path is made for the child's frame, which can be smaller than this node's, so the
    // outline follows the child rather than the space around it.
    out.add(DisplayItem{ClipItem{content, shape_.path(content), out.endGroup()}});
  }

 private:
  Shape::Geometry shape_;
};

class WidgetURLNode final : public WrapperNode {
 public:
  WidgetURLNode(NodePtr child, std::string url)
      : WrapperNode(std::move(child)), url_(std::move(url)) {}
  // The URL is handed over before the child is rendered, so one set deeper inside reaches the
  // builder later.
  void render(const Rect& frame, DisplayListBuilder& out) override {
    out.setWidgetURL(url_);
    WrapperNode::render(frame, out);
  }

 private:
  std::string url_;
};

class WidgetLabelNode final : public WrapperNode {
 public:
  WidgetLabelNode(NodePtr child, NodePtr label)
      : WrapperNode(std::move(child)), label_(std::move(label)) {}
  // The label takes no part in the layout: it gets its ideal size, is drawn at the origin and goes
  // to the builder as a separate group.
  void render(const Rect& frame, DisplayListBuilder& out) override {
    WrapperNode::render(frame, out);
    const Size size = label_->sizeThatFits(ProposedSize::unspecified());
    out.beginGroup();
    label_->render(Rect{Point{}, size}, out);
    out.setLabel(out.endGroup());
  }

 private:
  NodePtr label_;
};

class ContainerBackgroundNode final : public WrapperNode {
 public:
  ContainerBackgroundNode(NodePtr child, NodePtr background)
      : WrapperNode(std::move(child)), background_(std::move(background)) {}
  // The background is offered the container's bounds, not `frame`, so padding around this view
  // does not shrink it. It is rendered first to lie behind the child.
  void render(const Rect& frame, DisplayListBuilder& out) override {
    const Rect& container = out.containerBounds();
    const Size size = background_->sizeThatFits(ProposedSize::of(container.size));
    background_->render(Rect{aligned(container, size, Alignment::center()), size}, out);
    WrapperNode::render(frame, out);
  }

 private:
  NodePtr background_;
};

/// A modifier that changes the environment of its subtree; it adds no layout node.
class EnvironmentModifierView final : public ViewNode {
 public:
  EnvironmentModifierView(View child, std::function<void(EnvironmentValues&)> change)
      : child_(std::move(child)), change_(std::move(change)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    // Working on a copy keeps the change from siblings. Outer modifiers run first, so of two
    // font() calls the one nearer the text wins.
    EnvironmentValues changed = environment;
    change_(changed);
    child_.node().resolve(changed, out);
  }

 private:
  View child_;
  std::function<void(EnvironmentValues&)> change_;
};

/// A modifier that wraps its child's layout node in one of its own.
class LayoutModifierView final : public ViewNode {
 public:
  using Wrap = std::function<NodePtr(NodePtr child, const EnvironmentValues&)>;
  LayoutModifierView(View child, Wrap wrap) : child_(std::move(child)), wrap_(std::move(wrap)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    // resolveOne() yields a single node, so a modifier on a group wraps the group as a whole, and
    // one node is appended even for an empty view.
    out.push_back(wrap_(resolveOne(child_.node(), environment), environment));
  }

 private:
  View child_;
  Wrap wrap_;
};

}  // namespace

View changingEnvironment(const View& view, std::function<void(EnvironmentValues&)> change) {
  return View(std::make_shared<EnvironmentModifierView>(view, std::move(change)));
}

}  // namespace detail

namespace {

using detail::changingEnvironment;

// `wrap` runs at each resolve, so the lambdas below copy what they captured into the node instead
// of moving it.
View wrapping(const View& view, detail::LayoutModifierView::Wrap wrap) {
  return View(std::make_shared<detail::LayoutModifierView>(view, std::move(wrap)));
}

}  // namespace

// An empty group appends no nodes, and borrowing its node gives a default view something to
// resolve instead of a null pointer.
View::View() : node_(Group({}).node_) {}

View::View(std::shared_ptr<const detail::ViewNode> node) : node_(std::move(node)) {}

View EmptyView() {
  return View();
}

View View::padding(double length) const {
  return padding(Edges::all(), length);
}

View View::padding(Edges edges, double length) const {
  // Edges not asked for get 0. The values are given by position: top, leading, bottom, trailing.
  const EdgeInsets insets{
      edges.contains(Edges::top()) ? length : 0, edges.contains(Edges::leading()) ? length : 0,
      edges.contains(Edges::bottom()) ? length : 0, edges.contains(Edges::trailing()) ? length : 0};
  return wrapping(*this, [insets](auto child, const auto&) {
    return std::make_unique<detail::PaddingNode>(std::move(child), insets);
  });
}

View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
  return wrapping(*this, [=](auto child, const auto&) {
    return std::make_unique<detail::FixedFrameNode>(std::move(child), width, height, alignment);
  });
}

View View::frame(const FrameBounds& bounds) const {
  return wrapping(*this, [bounds](auto child, const auto&) {
    return std::make_unique<detail::FlexibleFrameNode>(std::move(child), bounds);
  });
}

View View::fixedSize(bool horizontal, bool vertical) const {
  return wrapping(*this, [=](auto child, const auto&) {
    return std::make_unique<detail::FixedSizeNode>(std::move(child), horizontal, vertical);
  });
}

View View::overlay(const View& overlay, Alignment alignment) const {
  // The overlay is resolved in the environment around this modifier. A colour set on the view
  // before overlay() therefore does not reach it, while one set on the result does.
  return wrapping(*this, [=](auto child, const EnvironmentValues& environment) {
    return std::make_unique<detail::OverlayNode>(
        std::move(child), detail::resolveOne(overlay.node(), environment), alignment, true);
  });
}

View View::background(const View& background, Alignment alignment) const {
  return wrapping(*this, [=](auto child, const EnvironmentValues& environment) {
    return std::make_unique<detail::OverlayNode>(
        std::move(child), detail::resolveOne(background.node(), environment), alignment, false);
  });
}

View View::mask(const View& mask) const {
  return wrapping(*this, [=](auto child, const EnvironmentValues& environment) {
    return std::make_unique<detail::MaskNode>(std::move(child),
                                              detail::resolveOne(mask.node(), environment));
  });
}

View View::clipShape(const Shape& shape) const {
  return wrapping(*this, [geometry = shape.geometry()](auto child, const auto&) {
    return std::make_unique<detail::ClipNode>(std::move(child), geometry);
  });
}

View View::foregroundColor(const Color& color) const {
  auto shared = std::make_shared<const Color>(color);
  return changingEnvironment(
      *this, [shared](EnvironmentValues& environment) { environment.foregroundColor = shared; });
}

View View::font(const Font& font) const {
  auto shared = std::make_shared<const Font>(font);
  return changingEnvironment(
      *this, [shared](EnvironmentValues& environment) { environment.font = shared; });
}

View View::privacySensitive(bool sensitive) const {
  return changingEnvironment(*this, [sensitive](EnvironmentValues& environment) {
    // Replaces the outer value, so a view inside a sensitive one can opt out with false.
    environment.isPrivacySensitive = sensitive;
  });
}

View View::widgetAccentable(bool accentable) const {
  return changingEnvironment(*this, [accentable](EnvironmentValues& environment) {
    environment.isAccentable = accentable;
  });
}

View View::redacted(RedactionReasons reasons) const {
  return changingEnvironment(*this, [reasons](EnvironmentValues& environment) {
    // Reasons add up: an inner call cannot remove one set further out.
    environment.redactionReasons = environment.redactionReasons | reasons;
  });
}

View View::widgetURL(std::string url) const {
  return wrapping(*this, [url = std::move(url)](auto child, const auto&) {
    return std::make_unique<detail::WidgetURLNode>(std::move(child), url);
  });
}

View View::widgetLabel(const View& label) const {
  return wrapping(*this, [label](auto child, const EnvironmentValues& environment) {
    return std::make_unique<detail::WidgetLabelNode>(std::move(child),
                                                     detail::resolveOne(label.node(), environment));
  });
}

View View::containerBackground(const View& background) const {
  return wrapping(*this, [background](auto child, const EnvironmentValues& environment) {
    if (environment.widgetRenderingMode == WidgetRenderingMode::accented) {
      // The system's backdrop replaces the widget's own background in accented mode.
      EnvironmentValues backdrop = environment;
      // Only the backdrop is resolved in full-colour mode; the child was already resolved with the
      // accented environment, which accentedBackdrop() also gets.
      backdrop.widgetRenderingMode = WidgetRenderingMode::fullColor;
      return std::make_unique<detail::ContainerBackgroundNode>(
          std::move(child),
          detail::resolveOne(Color(detail::accentedBackdrop(environment)).node(), backdrop));
    }
    return std::make_unique<detail::ContainerBackgroundNode>(
        std::move(child), detail::resolveOne(background.node(), environment));
  });
}

}  // namespace platform::widgets
