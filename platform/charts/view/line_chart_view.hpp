#pragma once

// LineChartView: a line chart that draws itself with Cairo and Pango and answers touches: a
// tap picks the nearest entry, a pinch zooms, a drag moves the zoomed content, a double tap
// zooms in.
//
// Invariants:
//  1. With data, the viewport's content rect and both transformers follow the view's size, the
//     offsets (notifyDataSetChanged, a size change) and the touch matrix; the axes' label values
//     are worked out again for the visible range on every draw.
//  2. The highlighted entries always exist in the current data: new data clears them.
//  3. The delegate is held weakly and told only about what the user did (never about calls
//     made in code); data kept alive across a delegate call, so an entry passed to it stays
//     valid while the delegate runs even if it replaces the data.
// Drawing order: grid background and border, axis lines, grid lines meant to lie behind the
// data, [clipped to the content] the data and the grid lines over it and the highlight
// lines, the circles, the value texts, the axis labels, the legend, the description. Without
// data only the no-data text is drawn, centred.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/charts/view/chart_context.hpp"
#include "platform/charts/view/chart_description.hpp"
#include "platform/charts/view/chart_view_delegate.hpp"
#include "platform/charts/view/highlight.hpp"
#include "platform/charts/view/legend.hpp"
#include "platform/charts/view/line_chart_data.hpp"
#include "platform/charts/view/line_chart_renderer.hpp"
#include "platform/charts/view/transformer.hpp"
#include "platform/charts/view/view_port_handler.hpp"
#include "platform/charts/view/x_axis.hpp"
#include "platform/charts/view/x_axis_renderer.hpp"
#include "platform/charts/view/y_axis.hpp"
#include "platform/charts/view/y_axis_renderer.hpp"
#include "platform/ui/gesture_recognizer.hpp"
#include "platform/ui/view.hpp"

namespace platform {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class TapGestureRecognizer;
}  // namespace platform

namespace platform::charts {

class LineChartView : public View {
 public:
  explicit LineChartView(const Rect& frame = {});
  ~LineChartView() override;

  // --- data ---
  const std::shared_ptr<LineChartData>& data() const { return data_; }
  /// Shows `data` (null: none), clears the highlight and works everything out again.
  void setData(std::shared_ptr<LineChartData> data);
  /// Works out the axes' ranges and labels, the offsets and the matrices again, after the data
  /// or an axis changed.
  void notifyDataSetChanged();

  // --- what shows without data ---
  std::string noDataText = "No chart data available.";
  Color noDataTextColor = Color::black();
  Font noDataFont = Font::fallback(12);

  ChartDescription chartDescription;
  Legend legend;

  // --- interaction ---
  bool doubleTapToZoomEnabled = true;
  bool scaleXEnabled = true;
  bool scaleYEnabled = true;
  /// Dragging moves the content while it is zoomed in.
  bool dragEnabled = true;
  bool highlightPerTapEnabled = true;
  /// A drag that cannot move the content picks entries instead.
  bool highlightPerDragEnabled = true;
  std::shared_ptr<ChartViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ChartViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- drawing ---
  bool clipDataToContent = true;
  bool clipValuesToContent = false;
  bool drawGridBackground = false;
  Color gridBackgroundColor = Color::gray(240.0 / 255);
  bool drawBorders = false;
  Color borderColor = Color::black();
  double borderLineWidth = 1;  // points
  /// The least room (points) between the view's edges and the content on every side.
  double minOffset = 10;
  /// Value texts are drawn only while no more entries than this are in view.
  std::size_t maxVisibleCount = 100;
  /// After a size change, the data that was at the content's top-left corner stays there.
  bool keepPositionOnRotation = false;

  // --- axes, viewport, transformers ---
  const std::shared_ptr<XAxis>& xAxis() const { return xAxis_; }
  const std::shared_ptr<YAxis>& leftAxis() const { return leftAxis_; }
  const std::shared_ptr<YAxis>& rightAxis() const { return rightAxis_; }
  const std::shared_ptr<ViewPortHandler>& viewPortHandler() const { return viewPort_; }
  const std::shared_ptr<Transformer>& transformer(AxisDependency axis) const {
    return axis == AxisDependency::left ? leftTransformer_ : rightTransformer_;
  }

  // --- replaceable renderers (null puts the default back) ---
  const std::shared_ptr<XAxisRenderer>& xAxisRenderer() const { return xAxisRenderer_; }
  void setXAxisRenderer(std::shared_ptr<XAxisRenderer> renderer);
  const std::shared_ptr<YAxisRenderer>& leftYAxisRenderer() const { return leftRenderer_; }
  void setLeftYAxisRenderer(std::shared_ptr<YAxisRenderer> renderer);
  const std::shared_ptr<YAxisRenderer>& rightYAxisRenderer() const { return rightRenderer_; }
  void setRightYAxisRenderer(std::shared_ptr<YAxisRenderer> renderer);

  // --- zoom and drag, in code (the delegate is not told) ---
  /// Zooms by the factors around a point of the chart (clamped: never below the whole data).
  void zoom(double scaleX, double scaleY, Point center);
  /// Moves the zoomed content by a distance in points (clamped to the data).
  void translate(double dx, double dy);
  void fitScreen();

  // --- picking ---
  /// The entry a touch at `point` picks (see chart_highlighter.hpp); nothing without data.
  std::optional<Highlight> highlightForTouch(Point point) const;
  const std::vector<Highlight>& highlighted() const { return highlighted_; }
  /// Highlights the entry (nothing clears), telling the delegate when `callDelegate`.
  void highlightValue(const std::optional<Highlight>& highlight, bool callDelegate);

  // --- draw log (tests) ---
  const std::shared_ptr<ChartDrawLog>& drawLog() const { return drawLog_; }
  void setDrawLog(std::shared_ptr<ChartDrawLog> log) { drawLog_ = std::move(log); }

  void draw(GraphicsContext& context, const Rect& rect) override;
  void didMoveToSuperview() override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 protected:
  void boundsSizeDidChange(Size oldSize) override;

 private:
  ChartAxes axes() const;
  void calculateAxisRanges();
  void calculateOffsets();
  void prepareMatrices();
  void computeAxes();
  void drawNoData(ChartContext& context);
  void drawBackgroundAndBorder(ChartContext& context);
  /// The pass a grid is drawn in, as each axis's drawGridLinesBehindData asks.
  enum class GridPass { behindData, overData };
  void renderGridLines(ChartContext& context, GridPass pass);
  void installGestures();
  void handleTap(TapGestureRecognizer& recognizer);
  void handleDoubleTap(TapGestureRecognizer& recognizer);
  void handlePinch(PinchGestureRecognizer& recognizer);
  void handlePan(PanGestureRecognizer& recognizer);
  bool canDrag() const;

  std::shared_ptr<LineChartData> data_;
  std::shared_ptr<ViewPortHandler> viewPort_;
  std::shared_ptr<XAxis> xAxis_;
  std::shared_ptr<YAxis> leftAxis_;
  std::shared_ptr<YAxis> rightAxis_;
  std::shared_ptr<Transformer> leftTransformer_;
  std::shared_ptr<Transformer> rightTransformer_;
  std::shared_ptr<XAxisRenderer> xAxisRenderer_;
  std::shared_ptr<YAxisRenderer> leftRenderer_;
  std::shared_ptr<YAxisRenderer> rightRenderer_;
  LineChartRenderer lineRenderer_;
  std::vector<Highlight> highlighted_;
  std::weak_ptr<ChartViewDelegate> delegate_;
  std::shared_ptr<ChartDrawLog> drawLog_;

  /// Lets a tap and a double tap both be recognized, so a tap picks at once.
  std::shared_ptr<GestureRecognizerDelegate> tapsTogether_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  std::shared_ptr<TapGestureRecognizer> doubleTap_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  double lastPinchScale_ = 1;
  Point lastPanTranslation_;
  bool panDrags_ = false;  // this pan moves the content (else it picks entries)
};

}  // namespace platform::charts
