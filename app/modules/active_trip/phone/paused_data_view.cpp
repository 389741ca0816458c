/*
 * Builds, fills and lays out the summary panel of a paused trip: a row with the editable name
 * above rows of two value tiles. The nib closure creates the views and leaves weak references to
 * them in the panel, after which awakeFromNib() sets the titles and makes the panel the name
 * field's delegate. update() picks text sizes from the axis of the first tile row, so the sheet
 * sets that axis before it fills the panel. hideLastRows() changes visibility and asks for a
 * layout, and layoutSubviews() shares the height among the rows still shown. A typed name leaves
 * through endEditing(), which passes it to nameUpdatedBlock.
 */
#include "app/modules/active_trip/phone/paused_data_view.hpp"

#include <algorithm>

#include "app/kit/app_formatter.hpp"
#include "app/kit/editable_text.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/storage/trip_name_limit.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

using platform::Color;
using platform::Rect;

constexpr double kLargeValue = 38, kLargeUnit = 18;  // points, the first row when vertical
constexpr double kValue = 28, kUnit = 14;            // points, every other value
// Holds the title from 0 to 20 and the field from 24 to 60, which leaves 4 points free at the
// bottom.
constexpr double kNameRowHeight = 64;                // points
constexpr double kEditButtonWidth = 40;              // points, the ✎ at the name row's end
constexpr double kFieldGap = 8;                      // points between the field and the ✎
constexpr double kRowGap = 8;                        // points between rows and tiles

// Both tiles get equal shares along the row's axis: equal widths as built here, equal heights once
// the sheet switches the first row to vertical.
std::shared_ptr<platform::StackView> tileRow(const std::shared_ptr<DataViewCell>& first,
                                             const std::shared_ptr<DataViewCell>& second) {
  auto row = std::make_shared<platform::StackView>();
  row->setAxis(platform::LayoutAxis::horizontal);
  row->setDistribution(platform::StackView::Distribution::fillEqually);
  row->setSpacing(kRowGap);
  row->addArrangedSubview(first);
  row->addArrangedSubview(second);
  return row;
}

// The nib: the name row (title, field, edit button) over three rows of two tiles.
void addPausedDataViewNib() {
  // Each run of the closure builds new views for the owner it is given, so two panels do not share
  // a view.
  platform::NibRegistry::main().add(
      std::string(PausedDataView::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<PausedDataView>();
        // The frames in this nib are starting values; layoutSubviews() replaces those of the
        // content, the name row and the visible tile rows.
        auto content = platform::View::create(Rect::make(0, 0, 358, 420));
        auto nameRow = platform::View::create(Rect::make(0, 0, 358, kNameRowHeight));
        auto title = std::make_shared<platform::Label>(Rect::make(0, 0, 300, 20));
        title->setFont(appFont("SFProDisplay-Regular", 14));
        title->setTextColor(Color::rgb(157, 157, 157));
        auto field = std::make_shared<platform::TextField>(Rect::make(0, 24, 310, 36));
        field->setFont(appFont("SFProDisplay-Medium", 20));
        // The same background is given for both appearances because the sheet stays dark in either
        // one.
        field->setTextColor(
            editableTextColor({PausedDataView::kSheetColor, PausedDataView::kSheetColor}));
        field->setReturnKeyType(platform::ReturnKeyType::done);
        auto edit = std::make_shared<platform::Button>(Rect::make(318, 24, kEditButtonWidth, 36));
        edit->setTitle("✎");
        edit->setTitleColor(Color::white());
        edit->addTarget(owner, &PausedDataView::editActionTapped,
                        platform::ControlEvent::touchUpInside, "editActionTapped:");
        nameRow->addSubview(title);
        nameRow->addSubview(field);
        nameRow->addSubview(edit);
        content->addSubview(nameRow);

        auto time = DataViewCell::create();
        auto distance = DataViewCell::create();
        auto maxSpeed = DataViewCell::create();
        auto avgSpeed = DataViewCell::create();
        auto maxAltitude = DataViewCell::create();
        auto avgAltitude = DataViewCell::create();
        auto first = tileRow(time, distance);
        auto speeds = tileRow(maxSpeed, avgSpeed);
        auto altitudes = tileRow(maxAltitude, avgAltitude);
        for (const auto& row : {first, speeds, altitudes}) content->addSubview(row);

        // The outlets are weak and the local pointers end with this closure, so the views live on
        // through the content returned below. A view left out of that tree would be destroyed and
        // its outlet would be empty.
        owner.routeNameRow = nameRow;
        owner.routeNameTitle = title;
        owner.routeNameTextField = field;
        owner.editButton = edit;
        owner.timeSummaryCell = time;
        owner.distanceCell = distance;
        owner.maxSpeedCell = maxSpeed;
        owner.avgSpeedCell = avgSpeed;
        owner.maxAltitudeCell = maxAltitude;
        owner.avgAltitudeCell = avgAltitude;
        // The first row is both the switchable row and infoRows[0]; layoutSubviews() relies on
        // that when it gives index 0 the double height.
        owner.switchableAxisRow = first;
        // The order is top to bottom and also decides what hideLastRows() drops: the altitudes go
        // first, then the speeds.
        owner.infoRows = {first, speeds, altitudes};
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

std::shared_ptr<PausedDataView> PausedDataView::create(const Rect& frame) {
  auto view = XibView::make<PausedDataView>(frame);
  // Called once make() has returned, because awakeFromNib() uses shared_from_this(), which needs
  // an object already owned by a shared pointer.
  view->awakeFromNib();
  return view;
}

void PausedDataView::awakeFromNib() {
  // The base goes first: setupTitles() requires every outlet it touches to be filled by then.
  XibView::awakeFromNib();
  setupTitles();
  if (auto field = routeNameTextField.lock()) {
    field->setDelegate(std::static_pointer_cast<PausedDataView>(shared_from_this()));
  }
}

void PausedDataView::setupTitles() {
  platform::requireOutlet(routeNameTitle, "routeNameTitle")
      ->setText(localized(LocalizationKey::dataCellRouteNameTitle));
  // Pairs each tile's outlet, by pointer rather than by copy, with its title. A tile added to the
  // nib needs an entry here to get one.
  const std::pair<const std::weak_ptr<DataViewCell>*, LocalizationKey> titles[] = {
      {&timeSummaryCell, LocalizationKey::dataCellTimeSummaryTitle},
      {&distanceCell, LocalizationKey::dataCellDistanceTitle},
      {&maxSpeedCell, LocalizationKey::dataCellMaxSpeedTitle},
      {&avgSpeedCell, LocalizationKey::dataCellAverageSpeedTitle},
      {&maxAltitudeCell, LocalizationKey::dataCellMaxAltitudeTitle},
      {&avgAltitudeCell, LocalizationKey::dataCellAverageAltitudeTitle},
  };
  for (const auto& [cell, key] : titles) {
    platform::requireOutlet(*cell, "data cell")->setTitle(localized(key));
  }
}

// Makes one text in which the value and its unit have sizes of their own, both scaled by the
// screen's longer side, and hands it to the tile.
void PausedDataView::present(DataViewCell& cell, const std::string& text, double valueSize,
                             double unitSize, double screenLongerSide) {
  cell.setValue(AppFormatter::valueText(text, kValueFont, valueSize, unitSize,
                                        AppFormatter::Scaling::toScreen, screenLongerSide));
}

void PausedDataView::update(const Model& model, double screenLongerSide) {
  // The axis is read at the time of the call, so after a switch of the row the sizes follow with
  // the next update().
  const bool vertical = platform::requireOutlet(switchableAxisRow, "switchableAxisRow")->axis() ==
                        platform::LayoutAxis::vertical;
  const double firstValue = vertical ? kLargeValue : kValue;
  const double firstUnit = vertical ? kLargeUnit : kUnit;
  auto field = platform::requireOutlet(routeNameTextField, "routeNameTextField");
  field->setText(model.name);
  field->setPlaceholder(model.placeholder);
  present(*platform::requireOutlet(timeSummaryCell, "timeSummaryCell"), model.timeSummary,
          firstValue, firstUnit, screenLongerSide);
  present(*platform::requireOutlet(distanceCell, "distanceCell"), model.distance, firstValue,
          firstUnit, screenLongerSide);
  present(*platform::requireOutlet(maxSpeedCell, "maxSpeedCell"), model.maxSpeed, kValue, kUnit,
          screenLongerSide);
  present(*platform::requireOutlet(avgSpeedCell, "avgSpeedCell"), model.avgSpeed, kValue, kUnit,
          screenLongerSide);
  present(*platform::requireOutlet(maxAltitudeCell, "maxAltitudeCell"), model.maxAltitude, kValue,
          kUnit, screenLongerSide);
  present(*platform::requireOutlet(avgAltitudeCell, "avgAltitudeCell"), model.avgAltitude, kValue,
          kUnit, screenLongerSide);
}

// With three rows, a count of 1 gives firstHidden 2 and hides the altitudes. A count of 0 or less
// shows all rows, and 3 or more hides them all.
void PausedDataView::hideLastRows(int count) {
  const int rows = static_cast<int>(infoRows.size());
  const int firstHidden = rows - std::clamp(count, 0, rows);
  for (int i = 0; i < rows; ++i) {
    if (auto row = infoRows[i].lock()) row->setHidden(i >= firstHidden);
  }
  // The rows that remain take over the height of the hidden ones, which needs a new layout pass.
  setNeedsLayout();
}

bool PausedDataView::endEditing(bool force) {
  auto field = platform::requireOutlet(routeNameTextField, "routeNameTextField");
  // The edit is taken before the field resigns, and taking it uses it up, so a second call for the
  // same edit finds nothing to report.
  if (const auto typed = field->takeUserEdit()) {  // invariant 1
    // The field shows the default name while the block still receives the empty text, so the
    // receiver can tell a cleared name from a typed one.
    if (typed->empty()) field->setText(field->placeholder());
    if (nameUpdatedBlock) nameUpdatedBlock(*typed);
  }
  if (field->isEditing()) field->resignFirstResponder();
  return !field->isEditing();
}

void PausedDataView::editActionTapped() {
  platform::requireOutlet(routeNameTextField, "routeNameTextField")->becomeFirstResponder();
}

// Judged on the text before the change together with the range and its replacement; a false answer
// leaves the field as it was.
bool PausedDataView::shouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                            const std::string& replacement) {
  return TripNameLimit::allowsEdit(field.text(), range, replacement);  // invariant 3
}

// The return key takes the same way out as the closing sheet, so the name is handed on by one
// path. The false answer declines the field's own handling of the key, as the edit has already
// ended.
bool PausedDataView::shouldReturn(platform::TextField&) {
  endEditing(true);
  return false;
}

// Example for 358 by 560 points with all rows shown and the first one vertical: the rows start at
// 72, 560 - 72 - 24 leaves 464, and the weights 2, 1 and 1 give heights of 232, 116 and 116.
void PausedDataView::layoutSubviews() {
  auto content = contentView();
  if (!content) return;
  content->setFrame(bounds());
  const double width = bounds().width();
  // The name row, then the visible tile rows sharing what is left; the first row doubles its
  // height while its tiles stand one above the other.
  std::vector<std::pair<std::shared_ptr<platform::View>, double>> rows;
  double weights = 0;
  for (std::size_t i = 0; i < infoRows.size(); ++i) {
    auto row = infoRows[i].lock();
    // A hidden row adds neither weight nor gap, so it leaves no hole.
    if (!row || row->isHidden()) continue;
    const double weight =
        i == 0 && switchableAxisRow.lock()->axis() == platform::LayoutAxis::vertical ? 2 : 1;
    rows.emplace_back(row, weight);
    weights += weight;
  }
  layoutNameRow(width);
  double y = kNameRowHeight + kRowGap;
  // One gap is counted for each visible row, the last included, so the last row ends 8 points
  // above the bottom. A panel too low for the name row and the gaps gets rows of height 0 instead
  // of negative ones.
  const double available =
      std::max(0.0, bounds().height() - y - kRowGap * static_cast<double>(rows.size()));
  for (const auto& [row, weight] : rows) {
    const double height = weights > 0 ? available * weight / weights : 0;
    row->setFrame(Rect::make(0, y, width, height));
    y += height + kRowGap;
  }
}

// At 358 points the field is 358 - 40 - 8 = 310 wide and the button starts at 318; at 500 they
// become 452 and 460. The lower bound of 0 keeps a very narrow row from producing negative widths
// or positions.
void PausedDataView::layoutNameRow(double width) {
  auto row = routeNameRow.lock();
  if (!row) return;
  row->setFrame(Rect::make(0, 0, width, kNameRowHeight));
  // Laid out for the row as it stands after every turn (invariant 5): a nib's frames would keep
  // the upright width, cutting a long name at a third of a turned row with the ✎ mid-row.
  const double fieldWidth = std::max(0.0, width - kEditButtonWidth - kFieldGap);
  if (auto title = routeNameTitle.lock()) title->setFrame(Rect::make(0, 0, fieldWidth, 20));
  if (auto field = routeNameTextField.lock()) field->setFrame(Rect::make(0, 24, fieldWidth, 36));
  if (auto edit = editButton.lock()) {
    edit->setFrame(Rect::make(std::max(0.0, width - kEditButtonWidth), 24, kEditButtonWidth, 36));
  }
}

void PausedDataView::registerNib() {
  addPausedDataViewNib();
}

}  // namespace korvane
