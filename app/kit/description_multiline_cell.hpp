#pragma once

// DescriptionMultilineCell: a wrapped paragraph; its row is as high as the text needs.

#include <memory>
#include <string>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

class DescriptionMultilineCell : public platform::TableViewCell,
                                 public ReusableView,
                                 public NibLoadableView {
 public:
  using DataType = std::string;
  static constexpr std::string_view typeName = "DescriptionMultilineCell";

  /// A fresh copy of the nib named after the type, set up as after loading.
  static std::shared_ptr<DescriptionMultilineCell> loadFromNib();
  /// The nib's builder: the view tree with its outlets connected.
  static std::shared_ptr<DescriptionMultilineCell> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<DescriptionMultilineCell>(); }

  void awakeFromNib() override;
  void configure(const std::string& text);
  platform::Size sizeThatFits(platform::Size size) const override;
  void layoutSubviews() override;

  std::shared_ptr<platform::Label> descriptionLabel;
};

}  // namespace korvane
