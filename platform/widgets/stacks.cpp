/*
 * Builds the container views in two stages. A view description holds its child views and, when
 * resolved against an environment, appends layout nodes to the caller's list; the factories at the
 * end wrap these descriptions in a View. The nodes are then measured for a proposal and rendered
 * into a frame, where stacks work out their children's sizes again from the frame they were really
 * given. The geometry reader puts off building its content until then, when its size is known.
 */
#include "platform/widgets/stacks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/stack_nodes.hpp"

namespace platform::widgets {
namespace detail {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class Axis { horizontal, vertical };

/// A vertical or horizontal stack.
///
/// Invariants:
///  1. Children other than spacers get their share in order of flexibility (the spread between what
///  they take
///     when offered nothing and when offered everything), least flexible first; each gets the
///     space still free divided by the number of children still waiting. Equally flexible
///     children therefore split what is left equally.
///  2. A spacer takes at least its minimum length along the axis and nothing across it.
///  3. Spacers come last: the other children share the space less the spacers' minimum lengths,
///     and the spacers then share what is left equally. A text beside a spacer thus gets all the
///     room but the spacer's minimum.
class StackNode final : public LayoutNode {
 public:
  StackNode(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical, double spacing,
            LayoutNodes children)
      : axis_(axis),
        horizontal_(horizontal),
        vertical_(vertical),
        spacing_(spacing),
        children_(std::move(children)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    // The frames are worked out from the final size, not remembered from measuring, since the
    // parent may place the stack at another size than it reported. They are relative to the stack.
    const std::vector<Rect> frames = arrange(frame.size);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      children_[i]->render(frames[i].offsetBy(frame.x(), frame.y()), out);
    }
  }

  // Measured from the stack's top edge. A vertical stack takes the baseline of its last child, a
  // horizontal one the lowest baseline among its children, and a stack without children its bottom
  // edge.
  double lastBaseline(Size size) override {
    if (children_.empty()) return size.height;
    const std::vector<Rect> frames = arrange(size);
    if (axis_ == Axis::vertical) {
      return frames.back().y() + children_.back()->lastBaseline(frames.back().size);
    }
    double baseline = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      baseline = std::max(baseline, frames[i].y() + children_[i]->lastBaseline(frames[i].size));
    }
    return baseline;
  }

 protected:
  // The length can exceed the offer, because children may take more than their share and spacers
  // keep their minimum. Baseline alignment can make the stack thicker than its thickest child.
  Size measure(const ProposedSize& proposal) override {
    const std::vector<Size> sizes = allocate(proposal);
    double length = totalSpacing();
    for (const Size& size : sizes) length += along(size);
    const double thickness = crossLength(sizes, crossOffsets(sizes));
    return axis_ == Axis::horizontal ? Size{length, thickness} : Size{thickness, length};
  }

 private:
  double along(Size size) const { return axis_ == Axis::horizontal ? size.width : size.height; }
  double across(Size size) const { return axis_ == Axis::horizontal ? size.height : size.width; }
  std::optional<double> along(const ProposedSize& p) const {
    return axis_ == Axis::horizontal ? p.width : p.height;
  }
  std::optional<double> across(const ProposedSize& p) const {
    return axis_ == Axis::horizontal ? p.height : p.width;
  }
  // Gaps lie only between neighbours: three children 8 points apart need 16. The empty case is set
  // apart because size() - 1 would wrap around on an unsigned zero.
  double totalSpacing() const {
    return children_.empty() ? 0 : spacing_ * static_cast<double>(children_.size() - 1);
  }

  // Sizes one child for lengths along and across the axis. A spacer is answered here without being
  // measured, because its own measure() would also fill the cross axis and thicken the stack. With
  // no length along the axis it takes its minimum, and a share below the minimum is raised to it.
  Size childSize(LayoutNode& child, std::optional<double> alongLength,
                 std::optional<double> acrossLength) {
    if (const std::optional<double> minLength = child.spacerMinLength()) {  // invariant 2
      const double length = alongLength ? std::max(*minLength, *alongLength) : *minLength;
      return axis_ == Axis::horizontal ? Size{length, 0} : Size{0, length};
    }
    return child.sizeThatFits(axis_ == Axis::horizontal ? ProposedSize{alongLength, acrossLength}
                                                        : ProposedSize{acrossLength, alongLength});
  }

  /// Each child's size for `proposal` (invariants 1 and 3).
  std::vector<Size> allocate(const ProposedSize& proposal) {
    const std::size_t count = children_.size();
    std::vector<Size> sizes(count);
    const std::optional<double> offered = along(proposal);
    const std::optional<double> thickness = across(proposal);
    // With no length to share out, each child is asked for its own ideal length and spacers shrink
    // to their minimum.
    if (!offered) {
      for (std::size_t i = 0; i < count; ++i) {
        sizes[i] = childSize(*children_[i], std::nullopt, thickness);
      }
      return sizes;
    }
    std::vector<std::size_t> views;
    std::vector<std::size_t> spacers;
    double spacerMinimum = 0;
    std::vector<double> flexibility(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (const std::optional<double> minLength = children_[i]->spacerMinLength()) {
        spacers.push_back(i);
        spacerMinimum += *minLength;
        continue;
      }
      views.push_back(i);
      // Two trial sizings give the flexibility: a child that is 20 long whatever it is offered
      // scores 0, one that fills its offer scores infinity.
      const double least = along(childSize(*children_[i], 0.0, thickness));
      const double most = along(childSize(*children_[i], kInfinity, thickness));
      flexibility[i] = most - least;
    }
    std::stable_sort(views.begin(), views.end(),
                     [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
    // For example, 100 points with a spacing of 8 hold a view fixed at 20, a view that fills its
    // offer and a spacer of at least 8. After the gaps (16) and the spacer's minimum (8), 76
    // remain. The fixed view is offered 38 and takes 20; the other is offered the 56 left and
    // takes them. The spacer then gets its 8, and everything adds up to 100. An offer too small
    // for gaps and spacers gives 0, not a negative share.
    double remaining = std::max(0.0, *offered - totalSpacing() - spacerMinimum);
    auto serve = [&](const std::vector<std::size_t>& children) {
      std::size_t waiting = children.size();
      for (std::size_t i : children) {
        const double share = remaining / static_cast<double>(waiting);
        sizes[i] = childSize(*children_[i], share, thickness);
        // An infinite remainder is left alone: infinity less an infinite child would be NaN, which
        // std::max turns into 0 here, starving the children still waiting. A finite one stops at 0
        // when a child overdraws it.
        if (!std::isinf(remaining)) remaining = std::max(0.0, remaining - along(sizes[i]));
        --waiting;
      }
    };
    serve(views);
    // The minimum set aside above goes back in, so spacers divide it together with whatever the
    // views left over. This must follow serve(views), as both calls share `remaining`.
    remaining += spacerMinimum;
    serve(spacers);
    return sizes;
  }

  /// Each child's offset across the axis, from the stack's edge, before centring or trailing
  /// alignment against the stack's final thickness (see positions()).
  std::vector<double> crossOffsets(const std::vector<Size>& sizes) {
    std::vector<double> offsets(sizes.size(), 0);
    if (axis_ != Axis::horizontal || vertical_ != VerticalAlignment::lastTextBaseline) {
      return offsets;
    }
    std::vector<double> baselines(sizes.size());
    double top = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      baselines[i] = children_[i]->lastBaseline(sizes[i]);
      top = std::max(top, baselines[i]);
    }
    // Each child moves down until its baseline meets the lowest one: baselines at 12 and 20 give
    // offsets 8 and 0.
    for (std::size_t i = 0; i < sizes.size(); ++i) offsets[i] = top - baselines[i];
    return offsets;
  }

  double crossLength(const std::vector<Size>& sizes, const std::vector<double>& offsets) const {
    double thickness = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      thickness = std::max(thickness, offsets[i] + across(sizes[i]));
    }
    return thickness;
  }

  /// The children's frames inside a stack of `size`, relative to its top-left corner.
  std::vector<Rect> arrange(Size size) {
    const std::vector<Size> sizes = allocate(ProposedSize::of(size));
    const std::vector<double> offsets = crossOffsets(sizes);
    const double thickness = across(size);
    std::vector<Rect> frames(sizes.size());
    double position = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      double cross = offsets[i];
      // Negative when a child is thicker than the stack; a centred child then sticks out equally
      // on both sides.
      const double free = thickness - across(sizes[i]);
      const bool centred = axis_ == Axis::horizontal ? vertical_ == VerticalAlignment::center
                                                     : horizontal_ == HorizontalAlignment::center;
      const bool trailing = axis_ == Axis::horizontal
                                ? vertical_ == VerticalAlignment::bottom
                                : horizontal_ == HorizontalAlignment::trailing;
      if (centred) cross = free / 2;
      if (trailing) cross = free;
      frames[i] = axis_ == Axis::horizontal ? Rect{Point{position, cross}, sizes[i]}
                                            : Rect{Point{cross, position}, sizes[i]};
      // Children are packed from the start of the axis; space they leave unused stays at the end,
      // and the gap added after the last child is never read.
      position += along(sizes[i]) + spacing_;
    }
    return frames;
  }

  Axis axis_;
  HorizontalAlignment horizontal_;
  VerticalAlignment vertical_;
  double spacing_;  // points between neighbours
  LayoutNodes children_;
};

// Lays its children on top of one another. The node is as wide as the widest and as high as the
// highest: children of 30 by 10 and 20 by 40 make it 30 by 40.
class ZStackNode final : public LayoutNode {
 public:
  ZStackNode(Alignment alignment, LayoutNodes children)
      : alignment_(alignment), children_(std::move(children)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    for (auto& child : children_) {
      const Size size = child->sizeThatFits(ProposedSize::of(frame.size));
      child->render(Rect{aligned(frame, size, alignment_), size}, out);
    }
  }

 protected:
  Size measure(const ProposedSize& proposal) override {
    Size size;
    for (auto& child : children_) {
      const Size childSize = child->sizeThatFits(proposal);
      size.width = std::max(size.width, childSize.width);
      size.height = std::max(size.height, childSize.height);
    }
    return size;
  }

 private:
  Alignment alignment_;
  LayoutNodes children_;
};

// A stack recognises this node by spacerMinLength() and does not measure it. measure() serves
// parents that give spacers no special treatment, such as ZStackNode, where it fills both axes.
class SpacerNode final : public LayoutNode {
 public:
  explicit SpacerNode(double minLength) : minLength_(minLength) {}
  void render(const Rect&, DisplayListBuilder&) override {}
  std::optional<double> spacerMinLength() const override { return minLength_; }

 protected:
  Size measure(const ProposedSize& proposal) override {
    return Size{std::max(minLength_, proposal.width.value_or(minLength_)),
                std::max(minLength_, proposal.height.value_or(minLength_))};
  }

 private:
  double minLength_;  // points
};

// Calls its content function at rendering time, with the size of the frame it was given. Measuring
// never calls it, so the content has no say in the reader's size. The environment is kept because
// render() is not handed one.
class GeometryReaderNode final : public LayoutNode {
 public:
  GeometryReaderNode(std::function<View(Size)> content, EnvironmentValues environment)
      : content_(std::move(content)), environment_(std::move(environment)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    const View view = content_(frame.size);
    std::unique_ptr<LayoutNode> node = resolveOne(view.node(), environment_);
    const Size size = node->sizeThatFits(ProposedSize::of(frame.size));
    node->render(Rect{frame.origin, size}, out);
  }

 protected:
  Size measure(const ProposedSize& proposal) override {
    return proposal.replacingUnspecified(kFlexibleIdealLength, kFlexibleIdealLength);
  }

 private:
  std::function<View(Size)> content_;
  EnvironmentValues environment_;
};

// View descriptions.

void resolveChildren(const std::vector<View>& children, const EnvironmentValues& environment,
                     LayoutNodes& out) {
  // A child may append no node, one or several, so a stack's spacing and shares count resolved
  // nodes rather than child views.
  for (const View& child : children) child.node().resolve(environment, out);
}

// Describes both kinds of stack. Only the alignment across `axis_` has an effect; the factories
// fill the other one with centre.
class StackView final : public ViewNode {
 public:
  StackView(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical,
            std::optional<double> spacing, std::vector<View> children)
      : axis_(axis),
        horizontal_(horizontal),
        vertical_(vertical),
        spacing_(spacing.value_or(kDefaultSpacing)),
        children_(std::move(children)) {}

  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    LayoutNodes children;
    resolveChildren(children_, environment, children);
    out.push_back(
        std::make_unique<StackNode>(axis_, horizontal_, vertical_, spacing_, std::move(children)));
  }

 private:
  Axis axis_;
  HorizontalAlignment horizontal_;
  VerticalAlignment vertical_;
  double spacing_;
  std::vector<View> children_;
};

class ZStackView final : public ViewNode {
 public:
  ZStackView(Alignment alignment, std::vector<View> children)
      : alignment_(alignment), children_(std::move(children)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    LayoutNodes children;
    resolveChildren(children_, environment, children);
    out.push_back(makeZStackNode(alignment_, std::move(children)));
  }

 private:
  Alignment alignment_;
  std::vector<View> children_;
};

// Appends to the enclosing container's own list, which is why grouped children get that
// container's spacing and alignment and an empty group leaves no gap.
class GroupView final : public ViewNode {
 public:
  explicit GroupView(std::vector<View> children) : children_(std::move(children)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    resolveChildren(children_, environment, out);
  }

 private:
  std::vector<View> children_;
};

class SpacerView final : public ViewNode {
 public:
  explicit SpacerView(double minLength) : minLength_(minLength) {}
  void resolve(const EnvironmentValues&, LayoutNodes& out) const override {
    out.push_back(std::make_unique<SpacerNode>(minLength_));
  }

 private:
  double minLength_;
};

class GeometryReaderView final : public ViewNode {
 public:
  explicit GeometryReaderView(std::function<View(Size)> content) : content_(std::move(content)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    out.push_back(std::make_unique<GeometryReaderNode>(content_, environment));
  }

 private:
  std::function<View(Size)> content_;
};

class EnvironmentReaderView final : public ViewNode {
 public:
  explicit EnvironmentReaderView(std::function<View(const EnvironmentValues&)> content)
      : content_(std::move(content)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    // The view returned by `content_` is a temporary that lives until the end of this statement,
    // so it has to be resolved within it.
    content_(environment).node().resolve(environment, out);
  }

 private:
  std::function<View(const EnvironmentValues&)> content_;
};

}  // namespace

// Gives code outside the unnamed namespace a way to make a ZStackNode from children that are
// already resolved.
std::unique_ptr<LayoutNode> makeZStackNode(Alignment alignment, LayoutNodes children) {
  return std::make_unique<ZStackNode>(alignment, std::move(children));
}

}  // namespace detail

View VStack(HorizontalAlignment alignment, std::optional<double> spacing,
            std::vector<View> children) {
  return View(std::make_shared<detail::StackView>(
      detail::Axis::vertical, alignment, VerticalAlignment::center, spacing, std::move(children)));
}

View VStack(HorizontalAlignment alignment, std::vector<View> children) {
  return VStack(alignment, std::nullopt, std::move(children));
}

View HStack(VerticalAlignment alignment, std::optional<double> spacing,
            std::vector<View> children) {
  return View(std::make_shared<detail::StackView>(detail::Axis::horizontal,
                                                  HorizontalAlignment::center, alignment, spacing,
                                                  std::move(children)));
}

View HStack(VerticalAlignment alignment, std::vector<View> children) {
  return HStack(alignment, std::nullopt, std::move(children));
}

View ZStack(Alignment alignment, std::vector<View> children) {
  return View(std::make_shared<detail::ZStackView>(alignment, std::move(children)));
}

View Spacer(std::optional<double> minLength) {
  return View(std::make_shared<detail::SpacerView>(minLength.value_or(kDefaultSpacing)));
}

View Group(std::vector<View> children) {
  return View(std::make_shared<detail::GroupView>(std::move(children)));
}

View GeometryReader(std::function<View(Size)> content) {
  return View(std::make_shared<detail::GeometryReaderView>(std::move(content)));
}

View EnvironmentReader(std::function<View(const EnvironmentValues&)> content) {
  return View(std::make_shared<detail::EnvironmentReaderView>(std::move(content)));
}

}  // namespace platform::widgets
