/*
 * Turns view descriptions into layout nodes and settles the colours those nodes draw in. A parent
 * asks a node for its size through sizeThatFits(), which falls back to the node's own measure()
 * for a proposal it has not seen. The colour functions depend on nothing but their arguments,
 * chiefly the environment's rendering mode, accent colour and colour scheme.
 */
#include "platform/widgets/layout_node.hpp"

#include "platform/widgets/color.hpp"
#include "platform/widgets/stack_nodes.hpp"

namespace platform::widgets::detail {

// Answers are found by a linear search on exact equality, so an unspecified width and a width of 0
// are separate entries. Entries are never dropped, so measure() must not depend on state that
// changes later.
Size LayoutNode::sizeThatFits(const ProposedSize& proposal) {
  for (const auto& [asked, answer] : answers_) {
    if (asked == proposal) return answer;
  }
  const Size answer = measure(proposal);
  answers_.emplace_back(proposal, answer);
  return answer;
}

std::unique_ptr<LayoutNode> resolveOne(const ViewNode& view, const EnvironmentValues& environment) {
  LayoutNodes nodes;
  view.resolve(environment, nodes);
  if (nodes.size() == 1) return std::move(nodes.front());
  return makeZStackNode(Alignment::center(), std::move(nodes));
}

// Each axis shifts by the space left over: in a frame at x 10, 100 wide, a child 40 wide lands at
// 10, 40 or 70. A child larger than the frame gets a negative shift and overhangs, on both sides
// when centred.
Point aligned(const Rect& frame, Size size, Alignment alignment) {
  double x = frame.x();
  if (alignment.horizontal == HorizontalAlignment::center) x += (frame.width() - size.width) / 2;
  if (alignment.horizontal == HorizontalAlignment::trailing) x += frame.width() - size.width;
  double y = frame.y();
  if (alignment.vertical == VerticalAlignment::center) y += (frame.height() - size.height) / 2;
  if (alignment.vertical == VerticalAlignment::bottom) y += frame.height() - size.height;
  return Point{x, y};
}

platform::Color renderedColor(const platform::Color& color, const EnvironmentValues& environment) {
  switch (environment.widgetRenderingMode) {
    case WidgetRenderingMode::fullColor:
      return color;
    case WidgetRenderingMode::accented:
      if (environment.isAccentable) {
        // The colour's own hue is dropped and the two alphas multiply: 0.5 and 0.5 give 0.25.
        return environment.accentColor.withAlpha(environment.accentColor.alpha * color.alpha);
      }
      return platform::Color::white().withAlpha(color.alpha * kAccentedOtherOpacity);
    case WidgetRenderingMode::vibrant: {
      // Brightness becomes opacity: opaque pure green turns into white at alpha 0.7152, and black
      // disappears. The clamp covers components outside 0 to 1.
      const double luminance = 0.2126 * color.red + 0.7152 * color.green + 0.0722 * color.blue;
      return platform::Color::white().withAlpha(std::clamp(luminance, 0.0, 1.0) * color.alpha);
    }
  }
  return color;
}

platform::Color renderedFill(const platform::Color& color, const EnvironmentValues& environment) {
  if (environment.widgetRenderingMode == WidgetRenderingMode::accented &&
      !environment.isAccentable) {
    return platform::Color::white().withAlpha(color.alpha * kAccentedFillOpacity);
  }
  return renderedColor(color, environment);
}

platform::Color accentedBackdrop(const EnvironmentValues& environment) {
  const platform::Color& accent = environment.accentColor;
  return platform::Color{accent.red * kAccentedBackdropLevel, accent.green * kAccentedBackdropLevel,
                         accent.blue * kAccentedBackdropLevel, 1};
}

platform::Color foregroundColor(const EnvironmentValues& environment) {
  if (environment.foregroundColor) return environment.foregroundColor->resolve(environment);
  return environment.colorScheme == ColorScheme::dark ? platform::Color::white()
                                                      : platform::Color::black();
}

}  // namespace platform::widgets::detail
