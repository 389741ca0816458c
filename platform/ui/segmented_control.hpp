#pragma once

// SegmentedControl: a row of equal-width segments, at most one selected.
//
// Invariants:
//   1. selectedSegmentIndex() is noSegment or a valid index; removing segments keeps it valid.
//   2. The selection indicator is an image view of its own, reachable directly, laid out over
//      the selected segment (inset by 2 points) and hidden when nothing is selected; segment
//      titles are labels above it.
//   3. A tap on a segment other than the selected one selects it and sends value changed;
//      setting the index from code sends nothing.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/attributed_string.hpp"
#include "platform/ui/control.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"

namespace platform {

class SegmentedControl : public Control {
 public:
  static constexpr int noSegment = -1;

  SegmentedControl();
  explicit SegmentedControl(const std::vector<std::string>& items);

  std::size_t numberOfSegments() const { return titles_.size(); }
  void insertSegment(std::string title, std::size_t index, bool animated = false);
  void removeSegment(std::size_t index, bool animated = false);
  void removeAllSegments();
  void setTitle(std::string title, std::size_t index);
  std::string titleForSegment(std::size_t index) const;
  void setEnabled(bool enabled, std::size_t segment);
  bool isEnabled(std::size_t segment) const;
  using Control::isEnabled;
  using Control::setEnabled;

  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);

  /// Attributes of the titles in a state (normal or selected); empty: the defaults.
  void setTitleTextAttributes(const TextAttributes& attributes, ControlState state);
  TextAttributes titleTextAttributes(ControlState state) const;
  std::optional<Color> selectedSegmentTintColor() const { return selectedTint_; }
  void setSelectedSegmentTintColor(std::optional<Color> color);

  /// Off (the default): equal segments. On: each segment as wide as its title plus padding,
  /// scaled together to the control's width, so a long title keeps its room beside short ones.
  bool apportionsSegmentWidthsByContent() const { return apportionsByContent_; }
  void setApportionsSegmentWidthsByContent(bool apportions);

  /// The view that marks the selected segment.
  const std::shared_ptr<ImageView>& selectionIndicatorView();
  /// One label per segment, left to right (made on first use).
  const std::vector<std::shared_ptr<Label>>& segmentLabels();
  /// The frame of a segment in the control's bounds.
  Rect segmentFrame(std::size_t index) const;

  Size intrinsicContentSize() const override;
  void layoutSubviews() override;
  void endTracking(const Touch& touch) override;

 private:
  void rebuildLabels();
  void styleLabels();
  /// What segment `index` asks for: its title's width plus padding (equal shares when the
  /// labels are not made yet or widths are not apportioned).
  double contentWidth(std::size_t index) const;

  std::vector<std::string> titles_;
  std::vector<bool> segmentEnabled_;
  int selected_ = noSegment;
  std::map<ControlState, TextAttributes> attributes_;
  std::optional<Color> selectedTint_;
  std::shared_ptr<ImageView> indicator_;
  std::vector<std::shared_ptr<Label>> labels_;
  bool labelsStale_ = true;  // titles changed since the labels were made
  bool apportionsByContent_ = false;
};

}  // namespace platform
