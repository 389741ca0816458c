#include "app/kit/segmented_control_cell.hpp"

#include "app/kit/kit_device.hpp"
#include "app/kit/option_cell_style.hpp"

namespace korvane {

namespace {
constexpr double kSegmentedCellMargin = 16;  // points
constexpr double kControlWidth = 210;        // points: "While Moving" fits its half
constexpr double kControlHeight = 32;        // points
}  // namespace

std::shared_ptr<SegmentedControlCell> SegmentedControlCell::buildNib() {
  auto cell = std::make_shared<SegmentedControlCell>();
  cell->titleLabel = addTitleLabel(*cell);
  cell->segmentedControl = std::make_shared<RoundedUISegmentedControl>();
  cell->contentView()->addSubview(cell->segmentedControl);
  cell->segmentedControl->addTarget(*cell, &SegmentedControlCell::segmentedControlItemChanged,
                                    platform::ControlEvent::valueChanged,
                                    "segmentedControlItemChanged:");
  return cell;
}

platform::Size SegmentedControlCell::size(const Model&, platform::Size container) {
  return {container.width, isPhoneFamily() ? phoneHeight : otherHeight};
}

void SegmentedControlCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::none);
}

void SegmentedControlCell::configure(const Model& model) {
  outlet(titleLabel, "titleLabel").setText(model.title);
  auto& control = outlet(segmentedControl, "segmentedControl");
  control.removeAllSegments();
  for (std::size_t i = 0; i < model.segments.size(); ++i) {
    control.insertSegment(model.segments[i], i, false);
  }
  control.setSelectedSegmentIndex(model.selectedIndex);
}

void SegmentedControlCell::segmentedControlItemChanged() {
  if (onSelectionChanged) {
    onSelectionChanged(outlet(segmentedControl, "segmentedControl").selectedSegmentIndex());
  }
}

void SegmentedControlCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const platform::Rect b = contentView()->bounds();
  if (!segmentedControl || !titleLabel) return;
  segmentedControl->setFrame(platform::Rect::make(b.width() - kSegmentedCellMargin - kControlWidth,
                                                  (b.height() - kControlHeight) / 2, kControlWidth,
                                                  kControlHeight));
  centreVertically(*titleLabel, b, kSegmentedCellMargin,
                   b.width() - 2 * kSegmentedCellMargin - kControlWidth);
}

std::shared_ptr<SegmentedControlCell> SegmentedControlCell::loadFromNib() {
  return loadNibView<SegmentedControlCell>();
}

}  // namespace korvane
