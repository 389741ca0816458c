#pragma once

// StatisticsCollectionCell: the trip log's first row, the number of saved trips; a tap opens the
// all-time statistics. The highlight layer darkens the row exactly while the state last set
// (highlighted or selected) is true.

#include <cstdint>
#include <memory>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/foundation/number_formatter.hpp"
#include "platform/ui/collection_view_cell.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layer.hpp"

namespace korvane {

class StatisticsCollectionCell : public platform::CollectionViewCell,
                                 public ReusableView,
                                 public NibLoadableView {
 public:
  using DataType = std::int64_t;  // the number of trips
  static constexpr std::string_view typeName = "StatisticsCollectionCell";
  /// The accessibility identifier the host taps it by.
  static constexpr std::string_view kAccessibilityIdentifier = "tripLog.statistics";

  static void registerNib();
  static std::shared_ptr<StatisticsCollectionCell> buildNib();
  /// Phone: the available width by 72; tablet: half the width less 10, by 72.
  static platform::Size size(const std::int64_t& count, platform::Size container,
                             platform::UserInterfaceIdiom idiom);

  /// The count in the locale's digits, as the statistics screen writes it.
  void configure(const std::int64_t& count);
  bool isHighlightShown() const { return !highlightedLayer_->isHidden(); }

  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  void layoutSubviews() override;

  std::shared_ptr<platform::View> bgView;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> countLabel;

 private:
  void applyColors();

  std::shared_ptr<platform::Layer> highlightedLayer_;
  platform::NumberFormatter countFormatter_;  // the locale's digits, no fraction
};

}  // namespace korvane
