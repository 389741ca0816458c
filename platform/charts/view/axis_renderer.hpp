#pragma once

// AxisRenderer: the base of the axis renderers. It works out an axis's label values for a
// range and holds what every renderer reaches: the axis, the viewport and the transformer.

#include <memory>

#include "platform/charts/view/axis_base.hpp"
#include "platform/charts/view/chart_context.hpp"
#include "platform/charts/view/transformer.hpp"
#include "platform/charts/view/view_port_handler.hpp"
#include "platform/graphics/path.hpp"

namespace platform::charts {

class AxisRenderer {
 public:
  AxisRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler,
               std::shared_ptr<AxisBase> axis, std::shared_ptr<const Transformer> transformer);
  virtual ~AxisRenderer() = default;
  AxisRenderer(const AxisRenderer&) = delete;
  AxisRenderer& operator=(const AxisRenderer&) = delete;

  /// Works out the label values for the visible part of [min, max] (the whole of it unless
  /// zoomed in) and whatever sizes follow from them.
  virtual void computeAxis(double min, double max) = 0;
  /// The label values of [min, max] into the axis's entries. The default: the axis's label
  /// count n (6) gives a raw interval (max - min) / (n - 1), raised to the granularity when
  /// that is on, then to the next nice number (1, 2 or 5 x 10^k); the labels are the multiples
  /// of the interval from the first >= min to the last <= max; `decimals` follows the interval.
  /// With centred labels, each centred value is half an interval after its label value.
  virtual void computeAxisValues(double min, double max);

  virtual void renderAxisLabels(ChartContext& context) = 0;
  virtual void renderAxisLine(ChartContext& context) = 0;
  virtual void renderGridLines(ChartContext& context) = 0;

  const ViewPortHandler& viewPortHandler() const { return *viewPort_; }
  const Transformer& transformer() const { return *transformer_; }
  AxisBase& axisBase() const { return *axis_; }

 protected:
  StrokeStyle axisLineStyle() const;
  StrokeStyle gridLineStyle() const;
  /// The label font and colour of the axis.
  TextAttributes labelAttributes() const;

 private:
  std::shared_ptr<const ViewPortHandler> viewPort_;
  std::shared_ptr<AxisBase> axis_;
  std::shared_ptr<const Transformer> transformer_;
};

/// The smallest of 1, 2 and 5 times a power of ten that is at least `value` (> 0).
double niceNumberAtLeast(double value);

}  // namespace platform::charts
