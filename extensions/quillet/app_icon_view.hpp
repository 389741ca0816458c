#pragma once

// The app-icon widget's content: the speedometer drawn from two tinted parts, big in the round
// slot (with the rides and distance as its label when there is a model), small in the corner.

#include <optional>

#include "app/bridge/shared/widget_statistics_data.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

/// Where the big front part sits in a reader area of `size` (insets are fractions of the area).
platform::Rect bigFrontPartFrame(platform::Size size);
/// Where the small front part sits in the corner's reader area of `size`.
platform::Rect smallFrontPartFrame(platform::Size size);

/// By family: SmallAppIconView with the default padding in the corner, BigAppIconView in the
/// round slot, else NotAvailableView.
platform::widgets::View AppIconView(const std::optional<korvane::WidgetStatisticsData>& model);

/// The backdrop, the dial (accented group) and the needle; a label when there is a model and
/// the family is the round slot.
platform::widgets::View BigAppIconView(const std::optional<korvane::WidgetStatisticsData>& model);

/// The small dial and the needle, without backdrop or label.
platform::widgets::View SmallAppIconView();

}  // namespace quillet
