#pragma once

// Containers: stacks, spacers, groups and readers of the layout and the environment.

#include <functional>
#include <optional>
#include <vector>

#include "platform/widgets/environment_values.hpp"
#include "platform/widgets/layout_types.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// Children top to bottom, `spacing` apart (kDefaultSpacing when not given), aligned on the
/// horizontal axis. Empty views are left out.
View VStack(HorizontalAlignment alignment, std::optional<double> spacing,
            std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::vector<View> children);
/// Children leading to trailing, aligned on the vertical axis.
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(VerticalAlignment alignment, std::vector<View> children);
/// Children back to front, each offered the whole space and aligned in it.
View ZStack(Alignment alignment, std::vector<View> children);

/// Flexible space along a stack's axis, at least `minLength` (kDefaultSpacing when not given).
/// Several spacers share the spare space equally.
View Spacer(std::optional<double> minLength = std::nullopt);

/// The children as if written one by one in the enclosing container.
View Group(std::vector<View> children);

/// One view per value, in order; repeated values each get their view.
template <typename Values, typename MakeView>
View ForEach(const Values& values, MakeView makeView) {
  std::vector<View> children;
  for (const auto& value : values) children.push_back(makeView(value));
  return Group(std::move(children));
}

/// Takes all the space it is offered and builds its content for that size; the content is laid
/// out from the reader's top-leading corner.
View GeometryReader(std::function<View(Size)> content);

/// Builds its content from the environment where it is placed (a view whose body reads the
/// family, the redaction reasons or the rendering mode).
View EnvironmentReader(std::function<View(const EnvironmentValues&)> content);

}  // namespace platform::widgets
