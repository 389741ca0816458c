#pragma once

// SegmentedControlCell: a title above a segmented control. A new selection is reported through
// onSelectionChanged, which the owning data source installs after each dequeue.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/reusable_view.hpp"
#include "app/kit/rounded_segmented_control.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

class SegmentedControlCell : public platform::TableViewCell,
                             public ReusableView,
                             public NibLoadableView {
 public:
  struct Model {
    std::string title;
    std::vector<std::string> segments;
    int selectedIndex = 0;
  };
  using DataType = Model;
  static constexpr std::string_view typeName = "SegmentedControlCell";
  static constexpr double phoneHeight = 48;  // points
  static constexpr double otherHeight = 60;  // points, every other device

  /// A fresh copy of the nib named after the type, set up as after loading.
  static std::shared_ptr<SegmentedControlCell> loadFromNib();
  /// The nib's builder: the view tree with its outlets connected.
  static std::shared_ptr<SegmentedControlCell> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<SegmentedControlCell>(); }
  static platform::Size size(const Model& model, platform::Size container,
                             platform::UserInterfaceIdiom idiom);

  void awakeFromNib() override;
  void configure(const Model& model);
  /// The action connected to the control's value change.
  void segmentedControlItemChanged();
  void layoutSubviews() override;

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<RoundedUISegmentedControl> segmentedControl;
  std::function<void(int)> onSelectionChanged;
};

}  // namespace korvane
