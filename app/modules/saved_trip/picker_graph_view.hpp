#pragma once

// PickerGraphView: a trip graph with a picker: a marker over a thin vertical indicator that
// stands on one entry of the graph. The user drags the marker, steps with the minus and plus
// buttons, or taps the graph; each pick goes to the delegate as the entry's index.
//
// Invariants:
//  1. lastEntryIndex starts at 0 and changes only through a user's pick (a step, a drag, a tap);
//     a new configuration keeps it, so speed and altitude show the same entry.
//  2. The delegate is told after every configuration and every pick (also a drag that stays on
//     the same entry), and only with an index the shown data set has: with no entry there (an
//     empty graph) nothing is told.
//  3. The marker's leading constant is the entry's x in the chart minus 29.5 (the marker's
//     28-point half plus half the 3-point indicator), worked out again on every layout and
//     after the chart was zoomed or moved; marker and indicator show only while that x lies
//     within the chart's content.
//  4. pickerContainer's origin lies kDragOffset points right of the chart's: a touch in the
//     container is at its x + kDragOffset in the chart.

#include <cstddef>
#include <memory>
#include <string_view>

#include "app/kit/xib_view.hpp"
#include "app/modules/saved_trip/graph_view.hpp"
#include "app/modules/saved_trip/trip_graph_configuration.hpp"
#include "platform/charts/view/chart_view_delegate.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"

namespace korvane {

class PickerGraphViewDelegate {
 public:
  virtual ~PickerGraphViewDelegate() = default;
  virtual void didSelectEntry(std::size_t index) = 0;
};

class PickerGraphView : public XibView, public platform::charts::ChartViewDelegate {
 public:
  static constexpr std::string_view kTypeName = "PickerGraphView";
  static constexpr double kMarkerHalfWidth = 28;  // points
  static constexpr double kIndicatorWidth = 3;    // points
  static constexpr double kDragOffset = 45;       // points
  /// The height of a picker whose chart is `chartHeight` points tall: the marker above it and
  /// the step buttons below.
  static double heightAround(double chartHeight);
  /// Adds the nib to the app bundle's nibs (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerNib();

  using XibView::XibView;
  /// The view with its nib loaded and awake.
  static std::shared_ptr<PickerGraphView> create(const platform::Rect& frame = {});
  std::string_view typeName() const override { return kTypeName; }

  void configure(const TripGraphConfiguration& configuration);
  std::size_t lastEntryIndex() const { return lastEntryIndex_; }

  void minusTapped() { step(-1); }
  void plusTapped() { step(+1); }
  void handlePan(platform::PanGestureRecognizer& recognizer);

  void chartValueSelected(platform::charts::LineChartView& chart,
                          const platform::charts::ChartDataEntry& entry,
                          const platform::charts::Highlight& highlight) override;
  void chartScaled(platform::charts::LineChartView&, double, double) override { moveMarker(); }
  void chartTranslated(platform::charts::LineChartView&, double, double) override { moveMarker(); }

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlets: the nib's content view owns them.
  std::weak_ptr<GraphView> graphView;
  std::weak_ptr<platform::View> pickerContainer;
  std::weak_ptr<platform::ImageView> pickerMarker;
  std::weak_ptr<platform::View> pickerMarkerVerticalIndicator;
  std::weak_ptr<platform::LayoutConstraint> pickerLeadingConstraint;
  std::weak_ptr<platform::Button> minusButton;
  std::weak_ptr<platform::Button> plusButton;

  std::weak_ptr<PickerGraphViewDelegate> delegate;

 private:
  /// The first data set of the chart, when there is one.
  std::shared_ptr<platform::charts::LineChartDataSet> dataSet() const;
  void step(int by);
  /// Picks `index` (an index the data set has), moves the marker and tells the delegate.
  void pick(std::size_t index);
  void tellDelegate();
  void moveMarker();

  std::size_t lastEntryIndex_ = 0;
  std::shared_ptr<platform::PanGestureRecognizer> pan_;
};

}  // namespace korvane
