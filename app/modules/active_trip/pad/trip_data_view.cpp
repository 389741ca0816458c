/*
 * Shows a trip's figures as a two-column panel of tiles, with a heading and a location line below.
 * The registered nib builder makes the views and points the panel's weak outlets at them, so
 * registration has to come before a panel is created and titled. Services must then be set before
 * the first update, because updates read units and settings through them. A route update fills six
 * tiles directly; a point update fills the heading and altitude directly and the location through
 * a callback that may run later. Positions come solely from the layout pass, which computes them
 * from the current bounds.
 */
#include "app/modules/active_trip/pad/trip_data_view.hpp"

#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/location_point_direction.hpp"
#include "app/kit/trip_value_rules.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

constexpr double kDataPanelPadding = 12;      // points inside the plate
constexpr double kDataPanelGap = 8;           // points between tiles
constexpr double kDataPanelTitleHeight = 18;  // points
constexpr double kDataPanelRadius = 12;       // points
const Color kDataPanelTitleColor = Color::rgb(157, 157, 157);
const Color kDataPanelPlateColor = Color::rgb(0, 0, 0).withAlpha(0.35);

std::shared_ptr<platform::Label> dataPanelTitleLabel() {
  auto label = std::make_shared<platform::Label>();
  label->setFont(appFont("SFProDisplay-Regular", 14));
  label->setTextColor(kDataPanelTitleColor);
  return label;
}

// The nib: seven tiles, the heading pair and the location pair on a dark plate.
void addTripDataViewNib() {
  // The lambda captures nothing and reaches the panel through nibOwner, so one registration can
  // serve any number of panels.
  platform::NibRegistry::main().add(
      std::string(TripDataView::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<TripDataView>();
        auto content = platform::View::create(Rect::make(0, 0, 380, 520));
        content->setBackgroundColor(kDataPanelPlateColor);
        content->layer()->setCornerRadius(kDataPanelRadius);
        // The vector only keeps the tiles reachable by index while outlets are assigned. The
        // content view is what keeps them alive afterwards, so a tile that is not added to it
        // would leave its weak outlet expired.
        std::vector<std::shared_ptr<DataViewCell>> cells;
        for (int i = 0; i < 7; ++i) {
          cells.push_back(DataViewCell::create(Rect::make(0, 0, 170, 80)));
          content->addSubview(cells.back());
        }
        auto headingTitle = dataPanelTitleLabel();
        // No font is set on the two value labels because their text arrives as attributed strings
        // that carry their own font.
        auto headingValue = std::make_shared<platform::Label>();
        headingValue->setTextColor(Color::white());
        auto locationTitle = dataPanelTitleLabel();
        auto locationValue = std::make_shared<platform::Label>();
        locationValue->setTextColor(Color::white());
        locationValue->setNumberOfLines(2);
        content->addSubviews({headingTitle, headingValue, locationTitle, locationValue});
        // The index only pairs a tile with an outlet; the place on screen is decided by the tiles
        // array in layoutSubviews. Reordering these lines therefore moves nothing, but giving two
        // outlets the same index would make them share one tile.
        owner.timeSummaryCell = cells[0];
        owner.travelTimeCell = cells[1];
        owner.maxSpeedCell = cells[2];
        owner.stoppedTimeCell = cells[3];
        owner.avgSpeedCell = cells[4];
        owner.altitudeCell = cells[5];
        owner.distanceCell = cells[6];
        owner.headingTitle = headingTitle;
        owner.headingValue = headingValue;
        owner.locationTitle = locationTitle;
        owner.locationValue = locationValue;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

platform::AttributedString dataPanelText(const std::string& text, double size) {
  platform::TextAttributes attributes;
  attributes.font = appFont(TripValueRules::kFontName, size);
  return platform::AttributedString(text, attributes);
}

// Route tiles and the altitude go through this one path, so the large number and small unit sizes
// stay equal across the panel.
void presentValue(const std::weak_ptr<DataViewCell>& cell, const std::string& text) {
  platform::requireOutlet(cell, "cell")
      ->setValue(TripValueRules::present(text, TripDataView::kValueSize, TripDataView::kUnitSize));
}

}  // namespace

void TripDataView::registerNib() {
  addTripDataViewNib();
}

std::shared_ptr<TripDataView> TripDataView::create(const platform::Rect& frame) {
  auto panel = XibView::make<TripDataView>(frame);
  panel->awakeFromNib();
  return panel;
}

void TripDataView::setServices(TripDataServices services) {
  // The lookup must be built before services is moved into services_, since it copies the
  // geocoder, log and settings from the argument. The location type is wrapped in a lambda, so it
  // is read from the settings when the lookup asks, not fixed at this point.
  addressLookup_ =
      LatestAddressLookup(services.geocode, services.log,
                          [settings = services.settings] { return settings->locationType(); });
  services_ = std::move(services);
}

void TripDataView::awakeFromNib() {
  XibView::awakeFromNib();
  setupTitles();
}

void TripDataView::setupTitles() {
  // The table holds addresses of this panel's outlets, so it is rebuilt per call and must not be
  // made static, which would tie later panels to the first one's cells.
  const std::pair<const std::weak_ptr<DataViewCell>*, LocalizationKey> titles[] = {
      {&timeSummaryCell, LocalizationKey::dataCellTimeSummaryTitle},
      {&distanceCell, LocalizationKey::dataCellDistanceTitle},
      {&stoppedTimeCell, LocalizationKey::dataCellStoppedTimeTitle},
      {&travelTimeCell, LocalizationKey::dataCellTravelTimeTitle},
      {&maxSpeedCell, LocalizationKey::dataCellMaxSpeedTitle},
      {&avgSpeedCell, LocalizationKey::dataCellAverageSpeedTitle},
      {&altitudeCell, LocalizationKey::dataCellAltitudeTitle},
  };
  for (const auto& [cell, key] : titles) {
    platform::requireOutlet(*cell, "cell")->setTitle(localized(key));
  }
  platform::requireOutlet(locationTitle, "locationTitle")
      ->setText(localized(LocalizationKey::dataCellLocationTitle));
  platform::requireOutlet(headingTitle, "headingTitle")
      ->setText(localized(LocalizationKey::dataCellDirectionTitle));
}

// The altitude tile is left out on purpose of every route operation: it is filled by location
// points, so dimming or resetting a route must not touch it. A new route tile has to be added here
// as well as in update(route).
std::vector<std::shared_ptr<DataViewCell>> TripDataView::routeCells() const {
  return {timeSummaryCell.lock(), travelTimeCell.lock(), maxSpeedCell.lock(),
          stoppedTimeCell.lock(), avgSpeedCell.lock(),   distanceCell.lock()};
}

void TripDataView::update(const trellium::Route& route) {
  const auto texts = TripValueRules(*services_.unitsProvider)
                         .routeTexts(route, services_.settings->averageSpeedType());
  presentValue(timeSummaryCell, texts.allTime);
  presentValue(travelTimeCell, texts.travelTime);
  presentValue(maxSpeedCell, texts.maxSpeed);
  presentValue(stoppedTimeCell, texts.stoppedTime);
  presentValue(avgSpeedCell, texts.averageSpeed);
  presentValue(distanceCell, texts.distance);
}

// Heading and altitude are written before this returns. The location goes through the lookup, so
// its label can keep the text of an earlier point for a while.
void TripDataView::update(const trellium::LocationPoint& point) {
  platform::requireOutlet(headingValue, "headingValue")
      ->setAttributedText(dataPanelText(localizedDirection(point), kHeadingSize));
  const TripValueRules rules(*services_.unitsProvider);
  presentValue(altitudeCell, rules.altitudeText(point.altitude(), 0));
  updateData(point.coordinate());
}

void TripDataView::showLocation(const std::string& text) {
  platform::requireOutlet(locationValue, "locationValue")
      ->setAttributedText(dataPanelText(text, kLocationSize));
}

void TripDataView::updateData(platform::Coordinate2D coordinate) {
  // The callback can outlive the panel, so it holds a weak pointer and drops the answer if the
  // panel is gone. The cast back to TripDataView is valid because the pointer was taken from this
  // object.
  std::weak_ptr<platform::View> weak = weak_from_this();
  addressLookup_.describe(coordinate, [weak](const std::string& text) {
    if (auto panel = std::static_pointer_cast<TripDataView>(weak.lock())) {
      panel->showLocation(text);
    }
  });
}

void TripDataView::setDisabled(bool disabled) {
  for (const auto& cell : routeCells()) cell->setDisabled(disabled);
}

void TripDataView::resetRouteValues() {
  for (const auto& cell : routeCells()) cell->setValue(TripValueRules::placeholder(kValueSize));
}

// Covers exactly the three values that update(point) fills, which makes it the counterpart of
// resetRouteValues.
void TripDataView::resetLocationValues() {
  const auto placeholder = TripValueRules::placeholder(kValueSize);
  platform::requireOutlet(headingValue, "headingValue")->setAttributedText(placeholder);
  platform::requireOutlet(altitudeCell, "altitudeCell")->setValue(placeholder);
  platform::requireOutlet(locationValue, "locationValue")->setAttributedText(placeholder);
}

void TripDataView::layoutSubviews() {
  XibView::layoutSubviews();
  const Rect b = bounds();
  if (const auto& content = contentView()) content->setFrame(b);
  // Two columns of tiles; the heading takes the last tile's place, the location the last row.
  const double width = b.width() - 2 * kDataPanelPadding;
  // For a panel 380 points wide, the inner width is 380 - 24 = 356 and each column gets (356 - 8)
  // / 2 = 174.
  const double column = (width - kDataPanelGap) / 2;
  // The location block is one title line plus 36 points, which gives two lines of 12-point text
  // some spare room. Four gaps are taken off the height: three between the tile rows and one above
  // the location. At a height of 520 a row gets (520 - 24 - 54 - 32) / 4 = 102.5, below the cap of
  // 120.
  const double locationHeight = kDataPanelTitleHeight + kLocationSize * 3;
  const double rowHeight = std::min(
      120.0, (b.height() - 2 * kDataPanelPadding - locationHeight - 4 * kDataPanelGap) / 4);
  const std::shared_ptr<DataViewCell> tiles[] = {
      timeSummaryCell.lock(), travelTimeCell.lock(), maxSpeedCell.lock(), stoppedTimeCell.lock(),
      avgSpeedCell.lock(),    altitudeCell.lock(),   distanceCell.lock()};
  // The remainder picks the column and the integer division the row. Seven tiles leave the right
  // half of the fourth row free: index 6 gives column 0, row 3.
  for (std::size_t i = 0; i < std::size(tiles); ++i) {
    const double x = kDataPanelPadding + (i % 2) * (column + kDataPanelGap);
    const double y = kDataPanelPadding + (i / 2) * (rowHeight + kDataPanelGap);
    tiles[i]->setFrame(Rect::make(x, y, column, rowHeight));
  }
  // The extra 12 points indent the heading inside its column, and the same 12 come off the width
  // so the right edge still lines up: 12 + 174 + 8 + 12 = 206, and 206 + 162 = 368.
  const double headingX = kDataPanelPadding + column + kDataPanelGap + 12;
  const double headingY = kDataPanelPadding + 3 * (rowHeight + kDataPanelGap);
  headingTitle.lock()->setFrame(
      Rect::make(headingX, headingY + 6, column - 12, kDataPanelTitleHeight));
  headingValue.lock()->setFrame(Rect::make(headingX, headingY + 6 + kDataPanelTitleHeight,
                                           column - 12, rowHeight - kDataPanelTitleHeight - 6));
  const double locationY = headingY + rowHeight + kDataPanelGap;
  locationTitle.lock()->setFrame(
      Rect::make(kDataPanelPadding + 12, locationY, width - 12, kDataPanelTitleHeight));
  locationValue.lock()->setFrame(Rect::make(
      kDataPanelPadding + 12, locationY + kDataPanelTitleHeight, width - 12, kLocationSize * 3));
}

}  // namespace korvane
