#pragma once

// The layout tree (the view layer's internals): what a View becomes once the environment is
// applied. Colours, fonts and images are resolved; the nodes measure, place and draw.
//
// Invariants:
//  1. sizeThatFits() is a pure function of the proposal for a given node, so its answers are
//     remembered; a stack may ask the same child several times at no extra cost.
//  2. render() draws the node into `frame` (widget points) in drawing order: back to front.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/widgets/display_list.hpp"
#include "platform/widgets/environment_values.hpp"
#include "platform/widgets/layout_types.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets::detail {

class LayoutNode {
 public:
  virtual ~LayoutNode() = default;

  Size sizeThatFits(const ProposedSize& proposal);
  virtual void render(const Rect& frame, DisplayListBuilder& out) = 0;
  /// The y of the last text baseline when the node is laid out at `size`, from its top; the
  /// bottom edge for a node without text.
  virtual double lastBaseline(Size size) { return size.height; }
  /// A spacer's minimum length; nothing for any other node.
  virtual std::optional<double> spacerMinLength() const { return std::nullopt; }

 protected:
  virtual Size measure(const ProposedSize& proposal) = 0;

 private:
  std::vector<std::pair<ProposedSize, Size>> answers_;  // invariant 1
};

/// What a view that fills any space answers when offered no length on an axis.
inline constexpr double kFlexibleIdealLength = 10;

using LayoutNodes = std::vector<std::unique_ptr<LayoutNode>>;

/// A view's description (see view.hpp). resolve() appends the view's layout nodes for the
/// environment: one for most views, none for an empty view, one per element for a group.
class ViewNode {
 public:
  virtual ~ViewNode() = default;
  virtual void resolve(const EnvironmentValues& environment, LayoutNodes& out) const = 0;
};

/// The one layout node of `view`: several are stacked back to front; none give a node that
/// takes no space and draws nothing.
std::unique_ptr<LayoutNode> resolveOne(const ViewNode& view, const EnvironmentValues& environment);

/// `view` with its subtree's environment changed by `change`.
View changingEnvironment(const View& view, std::function<void(EnvironmentValues&)> change);

/// Where a child of `size` goes inside `frame` for `alignment` (a text baseline counts as top).
Point aligned(const Rect& frame, Size size, Alignment alignment);

/// The colour the current rendering mode draws `color` in (see widget_metrics.hpp).
platform::Color renderedColor(const platform::Color& color, const EnvironmentValues& environment);
/// The primary label colour of the colour scheme, or the environment's foreground colour.
platform::Color foregroundColor(const EnvironmentValues& environment);
/// The colour the current rendering mode paints a plain colour view in: as renderedColor(),
/// except that accented mode draws one outside the accented group as a faint white plate
/// (kAccentedFillOpacity of its alpha), so that the white content on it stays readable.
platform::Color renderedFill(const platform::Color& color, const EnvironmentValues& environment);
/// What accented mode sets a widget on in place of its container background: a dark backdrop
/// tinted by the accent colour, so that the white content stands out from it.
platform::Color accentedBackdrop(const EnvironmentValues& environment);
/// What accented mode sets a widget on in place of its container background: a dark backdrop
/// tinted by the accent colour, so that the white content stands out from it.
platform::Color accentedBackdrop(const EnvironmentValues& environment);

}  // namespace platform::widgets::detail
