/*
 * Ties data, axes, viewport and renderers into one interactive chart. New data or a changed axis
 * updates ranges, matrices, labels and offsets, then asks for a redraw, and draw() paints from
 * that state. Gesture handlers use the same zoom(), translate() and highlightValue() as calls from
 * code, and add the delegate calls. The viewport is shared, so a new touch matrix reaches the
 * transformers at once, while a new size or offset needs prepareMatrices().
 */
#include "platform/charts/view/line_chart_view.hpp"

#include <algorithm>

#include "platform/charts/view/chart_highlighter.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/pinch_gesture_recognizer.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"

namespace platform::charts {

namespace {

constexpr double kDoubleTapZoom = 1.4;

// Says yes only when both recognizers are taps; a tap paired with a pan or a pinch gets no,
// because one cast gives null.
class TapsTogether final : public GestureRecognizerDelegate {
 public:
  bool shouldRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) override {
    return dynamic_cast<TapGestureRecognizer*>(&a) && dynamic_cast<TapGestureRecognizer*>(&b);
  }
};

}  // namespace

// viewPort_ is declared before the transformers and the line renderer, so it exists when they are
// built from it; keep that order. Gestures cannot be installed here, as weak_from_this() finds no
// owner while the constructor runs.
LineChartView::LineChartView(const Rect& frame)
    : View(frame),
      viewPort_(std::make_shared<ViewPortHandler>()),
      xAxis_(std::make_shared<XAxis>()),
      leftAxis_(std::make_shared<YAxis>(AxisDependency::left)),
      rightAxis_(std::make_shared<YAxis>(AxisDependency::right)),
      leftTransformer_(std::make_shared<Transformer>(viewPort_)),
      rightTransformer_(std::make_shared<Transformer>(viewPort_)),
      lineRenderer_(viewPort_) {
  viewPort_->setChartDimensions(frame.width(), frame.height());
  viewPort_->restrainViewPort(minOffset, minOffset, minOffset, minOffset);
  setXAxisRenderer(nullptr);
  setLeftYAxisRenderer(nullptr);
  setRightYAxisRenderer(nullptr);
}

LineChartView::~LineChartView() = default;

// Old highlights go first, since they may name entries the new data lacks. Null data skips the
// recalculation but still redraws, which shows the no-data text.
void LineChartView::setData(std::shared_ptr<LineChartData> data) {
  data_ = std::move(data);
  highlighted_.clear();
  notifyDataSetChanged();
}

// The matrices need the axis ranges, so those come first. The offsets come last and change the
// content rect, so calculateOffsets() builds the matrices a second time.
void LineChartView::notifyDataSetChanged() {
  if (data_) {
    calculateAxisRanges();
    prepareMatrices();
    computeAxes();
    calculateOffsets();
  }
  setNeedsDisplay();
}

// The default uses the left transformer, but both transformers get the same x range and so map x
// alike. A new renderer needs no computeAxis() call here, as draw() makes it before rendering.
void LineChartView::setXAxisRenderer(std::shared_ptr<XAxisRenderer> renderer) {
  xAxisRenderer_ = renderer ? std::move(renderer)
                            : std::make_shared<XAxisRenderer>(viewPort_, xAxis_, leftTransformer_);
  setNeedsDisplay();
}

void LineChartView::setLeftYAxisRenderer(std::shared_ptr<YAxisRenderer> renderer) {
  leftRenderer_ = renderer
                      ? std::move(renderer)
                      : std::make_shared<YAxisRenderer>(viewPort_, leftAxis_, leftTransformer_);
  setNeedsDisplay();
}

void LineChartView::setRightYAxisRenderer(std::shared_ptr<YAxisRenderer> renderer) {
  rightRenderer_ = renderer
                       ? std::move(renderer)
                       : std::make_shared<YAxisRenderer>(viewPort_, rightAxis_, rightTransformer_);
  setNeedsDisplay();
}

ChartAxes LineChartView::axes() const {
  return ChartAxes{*leftAxis_, *rightAxis_, *leftTransformer_, *rightTransformer_};
}

void LineChartView::calculateAxisRanges() {
  xAxis_->calculate(data_->xMin(), data_->xMax());
  leftAxis_->calculate(data_->yMin(AxisDependency::left), data_->yMax(AxisDependency::left));
  rightAxis_->calculate(data_->yMin(AxisDependency::right), data_->yMax(AxisDependency::right));
}

// The matrices copy the viewport's size and offsets, so this must run after every change to those.
// Zooming and dragging need no call, since the touch matrix is read at each mapping.
void LineChartView::prepareMatrices() {
  for (const auto& [transformer, axis] : {std::pair{leftTransformer_.get(), leftAxis_.get()},
                                          std::pair{rightTransformer_.get(), rightAxis_.get()}}) {
    transformer->prepareMatrixOffset();
    transformer->prepareMatrixValuePx(xAxis_->axisMinimum(), xAxis_->axisRange(), axis->axisRange(),
                                      axis->axisMinimum());
  }
}

void LineChartView::computeAxes() {
  leftRenderer_->computeAxis(leftAxis_->axisMinimum(), leftAxis_->axisMaximum());
  rightRenderer_->computeAxis(rightAxis_->axisMinimum(), rightAxis_->axisMaximum());
  xAxisRenderer_->computeAxis(xAxis_->axisMinimum(), xAxis_->axisMaximum());
}

// Each side gets the larger of minOffset and the room its labels need. With minOffset 10, bottom
// labels 14 high and a yOffset of 5 need 19, so the bottom offset is 19 and the top stays 10.
// Labels placed inside take no room.
void LineChartView::calculateOffsets() {
  double top = 0;
  double bottom = 0;
  if (xAxis_->enabled && xAxis_->drawLabels) {
    const double height = xAxis_->labelRotatedHeight + xAxis_->yOffset;
    switch (xAxis_->labelPosition) {
      case XAxisLabelPosition::bottom:
        bottom += height;
        break;
      case XAxisLabelPosition::top:
        top += height;
        break;
      case XAxisLabelPosition::bothSided:
        top += height;
        bottom += height;
        break;
      case XAxisLabelPosition::topInside:
      case XAxisLabelPosition::bottomInside:
        break;
    }
  }
  viewPort_->restrainViewPort(
      std::max(minOffset, leftAxis_->requiredWidth()), std::max(minOffset, top),
      std::max(minOffset, rightAxis_->requiredWidth()), std::max(minOffset, bottom));
  prepareMatrices();
}

void LineChartView::boundsSizeDidChange(Size oldSize) {
  // The corner's value must be read before the new size is set, while the matrices still match the
  // content rect.
  const bool keep = keepPositionOnRotation && data_;
  const Point kept = keep ? leftTransformer_->valueForTouchPoint(
                                Point{viewPort_->contentLeft(), viewPort_->contentTop()})
                          : Point{};
  const Size size = bounds().size;
  viewPort_->setChartDimensions(size.width, size.height);
  if (data_) {
    calculateOffsets();
  } else {
    prepareMatrices();
  }
  // Finds where the kept value lands now and shifts by the difference: if it lands at x 60 and the
  // content starts at 40, the shift is -20. refresh() clamps the result, so near the data's edge
  // the corner may end up on another value.
  if (keep) {
    const Point now = leftTransformer_->pixelForValues(kept.x, kept.y);
    viewPort_->refresh(
        viewPort_->translated(viewPort_->contentLeft() - now.x, viewPort_->contentTop() - now.y));
  }
  setNeedsDisplay();
}

void LineChartView::zoom(double scaleX, double scaleY, Point center) {
  viewPort_->refresh(viewPort_->zoomed(scaleX, scaleY, center));
  setNeedsDisplay();
}

void LineChartView::translate(double dx, double dy) {
  viewPort_->refresh(viewPort_->translated(dx, dy));
  setNeedsDisplay();
}

void LineChartView::fitScreen() {
  viewPort_->refresh(AffineTransform::identity());
  setNeedsDisplay();
}

std::optional<Highlight> LineChartView::highlightForTouch(Point point) const {
  if (!data_) return std::nullopt;
  // The qualifier is needed: inside the class, the member of the same name hides the free
  // function.
  return charts::highlightForTouch(*data_, axes(), point);
}

// A highlight without a matching entry counts as none and clears the selection. The new state is
// set before the delegate is called, so highlighted() is already current there.
void LineChartView::highlightValue(const std::optional<Highlight>& highlight, bool callDelegate) {
  // Keeps the data alive while the delegate runs (invariant 3).
  const std::shared_ptr<LineChartData> data = data_;
  const ChartDataEntry* entry = highlight && data ? data->entryForHighlight(*highlight) : nullptr;
  if (entry) {
    highlighted_ = {*highlight};
  } else {
    highlighted_.clear();
  }
  setNeedsDisplay();
  if (!callDelegate) return;
  const auto listener = delegate();
  if (!listener) return;
  if (entry) {
    listener->chartValueSelected(*this, *entry, *highlight);
  } else {
    listener->chartValueNothingSelected(*this);
  }
}

// --- drawing ---

void LineChartView::draw(GraphicsContext& graphics, const Rect&) {
  ChartContext context(graphics, drawLog_.get());
  if (!data_) {
    drawNoData(context);
    return;
  }
  computeAxes();  // the labels follow the visible range
  drawBackgroundAndBorder(context);
  xAxisRenderer_->renderAxisLine(context);
  leftRenderer_->renderAxisLine(context);
  rightRenderer_->renderAxisLine(context);
  renderGridLines(context, GridPass::behindData);

  const ChartAxes chartAxes = axes();
  // Save and restore limit the clip to the data, the second grid pass and the highlight lines.
  // drawExtras() runs after the restore, so the content's edge does not cut it.
  graphics.saveGState();
  if (clipDataToContent) graphics.clip(viewPort_->contentRect());
  lineRenderer_.drawData(context, *data_, chartAxes);
  renderGridLines(context, GridPass::overData);
  lineRenderer_.drawHighlighted(context, *data_, chartAxes, highlighted_);
  graphics.restoreGState();

  lineRenderer_.drawExtras(context, *data_, chartAxes);
  graphics.saveGState();
  if (clipValuesToContent) graphics.clip(viewPort_->contentRect());
  lineRenderer_.drawValues(context, *data_, chartAxes, maxVisibleCount);
  graphics.restoreGState();

  xAxisRenderer_->renderAxisLabels(context);
  leftRenderer_->renderAxisLabels(context);
  rightRenderer_->renderAxisLabels(context);
  legend.draw(context, *data_, *viewPort_);
  chartDescription.draw(context, *viewPort_);
}

void LineChartView::drawNoData(ChartContext& context) {
  if (noDataText.empty()) return;
  const TextAttributes attributes =
      chartTextAttributes(noDataFont, noDataTextColor, TextAlignment::center);
  const Rect b = bounds();
  context.drawText(noDataText, b.center(), Point{0.5, 0.5}, 0, attributes);
}

void LineChartView::drawBackgroundAndBorder(ChartContext& context) {
  const Rect& content = viewPort_->contentRect();
  if (drawGridBackground) context.graphics().fillRect(content, gridBackgroundColor);
  if (drawBorders && borderLineWidth > 0) {
    context.graphics().strokeRect(content, borderColor, chartLineStyle(borderLineWidth));
  }
}

// draw() calls this once per pass, and each axis flag matches exactly one of them, so no grid is
// drawn twice: with true for x and false for left, x is drawn under the data and left over it.
void LineChartView::renderGridLines(ChartContext& context, GridPass pass) {
  const bool behindData = pass == GridPass::behindData;
  if (xAxis_->drawGridLinesBehindData == behindData) xAxisRenderer_->renderGridLines(context);
  if (leftAxis_->drawGridLinesBehindData == behindData) leftRenderer_->renderGridLines(context);
  if (rightAxis_->drawGridLinesBehindData == behindData) rightRenderer_->renderGridLines(context);
}

// --- gestures ---

void LineChartView::didMoveToSuperview() {
  // The recognizers hold the view weakly, which needs a shared owner: the superview now.
  if (!tap_ && superview()) installGestures();
}

// The view owns the recognizers, so a shared pointer in their callbacks would form a cycle and
// keep the view alive. lock() holds the chart until its handler returns; once the chart is gone,
// the callback does nothing.
void LineChartView::installGestures() {
  const std::weak_ptr<View> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<LineChartView>(weak.lock()); };
  tap_ = std::make_shared<TapGestureRecognizer>([self](GestureRecognizer& r) {
    if (auto chart = self()) chart->handleTap(static_cast<TapGestureRecognizer&>(r));
  });
  doubleTap_ = std::make_shared<TapGestureRecognizer>([self](GestureRecognizer& r) {
    if (auto chart = self()) chart->handleDoubleTap(static_cast<TapGestureRecognizer&>(r));
  });
  doubleTap_->setNumberOfTapsRequired(2);
  tapsTogether_ = std::make_shared<TapsTogether>();
  tap_->setDelegate(tapsTogether_);
  doubleTap_->setDelegate(tapsTogether_);
  pinch_ = std::make_shared<PinchGestureRecognizer>([self](GestureRecognizer& r) {
    if (auto chart = self()) chart->handlePinch(static_cast<PinchGestureRecognizer&>(r));
  });
  pan_ = std::make_shared<PanGestureRecognizer>([self](GestureRecognizer& r) {
    if (auto chart = self()) chart->handlePan(static_cast<PanGestureRecognizer&>(r));
  });
  pan_->setMaximumNumberOfTouches(1);
  addGestureRecognizer(tap_);
  addGestureRecognizer(doubleTap_);
  addGestureRecognizer(pinch_);
  addGestureRecognizer(pan_);
}

// With both scales at 1 the viewport's clamp leaves no room to move. Zoom on one axis is enough to
// allow a drag.
bool LineChartView::canDrag() const {
  return dragEnabled && data_ && !viewPort_->isFullyZoomedOut();
}

// Stops a recognizer from starting when its handler would have nothing to do. A pan may start for
// either of its two uses; handlePan() then chooses between them.
bool LineChartView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer == tap_.get()) return data_ && highlightPerTapEnabled;
  if (&recognizer == doubleTap_.get()) return data_ && doubleTapToZoomEnabled;
  if (&recognizer == pinch_.get()) return data_ && (scaleXEnabled || scaleYEnabled);
  if (&recognizer == pan_.get()) return data_ && (canDrag() || highlightPerDragEnabled);
  return View::gestureRecognizerShouldBegin(recognizer);
}

void LineChartView::handleTap(TapGestureRecognizer& recognizer) {
  if (!data_ || !highlightPerTapEnabled) return;
  highlightValue(highlightForTouch(recognizer.location(this)), true);
}

// A locked axis gets factor 1. The delegate receives the requested factors, not what the clamp
// left of them.
void LineChartView::handleDoubleTap(TapGestureRecognizer& recognizer) {
  if (!data_ || !doubleTapToZoomEnabled) return;
  const double sx = scaleXEnabled ? kDoubleTapZoom : 1;
  const double sy = scaleYEnabled ? kDoubleTapZoom : 1;
  zoom(sx, sy, recognizer.location(this));
  if (auto listener = delegate()) listener->chartScaled(*this, sx, sy);
}

// scale() counts from the start of the pinch while zoom() multiplies, so only the ratio to the
// last reading is applied: readings of 1.2 and 1.5 give steps of 1.2 and 1.25, together 1.5.
void LineChartView::handlePinch(PinchGestureRecognizer& recognizer) {
  if (recognizer.state() == GestureRecognizerState::began) lastPinchScale_ = 1;
  if (recognizer.state() != GestureRecognizerState::began &&
      recognizer.state() != GestureRecognizerState::changed) {
    return;
  }
  // Keeps the division valid: once a scale of 0 is stored, further changes are ignored until a new
  // pinch begins.
  if (!data_ || lastPinchScale_ <= 0) return;
  const double step = recognizer.scale() / lastPinchScale_;
  lastPinchScale_ = recognizer.scale();
  const double sx = scaleXEnabled ? step : 1;
  const double sy = scaleYEnabled ? step : 1;
  zoom(sx, sy, recognizer.location(this));
  if (auto listener = delegate()) listener->chartScaled(*this, sx, sy);
}

void LineChartView::handlePan(PanGestureRecognizer& recognizer) {
  const GestureRecognizerState state = recognizer.state();
  if (state == GestureRecognizerState::began) {
    // Decided once per pan, so a gesture does not switch between moving and picking if the zoom
    // changes midway.
    panDrags_ = canDrag();
    lastPanTranslation_ = Point{};
  }
  if (state != GestureRecognizerState::began && state != GestureRecognizerState::changed) return;
  if (!data_) return;
  if (panDrags_) {
    const Point t = recognizer.translation(this);
    // The translation is cumulative: readings of 10 and 25 give moves of 10 and 15.
    const double dx = t.x - lastPanTranslation_.x;
    const double dy = t.y - lastPanTranslation_.y;
    lastPanTranslation_ = t;
    translate(dx, dy);
    if (auto listener = delegate()) listener->chartTranslated(*this, dx, dy);
  } else if (highlightPerDragEnabled) {
    const auto highlight = highlightForTouch(recognizer.location(this));
    // Spares the delegate repeated calls while the finger stays on one entry. An empty pick never
    // counts as the same, so it is passed on each time.
    const bool same = highlight && !highlighted_.empty() && highlighted_.front() == *highlight;
    if (!same) highlightValue(highlight, true);
  }
}

}  // namespace platform::charts
