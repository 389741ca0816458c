#pragma once

// CommonCell: the standard option row: an optional icon, a title, a subtitle on the right, an
// optional right image and an optional disclosure arrow. Every configuration sets every
// property, so nothing of a previously shown row survives reuse.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/kit/image_keys.hpp"
#include "app/kit/reusable_view.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

struct CommonCellData {
  std::string title;
  std::string subtitle;
  std::optional<ImageKeys> imageKey;  // none: no icon
  bool isArrowShown = false;
  bool isSelectable = false;
  double height = 44;  // points
  std::optional<ImageKeys> rightImageKey;
  bool operator==(const CommonCellData&) const = default;
};

class CommonCell : public platform::TableViewCell, public ReusableView, public NibLoadableView {
 public:
  using DataType = CommonCellData;
  static constexpr std::string_view typeName = "CommonCell";

  /// A fresh copy of the nib named after the type, set up as after loading.
  static std::shared_ptr<CommonCell> loadFromNib();
  /// The nib's builder: the view tree with its outlets connected.
  static std::shared_ptr<CommonCell> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<CommonCell>(); }
  static platform::Size size(const CommonCellData& data, platform::Size container) {
    return {container.width, data.height};
  }

  void awakeFromNib() override;
  void configure(const CommonCellData& data);
  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subtitleLabel;
  std::shared_ptr<platform::ImageView> iconImageView;
  std::shared_ptr<platform::ImageView> arrowImageView;
  std::shared_ptr<platform::ImageView> rightImageView;
};

}  // namespace korvane
