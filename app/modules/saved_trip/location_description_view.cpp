/*
 * Builds and fills a small panel of three cells. The registered builder creates the cells and
 * hands them to the owner's outlets, awakeFromNib() gives them titles and a placeholder,
 * configure() replaces the values and layoutSubviews() sizes them. The outlets are weak, and the
 * code that uses them skips a cell that is gone.
 */
#include "app/modules/saved_trip/location_description_view.hpp"

#include <vector>

#include "app/kit/localization_key.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

using platform::Rect;

namespace {

// The nib: the location across the top, the date and the time side by side below it.
void addLocationDescriptionNib() {
  platform::NibRegistry::main().add(
      std::string(LocationDescriptionView::kTypeName), [](const platform::NibOwner& nibOwner) {
        auto& owner = nibOwner.as<LocationDescriptionView>();
        auto content = platform::View::create(Rect::make(0, 0, 390, 140));
        auto location = DataViewCell::create();
        auto date = DataViewCell::create();
        auto time = DataViewCell::create();
        // The content view must own the cells before the builder returns: the outlets below are
        // weak and would otherwise expire with the local variables.
        for (const auto& cell : {location, date, time}) content->addSubview(cell);
        owner.locationViewCell = location;
        owner.dateViewCell = date;
        owner.timeViewCell = time;
        return std::vector<std::shared_ptr<platform::View>>{content};
      });
}

}  // namespace

// Wakes the view itself once it has been made, so a caller gets it with titles and placeholders
// set and must not call awakeFromNib() again.
std::shared_ptr<LocationDescriptionView> LocationDescriptionView::create(const Rect& frame) {
  auto view = XibView::make<LocationDescriptionView>(frame);
  view->awakeFromNib();
  return view;
}

void LocationDescriptionView::registerNib() {
  addLocationDescriptionNib();
}

void LocationDescriptionView::awakeFromNib() {
  XibView::awakeFromNib();
  if (auto location = locationViewCell.lock()) location->setShouldValueIntersectsWitTitle(false);
  const std::pair<std::weak_ptr<DataViewCell>, LocalizationKey> titled[] = {
      {locationViewCell, LocalizationKey::dataCellLocationTitle},
      {dateViewCell, LocalizationKey::dataCellDateTitle},
      {timeViewCell, LocalizationKey::dataCellTimeTitle}};
  for (const auto& [weak, key] : titled) {
    if (auto cell = weak.lock()) {
      cell->setTitle(localized(key));
      cell->setValue(platform::AttributedString("-"));
    }
  }
}

void LocationDescriptionView::configure(const LocationDescriptionViewModel& model) {
  if (auto cell = locationViewCell.lock()) cell->setValue(model.location);
  if (auto cell = dateViewCell.lock()) cell->setValue(model.date);
  if (auto cell = timeViewCell.lock()) cell->setValue(model.time);
}

// The upper half goes to the location and the lower half is split in two. At 390 by 140, the
// location gets 390 by 70, and the date and the time get 195 by 70 each, starting at y = 70.
void LocationDescriptionView::layoutSubviews() {
  XibView::layoutSubviews();
  auto content = contentView();
  if (!content) return;
  content->setFrame(bounds());
  const double half = bounds().height() / 2;
  const double width = bounds().width();
  if (auto cell = locationViewCell.lock()) cell->setFrame(Rect::make(0, 0, width, half));
  if (auto cell = dateViewCell.lock()) cell->setFrame(Rect::make(0, half, width / 2, half));
  if (auto cell = timeViewCell.lock()) {
    // Taking what is left of the width, rather than half again, makes the two lower cells fill the
    // row exactly.
    cell->setFrame(Rect::make(width / 2, half, width - width / 2, half));
  }
}

}  // namespace korvane
