#pragma once

// TripGraphContainer: the graph half of the phone's map-and-graphs screen: a segmented control
// (speed, altitude), the picker graph and the picked point's description. It forwards the
// user's choices to its delegate and does nothing without one.

#include <cstddef>
#include <memory>
#include <string_view>

#include "app/kit/rounded_segmented_control.hpp"
#include "app/kit/xib_view.hpp"
#include "app/modules/saved_trip/location_description_view.hpp"
#include "app/modules/saved_trip/picker_graph_view.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace korvane {

class TripGraphContainerDelegate {
 public:
  virtual ~TripGraphContainerDelegate() = default;
  virtual void didSelectGraphOption(std::size_t index) = 0;
  virtual void didSelectEntry(std::size_t index) = 0;
};

class TripGraphContainer : public XibView, public PickerGraphViewDelegate {
 public:
  static constexpr std::string_view kTypeName = "TripGraphContainer";
  /// Adds the nib to the app bundle's nibs (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerNib();

  using XibView::XibView;
  /// The view with its nib loaded and awake.
  static std::shared_ptr<TripGraphContainer> create(const platform::Rect& frame = {});
  std::string_view typeName() const override { return kTypeName; }
  /// The height that leaves the picker's chart `chartHeight` points tall.
  static double heightFor(double chartHeight);

  void segmetedControlValueChanged();
  void didSelectEntry(std::size_t index) override;

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlets: the nib's content view owns them.
  std::weak_ptr<RoundedUISegmentedControl> segmentedControl;
  std::weak_ptr<LocationDescriptionView> locationDescriptionView;
  std::weak_ptr<PickerGraphView> graphView;
  /// The height of the background (the owner screen sets it).
  std::weak_ptr<platform::LayoutConstraint> backgroundHeightConstraint;
  std::weak_ptr<platform::View> backgroundView;

  std::weak_ptr<TripGraphContainerDelegate> delegate;
};

}  // namespace korvane
