#pragma once

// WidgetInfoTableCell: a row of the Today widget, its title on the left and its value on the
// right, both in black, whatever the appearance: the widget has no dark colours.

#include <memory>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "extensions/tamsel/widget_info.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

class WidgetInfoTableCell : public platform::TableViewCell,
                            public ReusableView,
                            public NibLoadableView {
 public:
  using DataType = WidgetInfo;
  static constexpr std::string_view typeName = "WidgetInfoTableCell";
  /// Every row's height, in points.
  static constexpr double kRowHeight = 35;

  /// The nib's builder: the cell with its two labels connected.
  static std::shared_ptr<WidgetInfoTableCell> buildNib();
  /// Adds the nib to the bundle's nibs.
  static void registerNib() { addBuiltNib<WidgetInfoTableCell>(); }
  static platform::Size size(const WidgetInfo&, platform::Size container) {
    return {container.width, kRowHeight};
  }

  void awakeFromNib() override;
  void configure(const WidgetInfo& info);
  void layoutSubviews() override;

  // Outlets, held weakly: the content view owns the labels.
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::Label> valueLabel;
};

}  // namespace korvane
