#pragma once

// TableViewCell: one row of a table. Its content goes into contentView(), which always fills
// the cell; the table owns the cell while it is on screen and keeps it for reuse afterwards.
//
// Invariants:
//   1. The selected background view shows exactly while the cell is selected or highlighted
//      and its selection style is not none.
//   2. prepareForReuse() runs each time the table hands out a cell that showed another row;
//      it clears the selection and the highlight.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.hpp"

namespace platform {

enum class TableViewCellSelectionStyle { none, blue, gray, defaultStyle };

class TableViewCell : public View {
 public:
  explicit TableViewCell(std::string reuseIdentifier = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  /// Set by the table when it registers the cell under an identifier.
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  std::vector<std::shared_ptr<View>> nibChildren() const override;

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  /// The view behind the content while selected; a plain grey one when none is set.
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackground_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  /// Whether the selection currently shows (invariant 1).
  bool showsSelection() const;

  virtual void prepareForReuse();

  /// The cell's height for a width: the largest of its content's fitting heights, or 44 when
  /// the content gives none.
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 private:
  void updateSelectionBackground();

  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> selectedBackground_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::defaultStyle;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace platform
