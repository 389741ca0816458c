/*
 * Builds the row that shows a title and a formatted count on a rounded card, and darkens it on
 * touch or selection. buildNib() creates the views and the hidden dark layer, and must have run
 * before the other instance methods, which use these pointers unchecked. configure() changes only
 * the count, since the title is set once at build time. The frames are all computed in
 * layoutSubviews().
 */
#include "app/modules/trip_log/statistics_collection_cell.hpp"

#include <string>

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"

namespace korvane {

using platform::Rect;

namespace {
constexpr double kStatisticsRowHeight = 72;      // points
constexpr double kStatisticsTabletSpacing = 20;  // points, as between two cards
constexpr double kStatisticsCornerRadius = 9;    // points
constexpr double kStatisticsTextInset = 16;      // points
}  // namespace

void StatisticsCollectionCell::registerNib() {
  addBuiltNib<StatisticsCollectionCell>();
}

std::shared_ptr<StatisticsCollectionCell> StatisticsCollectionCell::buildNib() {
  auto cell = std::make_shared<StatisticsCollectionCell>();
  cell->setAccessibilityIdentifier(std::string(kAccessibilityIdentifier));
  cell->bgView = platform::View::create();
  cell->bgView->layer()->setCornerRadius(kStatisticsCornerRadius);
  cell->titleLabel = std::make_shared<platform::Label>();
  cell->titleLabel->setFont(appFont("SFProDisplay-Bold", 20));
  cell->countLabel = std::make_shared<platform::Label>();
  cell->countLabel->setFont(appFont("SFProDisplay-Bold", 28));
  cell->countLabel->setTextAlignment(platform::TextAlignment::right);
  cell->bgView->addSubview(cell->titleLabel);
  cell->bgView->addSubview(cell->countLabel);
  cell->contentView()->addSubview(cell->bgView);
  // Awake from the nib.
  cell->bgView->setClipsToBounds(true);
  cell->highlightedLayer_ = platform::Layer::create();
  cell->highlightedLayer_->setHidden(true);
  cell->highlightedLayer_->setBackgroundColor(platform::Color::black().withAlpha(0.4));
  // Added after both labels, the layer lies over them and darkens the text along with the card.
  cell->bgView->layer()->addSublayer(cell->highlightedLayer_);
  cell->titleLabel->setText(localized(LocalizationKey::tripLogStatistics));
  cell->applyColors();
  return cell;
}

platform::Size StatisticsCollectionCell::size(const std::int64_t&, platform::Size container,
                                              platform::UserInterfaceIdiom idiom) {
  if (idiom == platform::UserInterfaceIdiom::phone) return {container.width, kStatisticsRowHeight};
  // Two such cells and the spacing fill the container: at 800 points each is (800 - 20) * 0.5 =
  // 390 wide.
  return {(container.width - kStatisticsTabletSpacing) * 0.5, kStatisticsRowHeight};
}

void StatisticsCollectionCell::configure(const std::int64_t& count) {
  countLabel->setText(countFormatter_.string(static_cast<double>(count)));
}

void StatisticsCollectionCell::setHighlighted(bool highlighted) {
  CollectionViewCell::setHighlighted(highlighted);
  // setSelected() writes the same layer, so the later call decides: setHighlighted(false) hides it
  // even while the cell is selected.
  highlightedLayer_->setHidden(!highlighted);
}

void StatisticsCollectionCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  highlightedLayer_->setHidden(!selected);
}

void StatisticsCollectionCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // The card is sized first because the label frames below are measured from its bounds.
  bgView->setFrame(contentView()->bounds());
  const Rect b = bgView->bounds();
  const double width = b.width() - 2 * kStatisticsTextInset;
  // The two frames overlap on purpose of room for either text: in a 390-point card `width` is 358,
  // the title spans 16 to 266.6 and the count 159.2 to 374. The count is right-aligned, so the
  // texts meet only when both are long.
  titleLabel->setFrame(Rect::make(kStatisticsTextInset, 0, width * 0.7, b.height()));
  countLabel->setFrame(Rect::make(kStatisticsTextInset + width * 0.4, 0, width * 0.6, b.height()));
  // A bare sublayer does not follow its view's size, so it is resized by hand on each layout pass.
  highlightedLayer_->setFrame(contentView()->bounds());
}

// Colours per appearance: the labels and the card follow the appearance by themselves.
void StatisticsCollectionCell::applyColors() {
  bgView->setBackgroundColor(color(NamedColor::cellLightBgColor));
  titleLabel->setTextColor(color(NamedColor::statisticsTextColor));
  countLabel->setTextColor(color(NamedColor::statisticsTextColor));
}

}  // namespace korvane
