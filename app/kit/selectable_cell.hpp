#pragma once

// SelectableCell: a title with a check mark shown while the row's option is the chosen one.

#include <memory>
#include <string>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

struct SelectableCellModel {
  double height = 44;  // points
  std::string title;
  bool isSelected = false;
};

class SelectableCell : public platform::TableViewCell, public ReusableView, public NibLoadableView {
 public:
  using DataType = SelectableCellModel;
  static constexpr std::string_view typeName = "SelectableCell";

  /// A fresh copy of the nib named after the type, set up as after loading.
  static std::shared_ptr<SelectableCell> loadFromNib();
  /// The nib's builder: the view tree with its outlets connected.
  static std::shared_ptr<SelectableCell> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<SelectableCell>(); }
  static platform::Size size(const SelectableCellModel& model, platform::Size container) {
    return {container.width, model.height};
  }

  void awakeFromNib() override;
  void configure(const SelectableCellModel& model);
  void layoutSubviews() override;

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::ImageView> checkImageView;
};

}  // namespace korvane
