#pragma once

// GraphView: the line chart of a saved trip's speed or altitude over time, in a fixed dark,
// translucent style, with axis captions drawn by its own axis renderers.
//
// States: unconfigured (shows the no-data text) -> configured; every configure(with:) replaces
// the data, both value axes' formatter and minimum, the time axis's formatter, maximum and
// step, and installs new renderers. The line, fill and label colours follow the appearance;
// the no-data colour is fixed when the view is made.

#include "app/modules/saved_trip/trip_graph_configuration.hpp"
#include "platform/charts/view/line_chart_view.hpp"

namespace korvane {

class GraphView : public platform::charts::LineChartView {
 public:
  /// The colour of the border, the axis lines and the grid.
  static constexpr platform::Color kBorderAndGridColor = platform::Color::gray(1, 0.14);
  static constexpr double kMinimumTimeStep = 60;  // seconds
  /// Room above the highest value, as a fraction of the value axis's span below it.
  static constexpr double kValueHeadroom = 0.25;

  explicit GraphView(const platform::Rect& frame = {});

  void configure(const TripGraphConfiguration& configuration);

  void traitCollectionDidChange(const platform::TraitCollection& previous) override;

 private:
  void setUpValueAxis(platform::charts::YAxis& axis, double labelXOffset);
  void applyColors();
};

}  // namespace korvane
