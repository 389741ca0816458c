#pragma once

// The trip graphs' axis renderers: each draws its axis's unit as a caption beside the labels.
//
// Time axis: ticks every granularity from the axis minimum up to the maximum; each label reads
// the formatter's text of its tick + 1 and starts 4 points right of its tick; labels whose
// centre (plus the word-wrap width) reaches R = content right - unit width / 4 - 15 are left
// out, so the caption at the right end stays clear. The axis line runs across the whole view.
// Value axes: labels whose position lies within the caption's height from the top are left
// out; the caption stands at y = 4 above them.

#include <memory>
#include <span>
#include <string>

#include "platform/charts/view/x_axis_renderer.hpp"
#include "platform/charts/view/y_axis_renderer.hpp"

namespace korvane {

class XAxisWithUnitRenderer final : public platform::charts::XAxisRenderer {
 public:
  XAxisWithUnitRenderer(std::shared_ptr<const platform::charts::ViewPortHandler> viewPortHandler,
                        std::shared_ptr<platform::charts::XAxis> axis,
                        std::shared_ptr<const platform::charts::Transformer> transformer,
                        std::string unit);

  const std::string& unit() const { return unit_; }

  void computeAxisValues(double min, double max) override;
  void renderAxisLine(platform::charts::ChartContext& context) override;
  void drawLabels(platform::charts::ChartContext& context, double y,
                  platform::Point anchor) override;
  void renderAxisLabels(platform::charts::ChartContext& context) override;

 private:
  std::string unit_;
};

class YAxisWithUnitRenderer final : public platform::charts::YAxisRenderer {
 public:
  YAxisWithUnitRenderer(std::shared_ptr<const platform::charts::ViewPortHandler> viewPortHandler,
                        std::shared_ptr<platform::charts::YAxis> axis,
                        std::shared_ptr<const platform::charts::Transformer> transformer,
                        std::string unit);

  const std::string& unit() const { return unit_; }

  void drawYLabels(platform::charts::ChartContext& context, double fixedX,
                   std::span<const platform::Point> positions, double offset,
                   platform::TextAlignment alignment) override;

 private:
  std::string unit_;
};

}  // namespace korvane
