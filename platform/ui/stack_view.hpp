#pragma once

// StackView: lays its arranged subviews out in a row or a column.
//
// Invariants:
//   1. Every arranged subview is also a subview; removing it from the superview removes it
//      from the arrangement too.
//   2. Hidden arranged subviews take no space and no spacing.
//   3. Sizes along the axis come from each view's intrinsic size (its current size when it
//      has none); `fill` gives what is left (or takes what is missing) to the last view
//      without an intrinsic size, else to the last view.
//   4. Setting the axis, distribution, alignment or spacing it has already lays nothing out.

#include <memory>
#include <vector>

#include "platform/ui/view.hpp"

namespace platform {

enum class LayoutAxis { horizontal, vertical };

class StackView : public View {
 public:
  enum class Distribution { fill, fillEqually, fillProportionally, equalSpacing, equalCentering };
  enum class Alignment { fill, leading, center, trailing };  // leading = top for a row

  StackView();
  explicit StackView(const Rect& frame);

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
  /// Leaves the view a subview, as the platform does.
  void removeArrangedSubview(const std::shared_ptr<View>& view);

  LayoutAxis axis() const { return axis_; }
  void setAxis(LayoutAxis axis) {
    if (axis == axis_) return;
    axis_ = axis;
    setNeedsLayout();
  }
  Distribution distribution() const { return distribution_; }
  void setDistribution(Distribution d) {
    if (d == distribution_) return;
    distribution_ = d;
    setNeedsLayout();
  }
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    setNeedsLayout();
  }
  double spacing() const { return spacing_; }  // points
  void setSpacing(double spacing) {
    if (spacing == spacing_) return;
    spacing_ = spacing;
    setNeedsLayout();
  }

  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  /// An arranged view that asks for another size is placed again (and this stack may ask for
  /// another size itself).
  void subviewIntrinsicContentSizeDidChange(View& subview) override;
  void willRemoveSubview(View* subview) override;

 private:
  std::vector<std::shared_ptr<View>> visibleArranged() const;
  static Size naturalSize(const View& view);

  std::vector<std::shared_ptr<View>> arranged_;
  LayoutAxis axis_ = LayoutAxis::horizontal;
  Distribution distribution_ = Distribution::fill;
  Alignment alignment_ = Alignment::fill;
  double spacing_ = 0;
};

}  // namespace platform
