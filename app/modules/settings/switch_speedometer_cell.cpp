/*
 * Builds and fills a table cell with two halves, one per speedometer kind, each showing a
 * scaled-down live speedometer view, a title and a check box under a clear button. buildNib
 * creates the view tree and connects the outlets, awakeFromNib then writes the titles, and
 * configure does the rest for each model. The speedometer views are made on the first configure
 * and kept until the device family changes; later calls only update them. A tap travels from the
 * clear button through analogAction or digitalAction to onSelectionChanged, and the check boxes
 * follow once configure is called with the new type.
 */
#include "app/modules/settings/switch_speedometer_cell.hpp"

#include <algorithm>

#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/option_cell_style.hpp"
#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "app/modules/speedometer/trip_page_style.hpp"

namespace korvane {

namespace {

using platform::Rect;

constexpr double kSwitchCellPictureSide = 120;   // points
constexpr double kSwitchCellPictureCorner = 12;  // points
// The speedometers draw their labels at fixed sizes made for a trip page; each is laid out at a
// page's size and scaled down into its picture, so its labels keep their proportions.
constexpr platform::Size kSwitchCellAnalogDesign{390, 390};   // points, the phone page's width
// The longer side decides the scale: 120 / 560 is about 0.214, so the 420 points of height become
// 90 and leave 15 points of tile free above and below.
constexpr platform::Size kSwitchCellDigitalDesign{560, 420};  // points: room for four digits
constexpr double kSwitchCellTop = 12;                         // points above the pictures
constexpr double kSwitchCellCheckSide = 20;                   // points
constexpr double kSwitchCellGap = 8;           // points between picture, title and check box
// With the other sizes this must fit the cell's fixed height of 192: 12 + 120 + 8 + 20 + 4 + 20 =
// 184 points.
constexpr double kSwitchCellTitleHeight = 20;  // points
constexpr double kSwitchCellTitleSize = 15;    // points

// The cell's title outlets are weak, so it is the content view that keeps the returned label
// alive. Its text comes later, in awakeFromNib.
std::shared_ptr<platform::Label> addChoiceTitle(platform::TableViewCell& cell) {
  auto label = std::make_shared<platform::Label>();
  label->setFont(appFont("SFProDisplay-Regular", kSwitchCellTitleSize));
  label->setTextColor(optionTitleColor());
  label->setTextAlignment(platform::TextAlignment::center);
  cell.contentView()->addSubview(label);
  return label;
}

/// The tile of one speedometer's still picture, of the trip page's colour (the speedometers'
/// white labels need their dark ground in either appearance).
std::shared_ptr<platform::View> addPicture(platform::TableViewCell& cell) {
  auto tile =
      platform::View::create(Rect::make(0, 0, kSwitchCellPictureSide, kSwitchCellPictureSide));
  tile->setBackgroundColor(kTripPageColor);
  tile->layer()->setCornerRadius(kSwitchCellPictureCorner);
  // Clipping makes the rounded corners cut the speedometer view inside as well, not just the
  // tile's own background.
  tile->setClipsToBounds(true);
  tile->setUserInteractionEnabled(false);
  cell.contentView()->addSubview(tile);
  return tile;
}

/// `preview` at `design` size, scaled into `tile` in place of the picture it held.
void showPreview(platform::View& tile, const std::shared_ptr<platform::View>& preview,
                 platform::Size design) {
  // The list is copied first, because removing a view from its parent changes the parent's list of
  // subviews during the loop.
  for (const auto& shown : std::vector(tile.subviews())) shown->removeFromSuperview();
  preview->setUserInteractionEnabled(false);  // a still picture
  // The view keeps its full design size as bounds and lays itself out in that; only the transform
  // shrinks the result. The centre is given in the tile's coordinates, so the picture sits in the
  // middle whatever its proportions.
  preview->setBounds(Rect{platform::Point{}, design});
  preview->setCenter({kSwitchCellPictureSide / 2, kSwitchCellPictureSide / 2});
  const double scale = kSwitchCellPictureSide / std::max(design.width, design.height);
  preview->setTransform(platform::AffineTransform::scale(scale, scale));
  tile.addSubview(preview);
}

/// A clear button over a whole half: the half is the control.
std::shared_ptr<platform::Button> addHalfButton(SwitchSpeedometerCell& cell,
                                                void (SwitchSpeedometerCell::*action)(),
                                                const char* name) {
  // The button has no area until layOutHalf gives it the size of its half.
  auto button = std::make_shared<platform::Button>(Rect{});
  button->setBackgroundColor(platform::Color::clear());
  cell.contentView()->addSubview(button);
  button->addTarget(cell, action, platform::ControlEvent::touchUpInside, name);
  return button;
}

/// Picture, title and check box of one half, from `x` over `width`.
void layOutHalf(double x, double width, platform::View& picture, platform::View* title,
                platform::View& check, platform::View& button, double cellHeight) {
  // Centred in the half: in a cell 390 points wide each half is 195, so the pictures start at 37.5
  // and 232.5.
  picture.setFrame(Rect::make(x + (width - kSwitchCellPictureSide) / 2, kSwitchCellTop,
                              kSwitchCellPictureSide, kSwitchCellPictureSide));
  const double titleY = kSwitchCellTop + kSwitchCellPictureSide + kSwitchCellGap;
  // The title is the one view that may be missing, since its outlet is weak; the check box keeps
  // its place even then.
  if (title != nullptr) title->setFrame(Rect::make(x, titleY, width, kSwitchCellTitleHeight));
  check.setFrame(Rect::make(x + (width - kSwitchCellCheckSide) / 2,
                            titleY + kSwitchCellTitleHeight + kSwitchCellGap / 2,
                            kSwitchCellCheckSide, kSwitchCellCheckSide));
  button.setFrame(Rect::make(x, 0, width, cellHeight));
}

}  // namespace

// The order of creation is the stacking order. The buttons come last so that they lie over the
// pictures, titles and check boxes of their halves and receive the taps.
std::shared_ptr<SwitchSpeedometerCell> SwitchSpeedometerCell::buildNib() {
  auto cell = std::make_shared<SwitchSpeedometerCell>();
  cell->analogPicture = addPicture(*cell);
  cell->digitalPicture = addPicture(*cell);
  cell->analogTitleLabel = addChoiceTitle(*cell);
  cell->digitalTitleLabel = addChoiceTitle(*cell);
  cell->analogCheckboxImageView = addImageView(*cell);
  cell->digitalCheckboxImageView = addImageView(*cell);
  cell->analogButton = addHalfButton(*cell, &SwitchSpeedometerCell::analogAction, "analogAction:");
  cell->digitalButton =
      addHalfButton(*cell, &SwitchSpeedometerCell::digitalAction, "digitalAction:");
  return cell;
}

std::shared_ptr<SwitchSpeedometerCell> SwitchSpeedometerCell::loadFromNib() {
  return loadNibView<SwitchSpeedometerCell>();
}

// Needs the outlets that buildNib connects. The titles are read here once and configure leaves
// them alone. The row has no selection look, as the half buttons answer the taps.
void SwitchSpeedometerCell::awakeFromNib() {
  styleOptionCell(*this, platform::TableViewCellSelectionStyle::none);
  if (auto label = analogTitleLabel.lock()) {
    label->setText(localized(LocalizationKey::speedometerAppearanceSpeedometerAnalog));
  }
  if (auto label = digitalTitleLabel.lock()) {
    label->setText(localized(LocalizationKey::speedometerAppearanceSpeedometerDigital));
  }
}

// The old views are replaced as a pair, so both always belong to the family noted in
// previewIdiom_. The new ones carry no units, unit text or speed yet; configure supplies these
// right afterwards.
void SwitchSpeedometerCell::showPreviews(platform::UserInterfaceIdiom idiom) {
  analogPreview =
      AnalogSpeedometerView::create(Rect{platform::Point{}, kSwitchCellAnalogDesign}, idiom);
  digitalPreview =
      DigitalSpeedometerView::create(Rect{platform::Point{}, kSwitchCellDigitalDesign}, idiom);
  showPreview(outlet(analogPicture, "analogPicture"), analogPreview, kSwitchCellAnalogDesign);
  showPreview(outlet(digitalPicture, "digitalPicture"), digitalPreview, kSwitchCellDigitalDesign);
  previewIdiom_ = idiom;
}

void SwitchSpeedometerCell::configure(const Model& model) {
  // The null test is needed besides the comparison: previewIdiom_ starts as phone, so a first
  // model for the phone would otherwise find nothing to change and get no pictures.
  if (!analogPreview || previewIdiom_ != model.idiom) showPreviews(model.idiom);
  const bool analog = model.type == SpeedometerType::analog;
  outlet(analogCheckboxImageView, "analogCheckboxImageView")
      .setImage(image(analog ? ImageKeys::icCheckBoxOn : ImageKeys::icCheckBoxOff));
  outlet(digitalCheckboxImageView, "digitalCheckboxImageView")
      .setImage(image(analog ? ImageKeys::icCheckBoxOff : ImageKeys::icCheckBoxOn));
  auto& dial = outlet(analogPreview, "analogPreview");
  // Units and top value must be in place before setSpeed, which computes the needle's angle from
  // both at the moment of the call. With a top value of 240 and a sample that converts to 120, the
  // angle is 120 * 216 / 240 - 108 = 0, straight up.
  dial.setUnitsProvider(model.units);
  dial.configure({.maxScaleValue = model.maxScaleValue, .unitText = model.unitText});
  if (auto scale = dial.scaleView.lock()) scale->setSpeed(model.sampleSpeed);
  auto& readout = outlet(digitalPreview, "digitalPreview");
  readout.setUnitsProvider(model.units);
  readout.configure({.unitText = model.unitText, .showsDecimalPoint = model.showsDecimalPoint});
  // Kept equal to the speed written into the label below, so the view's stored value and its text
  // agree.
  readout.lastSpeedValue = model.sampleSpeed;
  if (auto value = readout.speedValueLabel.lock()) {
    value->setAttributedText(readout.speedText(model.sampleSpeed));
  }
}

void SwitchSpeedometerCell::layoutSubviews() {
  // The base class lays out first; the content view's bounds are read only after that.
  platform::TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double half = b.width() / 2;
  // Without its outlets the cell places nothing at all rather than one half. The titles are not
  // tested, because layOutHalf accepts a missing one.
  if (!analogPicture || !digitalPicture || !analogCheckboxImageView || !digitalCheckboxImageView ||
      !analogButton || !digitalButton) {
    return;
  }
  layOutHalf(0, half, *analogPicture, analogTitleLabel.lock().get(), *analogCheckboxImageView,
             *analogButton, b.height());
  layOutHalf(half, half, *digitalPicture, digitalTitleLabel.lock().get(), *digitalCheckboxImageView,
             *digitalButton, b.height());
}

// Reports the kind even if it is already the chosen one; without a handler the tap does nothing.
void SwitchSpeedometerCell::analogAction() {
  if (onSelectionChanged) onSelectionChanged(SpeedometerType::analog);
}

void SwitchSpeedometerCell::digitalAction() {
  if (onSelectionChanged) onSelectionChanged(SpeedometerType::digital);
}

}  // namespace korvane
