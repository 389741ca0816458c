#pragma once

// TripLogCollectionCell: one saved trip in the trip log: its map preview, name, distance and
// time on a rounded card, with a checkbox to the card's left in edit mode.
//
// States: not editing (the card at the leading edge, checkbox hidden) <-> editing (the card 60
// points in, the checkbox shown), moved by setEditing(). The highlight layer darkens the card
// while the cell is highlighted or selected; in edit mode the checkbox follows it.
// Invariants:
//   1. bgViewLeftConstriant's constant is 60 exactly while isEditing() (0 otherwise); layout
//      reads it.
//   2. The highlight layer is shown exactly while the cell is highlighted or selected, and in
//      edit mode the checkbox reads "checkBoxIconOn" exactly while it is shown.

#include <memory>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/collection_view_cell.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "tracking/route.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

/// What one card shows.
struct TripLogCellData {
  trellium::RoutePtr route;
  std::shared_ptr<const platform::Image> routeImage;  // none: an empty preview
  bool isEditing = false;
  std::shared_ptr<const trellium::IUnitsProvider> units;  // what the distance is shown in
};

class TripLogCollectionCell : public platform::CollectionViewCell,
                              public ReusableView,
                              public NibLoadableView {
 public:
  using DataType = TripLogCellData;
  static constexpr std::string_view typeName = "TripLogCollectionCell";
  static constexpr double kEditingInset = 60;           // points the card moves in edit mode
  static constexpr double kEditingAnimationTime = 0.3;  // seconds

  /// Adds the nib to the app bundle's nibs.
  static void registerNib();
  /// The nib's builder: the card with its outlets connected and set up.
  static std::shared_ptr<TripLogCollectionCell> buildNib();
  /// The two checkbox images, loaded once for the life of the process.
  static const std::shared_ptr<const platform::Image>& checkboxOnImage();
  static const std::shared_ptr<const platform::Image>& checkboxOffImage();
  /// Phone: the available width by 180; tablet: half the width less 10, by w × 314 / 600 + 80.
  static platform::Size size(const TripLogCellData& data, platform::Size container,
                             platform::UserInterfaceIdiom idiom);

  void configure(const TripLogCellData& data);
  void setEditing(bool editing, bool animated);
  bool isEditing() const { return editing_; }
  bool isHighlightShown() const { return !highlightedLayer()->isHidden(); }

  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  void layoutSubviews() override;

  // Outlets.
  std::weak_ptr<platform::ImageView> checkboxImage;
  std::shared_ptr<platform::View> bgView;
  std::weak_ptr<platform::ImageView> mapImageView;
  std::shared_ptr<platform::Label> tripDateLabel;
  std::shared_ptr<platform::Label> distanceTitleLabel;
  std::shared_ptr<platform::Label> distanceLabel;
  std::shared_ptr<platform::Label> tripTimeTitleLabel;
  std::shared_ptr<platform::Label> tripTimeLabel;
  std::weak_ptr<platform::LayoutConstraint> bgViewLeftConstriant;

 private:
  const std::shared_ptr<platform::Layer>& highlightedLayer() const;
  // Shows or hides the highlight layer when it differs and, in edit mode, the checkbox with it.
  void showHighlight(bool shown);
  void applyColors();

  mutable std::shared_ptr<platform::Layer> highlightedLayer_;  // made on first use
  bool editing_ = false;
};

}  // namespace korvane
