/*
 * Builds an option row, fills it from CommonCellData and lays it out by hand. buildNib() makes the
 * subviews and connects the outlets, awakeFromNib() applies the shared style, and configure() sets
 * texts, images and hidden flags. layoutSubviews() then reads those flags and the subtitle's text
 * to share out the width, so a change to any of them needs a new layout pass.
 */
#include "app/kit/common_cell.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/option_cell_style.hpp"

namespace korvane {

namespace {
constexpr double kCellMargin = 16;  // points from either edge
constexpr double kIconSize = 24;    // points
constexpr double kArrowSize = 14;   // points
constexpr double kGap = 12;         // points between neighbours
constexpr double kSubtitleFontSize = 15;
}  // namespace

std::shared_ptr<CommonCell> CommonCell::buildNib() {
  auto cell = std::make_shared<CommonCell>();
  cell->iconImageView = addImageView(*cell);
  cell->titleLabel = addTitleLabel(*cell);
  // A title too long for its row (the copyright line beside the maker's name) wraps onto a
  // second line instead of being cut.
  cell->titleLabel->setNumberOfLines(2);
  cell->subtitleLabel = addTitleLabel(*cell);
  cell->subtitleLabel->setFont(appFont("SFProDisplay-Regular", kSubtitleFontSize));
  cell->subtitleLabel->setTextColor(platform::Color::gray(0.6));
  cell->subtitleLabel->setTextAlignment(platform::TextAlignment::right);
  cell->rightImageView = addImageView(*cell);
  // The arrow's picture is set once here; configure() only shows or hides it.
  cell->arrowImageView = addImageView(*cell, "disclosureArrow");
  return cell;
}

void CommonCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::defaultStyle);
  auto selected = platform::View::create();
  selected->setBackgroundColor(platform::Color::rgb(68, 68, 70));
  setSelectedBackgroundView(selected);
}

void CommonCell::configure(const CommonCellData& data) {
  setSelectionStyle(data.isSelectable ? platform::TableViewCellSelectionStyle::defaultStyle
                                      : platform::TableViewCellSelectionStyle::none);
  outlet(titleLabel, "titleLabel").setText(data.title);
  outlet(subtitleLabel, "subtitleLabel").setText(data.subtitle);
  outlet(arrowImageView, "arrowImageView").setHidden(!data.isArrowShown);
  auto& icon = outlet(iconImageView, "iconImageView");
  // A missing key clears the image as well as hiding the view, so a reused cell holds no picture
  // of its former row.
  icon.setImage(data.imageKey ? image(*data.imageKey) : nullptr);
  icon.setHidden(!data.imageKey);
  auto& right = outlet(rightImageView, "rightImageView");
  right.setImage(data.rightImageKey ? image(*data.rightImageKey) : nullptr);
  right.setHidden(!data.rightImageKey);
  // Hidden views take up no room, so the frames of the former row may no longer fit.
  setNeedsLayout();
}

void CommonCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const platform::Rect b = contentView()->bounds();
  // left and right bound the free space. Each visible picture takes its size plus a gap from one
  // end, so the order of the blocks is the order on screen: the arrow is outermost, the right
  // image inside it.
  double left = kCellMargin;
  double right = b.width() - kCellMargin;
  if (iconImageView && !iconImageView->isHidden()) {
    iconImageView->setFrame(
        platform::Rect::make(left, (b.height() - kIconSize) / 2, kIconSize, kIconSize));
    left += kIconSize + kGap;
  }
  if (arrowImageView && !arrowImageView->isHidden()) {
    arrowImageView->setFrame(platform::Rect::make(right - kArrowSize, (b.height() - kArrowSize) / 2,
                                                  kArrowSize, kArrowSize));
    right -= kArrowSize + kGap;
  }
  if (rightImageView && !rightImageView->isHidden()) {
    rightImageView->setFrame(platform::Rect::make(right - kIconSize, (b.height() - kIconSize) / 2,
                                                  kIconSize, kIconSize));
    right -= kIconSize + kGap;
  }
  if (!titleLabel || !subtitleLabel) return;
  // The subtitle gets its full width first and the title what remains. In a 375-point row with
  // icon and arrow, left is 52 and right 333; a 60-point subtitle spans 273 to 333 and the title
  // 52 to 261.
  const double subtitleWidth =
      subtitleLabel->text().empty() ? 0 : subtitleLabel->intrinsicContentSize().width;
  centreVertically(*subtitleLabel, b, right - subtitleWidth, right);
  // Without a subtitle the gap is dropped too, and the title runs up to right.
  centreVertically(*titleLabel, b, left, right - subtitleWidth - (subtitleWidth > 0 ? kGap : 0));
}

std::shared_ptr<CommonCell> CommonCell::loadFromNib() {
  return loadNibView<CommonCell>();
}

}  // namespace korvane
