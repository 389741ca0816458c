#pragma once

// LocationDescriptionView: three labelled values for the graph point under the picker: its
// location, date and time. Shows "-" in each until the first point is described, and then the
// last point it was given.

#include <memory>
#include <string_view>

#include "app/kit/data_view_cell.hpp"
#include "app/kit/xib_view.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"

namespace korvane {

class LocationDescriptionView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "LocationDescriptionView";
  /// Adds the nib to the app bundle's nibs (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerNib();

  using XibView::XibView;
  /// The view with its nib loaded and awake.
  static std::shared_ptr<LocationDescriptionView> create(const platform::Rect& frame = {});
  std::string_view typeName() const override { return kTypeName; }

  void configure(const LocationDescriptionViewModel& model);

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlets: the nib's content view owns them.
  std::weak_ptr<DataViewCell> locationViewCell;
  std::weak_ptr<DataViewCell> dateViewCell;
  std::weak_ptr<DataViewCell> timeViewCell;
};

}  // namespace korvane
