#pragma once

// InfoCollectionCell: the trip log's last row, shown only while there are no saved trips: a
// title over a short explanation, stacked. It says why the log is empty: no trip recorded yet,
// the store still opening, or a store that could not be opened (no trip can be said to exist or
// not then).

#include <memory>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/ui/collection_view_cell.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/stack_view.hpp"

namespace korvane {

class InfoCollectionCell : public platform::CollectionViewCell,
                           public ReusableView,
                           public NibLoadableView {
 public:
  /// What the row tells; the log has no trips is the one case.
  enum class State {
    empty,        // the store holds no saved trip
    loading,      // the store is still opening (a migration)
    unavailable,  // the store failed to load
  };
  using DataType = State;
  static constexpr std::string_view typeName = "InfoCollectionCell";
  static constexpr double kTitleSpacing = 8;  // points after the title in the stack

  static void registerNib();
  static std::shared_ptr<InfoCollectionCell> buildNib();
  /// The available width by 90 on the phone, 121 on the tablet.
  static platform::Size size(const State& state, platform::Size container,
                             platform::UserInterfaceIdiom idiom);

  void configure(const State& state);
  void layoutSubviews() override;

  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::Label> infoLabel;
  std::weak_ptr<platform::StackView> stackView;

 private:
  void applyColors();
};

}  // namespace korvane
