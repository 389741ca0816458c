/*
 * Keeps titles, enabled flags and the selected index as plain data, and derives the labels and the
 * indicator from them when needed. Edits to segments mark the labels stale and ask for layout;
 * layoutSubviews then rebuilds them through segmentLabels and places everything with segmentFrame.
 * endTracking uses segmentFrame too, so taps and layout share one geometry. titles_ and
 * segmentEnabled_ run in parallel and must grow and shrink together.
 */
#include "platform/ui/segmented_control.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kIndicatorInset = 2;   // points
constexpr double kControlHeight = 32;   // points
constexpr double kSegmentPadding = 24;  // points around each title
}  // namespace

SegmentedControl::SegmentedControl() : Control(Rect::make(0, 0, 0, kControlHeight)) {}

SegmentedControl::SegmentedControl(const std::vector<std::string>& items) : SegmentedControl() {
  titles_ = items;
  segmentEnabled_.assign(items.size(), true);
}

void SegmentedControl::insertSegment(std::string title, std::size_t index, bool) {
  // An index past the end appends.
  index = std::min(index, titles_.size());
  titles_.insert(titles_.begin() + static_cast<std::ptrdiff_t>(index), std::move(title));
  segmentEnabled_.insert(segmentEnabled_.begin() + static_cast<std::ptrdiff_t>(index), true);
  // The selection stays with its segment: if 2 is selected, inserting at 0, 1 or 2 moves it to 3,
  // while inserting at 3 leaves it alone.
  if (selected_ != noSegment && static_cast<std::size_t>(selected_) >= index) ++selected_;
  labelsStale_ = true;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void SegmentedControl::removeSegment(std::size_t index, bool) {
  if (index >= titles_.size()) return;
  titles_.erase(titles_.begin() + static_cast<std::ptrdiff_t>(index));
  segmentEnabled_.erase(segmentEnabled_.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing the selected segment clears the selection instead of passing it to a neighbour. When
  // nothing is selected, -1 fails both tests and stays.
  if (selected_ == static_cast<int>(index)) {
    selected_ = noSegment;
  } else if (selected_ > static_cast<int>(index)) {
    --selected_;
  }
  labelsStale_ = true;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void SegmentedControl::removeAllSegments() {
  titles_.clear();
  segmentEnabled_.clear();
  selected_ = noSegment;
  labelsStale_ = true;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void SegmentedControl::setTitle(std::string title, std::size_t index) {
  if (index >= titles_.size()) return;
  titles_[index] = std::move(title);
  labelsStale_ = true;
  setNeedsLayout();
}

std::string SegmentedControl::titleForSegment(std::size_t index) const {
  return index < titles_.size() ? titles_[index] : std::string();
}

void SegmentedControl::setEnabled(bool enabled, std::size_t segment) {
  if (segment < segmentEnabled_.size()) segmentEnabled_[segment] = enabled;
  labelsStale_ = true;
  setNeedsLayout();
}

bool SegmentedControl::isEnabled(std::size_t segment) const {
  return segment < segmentEnabled_.size() && segmentEnabled_[segment];
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // An invalid index clears the selection, and is normalised before the comparison so that
  // clearing twice does nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= titles_.size()) index = noSegment;
  if (index == selected_) return;
  selected_ = index;
  styleLabels();
  setNeedsLayout();
}

void SegmentedControl::setTitleTextAttributes(const TextAttributes& attributes,
                                              ControlState state) {
  attributes_[state] = attributes;
  styleLabels();
}

TextAttributes SegmentedControl::titleTextAttributes(ControlState state) const {
  const auto it = attributes_.find(state);
  return it == attributes_.end() ? TextAttributes{} : it->second;
}

void SegmentedControl::setSelectedSegmentTintColor(std::optional<Color> color) {
  selectedTint_ = color;
  if (indicator_) indicator_->setBackgroundColor(selectedTint_);
}

const std::shared_ptr<ImageView>& SegmentedControl::selectionIndicatorView() {
  if (!indicator_) {
    indicator_ = std::make_shared<ImageView>();
    indicator_->setBackgroundColor(selectedTint_.value_or(Color::white()));
    indicator_->layer()->setCornerRadius(7);
    indicator_->setHidden(selected_ == noSegment);
    // layoutSubviews makes the labels before the indicator, so adding it at the end would cover
    // the titles; index 0 puts it beneath them.
    insertSubview(indicator_, std::size_t{0});
  }
  return indicator_;
}

const std::vector<std::shared_ptr<Label>>& SegmentedControl::segmentLabels() {
  if (labelsStale_) rebuildLabels();
  return labels_;
}

void SegmentedControl::rebuildLabels() {
  labelsStale_ = false;
  for (const auto& label : labels_) label->removeFromSuperview();
  labels_.clear();
  for (const auto& title : titles_) {
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setTextAlignment(TextAlignment::center);
    label->setFont(Font::fallback(13));
    addSubview(label);
    labels_.push_back(label);
  }
  styleLabels();
}

// Restyles the labels that exist without making new ones. After an edit their count may differ
// from the titles' until the next layout; the loop follows labels_, and isEnabled(i) checks its
// own range. Without a font attribute a label keeps the font it has.
void SegmentedControl::styleLabels() {
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const bool isSelected = static_cast<int>(i) == selected_;
    TextAttributes a = titleTextAttributes(ControlState::normal);
    if (isSelected) a.merge(titleTextAttributes(ControlState::selected));
    if (a.font) labels_[i]->setFont(*a.font);
    labels_[i]->setTextColor(a.foregroundColor.value_or(Paint{Color::black()}));
    labels_[i]->setEnabled(isEnabled(i) && Control::isEnabled());
  }
  if (indicator_) indicator_->setHidden(selected_ == noSegment);
}

void SegmentedControl::setApportionsSegmentWidthsByContent(bool apportions) {
  if (apportionsByContent_ == apportions) return;
  apportionsByContent_ = apportions;
  setNeedsLayout();
}

// Returns a relative weight, not a final width; a constant 1 for every segment produces equal
// shares.
double SegmentedControl::contentWidth(std::size_t index) const {
  if (!apportionsByContent_ || labelsStale_ || index >= labels_.size()) return 1;
  return labels_[index]->intrinsicContentSize().width + kSegmentPadding;
}

Rect SegmentedControl::segmentFrame(std::size_t index) const {
  if (titles_.empty() || index >= titles_.size()) return Rect{};
  double before = 0;
  double total = 0;
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    if (i < index) before += contentWidth(i);
    total += contentWidth(i);
  }
  const Rect b = bounds();
  // Weights of 50, 100 and 50 in a control 300 wide give a scale of 1.5, so the middle segment
  // starts at 75 and is 150 wide. Four equal segments in 320 give a scale of 80, so index 2 starts
  // at 160.
  const double scale = total > 0 ? b.width() / total : 0;
  return Rect::make(b.x() + before * scale, b.y(), contentWidth(index) * scale, b.height());
}

Size SegmentedControl::intrinsicContentSize() const {
  double widest = 0;
  double sum = 0;
  for (const auto& label : labels_) {
    widest = std::max(widest, label->intrinsicContentSize().width);
    sum += label->intrinsicContentSize().width + kSegmentPadding;
  }
  // When labels and titles differ in number, widths are estimated at 8 points per byte of title:
  // three segments with a longest title of 10 bytes ask for (80 + 24) * 3 = 312, if no existing
  // label is wider.
  if (labels_.size() != titles_.size()) {
    for (const auto& title : titles_)
      widest = std::max(widest, 8.0 * static_cast<double>(title.size()));
  } else if (apportionsByContent_) {
    // Titles 30 and 90 wide ask for 54 + 114 = 168 here, where equal segments would need 228.
    return Size{std::ceil(sum), kControlHeight};
  }
  return Size{std::ceil((widest + kSegmentPadding) * static_cast<double>(titles_.size())),
              kControlHeight};
}

void SegmentedControl::layoutSubviews() {
  // This has to precede the segmentFrame calls: while labels are stale, contentWidth falls back to
  // equal shares.
  const auto& labels = segmentLabels();
  // Called for its side effect: it creates indicator_, which is dereferenced below.
  selectionIndicatorView();
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setFrame(segmentFrame(i));
  if (selected_ != noSegment) {
    indicator_->setFrame(segmentFrame(static_cast<std::size_t>(selected_))
                             .insetBy(kIndicatorInset, kIndicatorInset));
  }
  indicator_->setHidden(selected_ == noSegment);
}

void SegmentedControl::endTracking(const Touch& touch) {
  const Point p = touch.location(this);
  if (!bounds().contains(p) || titles_.empty()) return;
  // The last segment is the default, so a point beyond the other segments' right edges needs no
  // test of its own.
  std::size_t index = titles_.size() - 1;
  for (std::size_t i = 0; i + 1 < titles_.size(); ++i) {
    if (p.x < segmentFrame(i).maxX()) {
      index = i;
      break;
    }
  }
  if (!isEnabled(index) || static_cast<int>(index) == selected_) return;
  setSelectedSegmentIndex(static_cast<int>(index));
  // Layout runs before the action is sent, so handlers find the indicator already over the new
  // segment.
  layoutIfNeeded();
  sendActions(ControlEvent::valueChanged);
}

}  // namespace platform
