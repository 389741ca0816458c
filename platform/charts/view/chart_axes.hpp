#pragma once

#include "platform/charts/view/transformer.hpp"
#include "platform/charts/view/y_axis.hpp"

namespace platform::charts {

/// The two value axes of a chart with their transformers, as the data renderer and the
/// highlighter read them.
struct ChartAxes {
  const YAxis& leftAxis;
  const YAxis& rightAxis;
  const Transformer& leftTransformer;
  const Transformer& rightTransformer;

  const YAxis& axis(AxisDependency side) const {
    return side == AxisDependency::left ? leftAxis : rightAxis;
  }
  const Transformer& transformer(AxisDependency side) const {
    return side == AxisDependency::left ? leftTransformer : rightTransformer;
  }
};

}  // namespace platform::charts
