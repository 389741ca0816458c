/*
 * Builds, fills and lays out a table row with a title on the left and a segmented control at the
 * right edge. The builder creates the subviews and connects the control's value change to the
 * cell, configure refills both from a model, and layout gives the control its width first and the
 * title what remains. A user's choice travels from the control through the cell's action to the
 * installed callback.
 */
#include "app/kit/segmented_control_cell.hpp"

#include <algorithm>

#include "app/kit/option_cell_style.hpp"

namespace korvane {

namespace {
constexpr double kSegmentedCellMargin = 16;   // points
constexpr double kMaximumControlWidth = 210;  // points; the title keeps the rest
constexpr double kTitleGap = 8;               // points between the title and the control
constexpr double kControlHeight = 32;         // points
}  // namespace

std::shared_ptr<SegmentedControlCell> SegmentedControlCell::buildNib() {
  auto cell = std::make_shared<SegmentedControlCell>();
  cell->titleLabel = addTitleLabel(*cell);
  // Beside a wide control on a small phone the title takes a second line instead of an ellipsis.
  cell->titleLabel->setNumberOfLines(2);
  cell->segmentedControl = std::make_shared<RoundedUISegmentedControl>();
  // "While Moving" beside "Overall": each segment as wide as its title asks.
  cell->segmentedControl->setApportionsSegmentWidthsByContent(true);
  cell->contentView()->addSubview(cell->segmentedControl);
  cell->segmentedControl->addTarget(*cell, &SegmentedControlCell::segmentedControlItemChanged,
                                    platform::ControlEvent::valueChanged,
                                    "segmentedControlItemChanged:");
  return cell;
}

platform::Size SegmentedControlCell::size(const Model&, platform::Size container,
                                          platform::UserInterfaceIdiom idiom) {
  // The height depends on the device family alone, so a long title or many segments never make the
  // row taller.
  return {container.width,
          idiom == platform::UserInterfaceIdiom::phone ? phoneHeight : otherHeight};
}

void SegmentedControlCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::none);
}

void SegmentedControlCell::configure(const Model& model) {
  outlet(titleLabel, "titleLabel").setText(model.title);
  auto& control = outlet(segmentedControl, "segmentedControl");
  // A reused cell still holds the segments of its previous row, so they go first; otherwise the
  // new ones would be added to them.
  control.removeAllSegments();
  for (std::size_t i = 0; i < model.segments.size(); ++i) {
    control.insertSegment(model.segments[i], i, false);
  }
  // Set after the segments are in place, because the index refers to the new list.
  control.setSelectedSegmentIndex(model.selectedIndex);
}

void SegmentedControlCell::segmentedControlItemChanged() {
  // Without an installed callback the change stays in the control and is reported to nobody.
  if (onSelectionChanged) {
    onSelectionChanged(outlet(segmentedControl, "segmentedControl").selectedSegmentIndex());
  }
}

void SegmentedControlCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const platform::Rect b = contentView()->bounds();
  // A cell constructed without the builder has null outlets, and layout then ends with the base
  // class's pass.
  if (!segmentedControl || !titleLabel) return;
  segmentedControl->segmentLabels();  // the titles measured before the control is sized
  // The control takes its natural width up to the cap: titles asking for 150 points get 150,
  // titles asking for 260 get 210.
  const double controlWidth =
      std::min(segmentedControl->intrinsicContentSize().width, kMaximumControlWidth);
  // Anchored to the right margin: in bounds 320 by 48 a 210-point control starts at x = 320 - 16 -
  // 210 = 94 and y = (48 - 32) / 2 = 8.
  segmentedControl->setFrame(platform::Rect::make(b.width() - kSegmentedCellMargin - controlWidth,
                                                  (b.height() - kControlHeight) / 2, controlWidth,
                                                  kControlHeight));
  // The title loses both margins, the gap and the control's actual width: 320 - 32 - 8 - 210 = 70
  // points in the same example, more when the control is narrower.
  centreVertically(*titleLabel, b, kSegmentedCellMargin,
                   b.width() - 2 * kSegmentedCellMargin - kTitleGap - controlWidth);
}

std::shared_ptr<SegmentedControlCell> SegmentedControlCell::loadFromNib() {
  return loadNibView<SegmentedControlCell>();
}

}  // namespace korvane
