/*
 * Builds the trip card in code, sizes it for the collection, fills it from a trip and keeps its
 * checkbox and dark layer in step with touches, selection and edit mode. buildNib() has to run
 * first, since it creates the card and labels that configure() and layoutSubviews() use without a
 * check. Edit mode reaches the layout through one number: setEditing() writes the leading
 * constraint's constant and layoutSubviews() places the card by reading it back. Touches and
 * selection both go through showHighlight(), which takes the layer's hidden flag as the current
 * state.
 */
#include "app/modules/trip_log/trip_log_collection_cell.hpp"

#include <algorithm>

#include "app/kit/app_formatter.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/kit/view_extensions.hpp"
#include "platform/ui/nib.hpp"
#include "tracking/route_additional_info.hpp"
#include "tracking/route_time_info.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

using platform::Rect;

namespace {

constexpr double kCardCornerRadius = 9;               // points
// The text rows in layoutSubviews() fill 74 of these 80 points (the last one starts at 50 and is
// 24 high), so a taller or lower row needs a larger value here.
constexpr double kCardInfoHeight = 80;                // points under the preview
// Less the 80 points of texts, this leaves a preview 100 points high.
constexpr double kCardPhoneHeight = 180;              // points
constexpr double kCardPreviewAspect = 314.0 / 600.0;  // preview height over width (tablet)
constexpr double kCardTabletSpacing = 20;             // points left between two cards of a line
constexpr double kCardCheckboxSide = 24;              // points
constexpr double kCardTextInset = 12;                 // points from the card's edges to its texts
constexpr double kCardColumnGap = 8;                  // points at least between the two values
constexpr double kCardValueSize = 18;                 // points, the number of a value
constexpr double kCardUnitSize = 13;                  // points, the unit after it
constexpr std::string_view kCardValueFont = "SFProDisplay-Bold";

std::shared_ptr<platform::Label> makeCardLabel(std::string_view font, double size) {
  auto label = std::make_shared<platform::Label>();
  label->setFont(appFont(font, size));
  // The card reads left to right in every locale, as its titles do: a text that begins right
  // to left (an Arabic date or duration) still starts at its title's edge.
  label->setTextAlignment(platform::TextAlignment::left);
  return label;
}

platform::AttributedString cardValue(const std::string& text) {
  return AppFormatter::valueText(text, kCardValueFont, kCardValueSize, kCardUnitSize);
}

}  // namespace

const std::shared_ptr<const platform::Image>& TripLogCollectionCell::checkboxOnImage() {
  static const auto image = imageNamed("checkBoxIconOn");
  return image;
}

const std::shared_ptr<const platform::Image>& TripLogCollectionCell::checkboxOffImage() {
  static const auto image = imageNamed("checkBoxIconOff");
  return image;
}

void TripLogCollectionCell::registerNib() {
  addBuiltNib<TripLogCollectionCell>();
}

std::shared_ptr<TripLogCollectionCell> TripLogCollectionCell::buildNib() {
  auto cell = std::make_shared<TripLogCollectionCell>();
  const auto& content = cell->contentView();
  // Added before the card, so it lies behind it, and transparent until setEditing() has moved the
  // card aside.
  auto checkboxContainer = platform::View::create();
  checkboxContainer->setAlpha(0);
  auto checkbox = std::make_shared<platform::ImageView>(checkboxOffImage());
  checkboxContainer->addSubview(checkbox);
  content->addSubview(checkboxContainer);

  cell->bgView = platform::View::create();
  cell->bgView->layer()->setCornerRadius(kCardCornerRadius);
  // The preview and the highlight layer are plain rectangles; clipping is what gives them the
  // card's rounded corners.
  cell->bgView->setClipsToBounds(true);
  auto preview = std::make_shared<platform::ImageView>();
  preview->setContentMode(platform::ContentMode::scaleAspectFill);
  preview->setClipsToBounds(true);
  cell->bgView->addSubview(preview);
  cell->tripDateLabel = makeCardLabel("SFProDisplay-Medium", 16);
  cell->distanceTitleLabel = makeCardLabel("SFProDisplay-Regular", 12);
  cell->tripTimeTitleLabel = makeCardLabel("SFProDisplay-Regular", 12);
  cell->distanceLabel = makeCardLabel(kCardValueFont, kCardValueSize);
  cell->tripTimeLabel = makeCardLabel(kCardValueFont, kCardValueSize);
  for (const auto& label : {cell->tripDateLabel, cell->distanceTitleLabel, cell->distanceLabel,
                            cell->tripTimeTitleLabel, cell->tripTimeLabel}) {
    cell->bgView->addSubview(label);
  }
  content->addSubview(cell->bgView);

  // The outlet to this constraint is weak and does not keep it alive by itself; layoutSubviews()
  // falls back to an inset of 0 if it is gone.
  auto leading = cell->bgView->leadingAnchor().constraint(0.0);
  leading->setActive(true);
  cell->checkboxImage = checkbox;
  cell->mapImageView = preview;
  cell->bgViewLeftConstriant = leading;
  // Awake from the nib: the highlight layer over the card, the fixed titles.
  cell->bgView->layer()->addSublayer(cell->highlightedLayer());
  // The titles are the same for every trip, so they are set once here and configure() leaves them
  // alone when a cell is reused.
  cell->distanceTitleLabel->setText(localized(LocalizationKey::tripLogTripDistanceTitle));
  cell->tripTimeTitleLabel->setText(localized(LocalizationKey::tripLogTripElapsedTimeTitle));
  cell->applyColors();
  return cell;
}

platform::Size TripLogCollectionCell::size(const TripLogCellData&, platform::Size container,
                                           platform::UserInterfaceIdiom idiom) {
  if (idiom == platform::UserInterfaceIdiom::phone) return {container.width, kCardPhoneHeight};
  const double width = (container.width - kCardTabletSpacing) * 0.5;
  return {width, width * kCardPreviewAspect + kCardInfoHeight};
}

// Const because isHighlightShown() asks through it, so even that query may create the layer. It
// starts hidden, which makes a new cell read as not highlighted.
const std::shared_ptr<platform::Layer>& TripLogCollectionCell::highlightedLayer() const {
  if (!highlightedLayer_) {
    highlightedLayer_ = platform::Layer::create();
    highlightedLayer_->setHidden(true);
    highlightedLayer_->setBackgroundColor(platform::Color::black().withAlpha(0.4));
  }
  return highlightedLayer_;
}

// The early return means the checkbox changes only when the layer does; a switch of edit mode
// alone would not update it, which is why setEditing() sets the image itself.
void TripLogCollectionCell::showHighlight(bool shown) {
  if (isHighlightShown() == shown) return;
  highlightedLayer()->setHidden(!shown);
  if (editing_) {
    platform::requireOutlet(checkboxImage, "checkboxImage")
        ->setImage(shown ? checkboxOnImage() : checkboxOffImage());
  }
}

void TripLogCollectionCell::setHighlighted(bool highlighted) {
  CollectionViewCell::setHighlighted(highlighted);
  // A selected cell stays dark when the touch on it ends; without this return, the end of the
  // highlight would also clear the look of the selection.
  if (isSelected()) return;
  showHighlight(highlighted);
}

void TripLogCollectionCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  showHighlight(selected);
}

// Entering and leaving are not symmetric: the checkbox disappears at once when edit mode ends, but
// appears only after the card has finished moving aside.
void TripLogCollectionCell::setEditing(bool editing, bool animated) {
  if (editing == editing_) return;
  editing_ = editing;
  auto checkbox = platform::requireOutlet(checkboxImage, "checkboxImage");
  // Taken from the selection, so a cell that was selected before edit mode began shows a ticked
  // box straight away.
  checkbox->setImage(isSelected() ? checkboxOnImage() : checkboxOffImage());
  platform::requireOutlet(bgViewLeftConstriant, "bgViewLeftConstriant")
      ->setConstant(editing ? kEditingInset : 0);
  const auto container = checkbox->superview();
  if (!editing && container) container->setAlpha(0);
  // The animation's blocks hold the cell and the container weakly, so a pending animation does not
  // keep a discarded cell alive.
  std::weak_ptr<platform::View> weakContainer = container;
  auto weakSelf = std::weak_ptr<platform::View>(shared_from_this());
  // The constant has already changed; forcing the layout inside the animated block is what turns
  // the card's jump into a movement. Without animation the duration is 0.
  platform::View::animate(
      animated ? kEditingAnimationTime : 0,
      [weakSelf] {
        if (auto self = weakSelf.lock()) {
          self->setNeedsLayout();
          self->layoutIfNeeded();
        }
      },
      [weakSelf, weakContainer](bool) {
        auto self = std::static_pointer_cast<TripLogCollectionCell>(weakSelf.lock());
        auto box = weakContainer.lock();
        // Edit mode may have ended again while the card was moving; the check keeps a late
        // completion from showing the checkbox in a cell that has left it.
        if (self && box && self->editing_) box->setAlpha(1);
      });
}

// Needs a route and a units provider, both used without a null check. Edit mode is applied without
// animation, so a reused cell takes its place at once.
void TripLogCollectionCell::configure(const TripLogCellData& data) {
  setEditing(data.isEditing, false);
  const auto& route = *data.route;
  tripDateLabel->setText(route.name());
  const double distance = route.additionalInfo().distance;
  // A trip without time information shows a duration of zero.
  const double allTime = route.timeInfo() ? route.timeInfo()->allTime : 0;
  auto units = data.units;
  distanceLabel->setAttributedText(cardValue(units->distanceText(distance, 1, "")));
  tripTimeLabel->setAttributedText(
      cardValue(AppFormatter::timeSummary(AppFormatter::Hours::always, "", allTime)));
  // Set even when there is no image, so a reused cell does not keep the preview of its previous
  // trip.
  platform::requireOutlet(mapImageView, "mapImageView")->setImage(data.routeImage);
}

void TripLogCollectionCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double leading = bgViewLeftConstriant.lock() ? bgViewLeftConstriant.lock()->constant() : 0;
  bgView->setFrame(Rect::make(leading, 0, b.width() - leading, b.height()));
  if (auto checkbox = checkboxImage.lock()) {
    if (auto container = checkbox->superview()) {
      container->setFrame(Rect::make(0, 0, kEditingInset, b.height()));
      // Centred in the strip the card leaves free: (60 - 24) / 2 = 18 points from the left.
      checkbox->setFrame(Rect::make((kEditingInset - kCardCheckboxSide) / 2,
                                    (b.height() - kCardCheckboxSide) / 2, kCardCheckboxSide,
                                    kCardCheckboxSide));
    }
  }
  const Rect card = bgView->bounds();
  const double infoTop = card.height() - kCardInfoHeight;
  if (auto preview = mapImageView.lock())
    preview->setFrame(Rect::make(0, 0, card.width(), infoTop));
  const double textWidth = card.width() - 2 * kCardTextInset;
  // The two values share the card's width half and half; a time longer than its half (a
  // German one on the narrower card of edit mode) takes what the distance leaves it.
  const auto needs = [](const platform::Label& title, const platform::Label& value) {
    return std::max(title.intrinsicContentSize().width, value.intrinsicContentSize().width);
  };
  const double timeNeeds = needs(*tripTimeTitleLabel, *tripTimeLabel);
  const double distanceNeeds = needs(*distanceTitleLabel, *distanceLabel) + kCardColumnGap;
  const double half = textWidth / 2;
  // The time gets at least half, and more only as far as the distance can spare it. With 306
  // points of text, a time needing 180 and a distance needing 98 with its gap, the time takes 180
  // and the distance 126. If the distance needs 200, only 106 would be left, so the inner max
  // raises the upper bound to 153 and both get half; it also keeps the bounds in the order
  // std::clamp requires.
  const double column =
      textWidth - std::clamp(timeNeeds, half, std::max(half, textWidth - distanceNeeds));
  const double timeColumn = textWidth - column;
  tripDateLabel->setFrame(Rect::make(kCardTextInset, infoTop + 8, textWidth, 22));
  distanceTitleLabel->setFrame(Rect::make(kCardTextInset, infoTop + 34, column, 16));
  tripTimeTitleLabel->setFrame(Rect::make(kCardTextInset + column, infoTop + 34, timeColumn, 16));
  distanceLabel->setFrame(Rect::make(kCardTextInset, infoTop + 50, column, 24));
  tripTimeLabel->setFrame(Rect::make(kCardTextInset + column, infoTop + 50, timeColumn, 24));
  // In the card's own coordinates, as the layer is a sublayer of the card; it has to be resized
  // here whenever the card's width changes with edit mode.
  highlightedLayer()->setFrame(card);
}

// Colours per appearance: the labels and the card follow the appearance by themselves.
void TripLogCollectionCell::applyColors() {
  bgView->setBackgroundColor(color(NamedColor::cellLightBgColor));
  tripDateLabel->setTextColor(color(NamedColor::statisticsTextColor));
  for (const auto& label : {distanceTitleLabel, tripTimeTitleLabel}) {
    label->setTextColor(color(NamedColor::kvGray));
  }
  for (const auto& label : {distanceLabel, tripTimeLabel}) {
    label->setTextColor(color(NamedColor::statisticsTextColor));
  }
}

}  // namespace korvane
