#pragma once

// The statistics widget's content on the lock screen: the rides count in the round slot; rides,
// total time and distance in the rectangular one. Both follow the rendering mode and switch to
// the system text styles while redacted for privacy (exactly the privacy reason).

#include "app/bridge/shared/widget_statistics_data.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

/// By family: CircularStatisticsView, RectangularStatisticsView, else NotAvailableView.
platform::widgets::View StatisticsView(const korvane::WidgetStatisticsData& statistics);

/// The rides number over the short rides caption, on the accessory backdrop.
platform::widgets::View CircularStatisticsView(const korvane::WidgetStatisticsData& model);

/// The dial icon and the rides line, then the time (hours always shown), then the distance.
platform::widgets::View RectangularStatisticsView(const korvane::WidgetStatisticsData& model);

}  // namespace quillet
