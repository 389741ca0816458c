#pragma once

// Rendering a widget's content: the view tree is laid out in the widget's content area and
// drawn into a display list; the display list is painted with Cairo into pixels at a scale.
// Every widget goes through these two functions: no widget draws by hand.

#include <memory>

#include "platform/graphics/image.hpp"
#include "platform/widgets/display_list.hpp"
#include "platform/widgets/environment_values.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// Lays `content` out in a widget of `size` inset by `contentMargin` on every edge (centred
/// there) and records what it draws. The container background covers the whole widget.
DisplayList renderDisplayList(const View& content, const EnvironmentValues& environment, Size size,
                              double contentMargin);

/// The display list's pixels at `scale` pixels per point, on a transparent canvas.
std::shared_ptr<const platform::Image> paint(const DisplayList& list, double scale);

}  // namespace platform::widgets
