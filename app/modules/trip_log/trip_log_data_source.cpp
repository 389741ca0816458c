/*
 * Builds the rows of the trip log from a snapshot of the service's list and answers the
 * collection's questions about counts, cells, sizes and taps from it. reload() takes the snapshot
 * and makes one configurator per trip in the same order, so one row number serves both vectors
 * until the next reload. Pictures stay outside the snapshot: a card fetches its preview while it
 * is configured, and the preview methods have existing cards configured again. The edit flag is
 * set from outside and reaches the cards through updateEditingState().
 */
#include "app/modules/trip_log/trip_log_data_source.hpp"

#include <algorithm>

#include "app/kit/localization_key.hpp"
#include "app/kit/table_view_dequeue.hpp"
#include "app/kit/title_section_header.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

using platform::IndexPath;

namespace {

constexpr double kTripLogPhoneLineSpacing = 10;   // points between rows
constexpr double kTripLogTabletLineSpacing = 20;  // points between rows
constexpr double kTripLogTabletItemSpacing = 10;  // points between the two cards of a row

template <typename V>
void registerTripLogCell(platform::CollectionView& collection) {
  const ReuseInfo info = reuseInfoOf<V>();
  collection.registerNib(std::string(V::typeName), info.factory(), info.identifier);
}

}  // namespace

// Both single-row configurators start with placeholder values and isInfoShown_ is false, so an
// empty log says nothing until the first reload() has looked at the store. Making this object the
// collection's data source and delegate is left to the caller.
TripLogDataSource::TripLogDataSource(
    const std::shared_ptr<platform::CollectionView>& collectionView,
    std::shared_ptr<ISavedRoutesService> routesService,
    std::shared_ptr<const trellium::IUnitsProvider> units, platform::UserInterfaceIdiom idiom,
    std::shared_ptr<const DatabaseProvider> store)
    : routesService_(std::move(routesService)),
      units_(std::move(units)),
      idiom_(idiom),
      collectionView_(collectionView),
      statRow_(ViewConfigurator<StatisticsCollectionCell>::create(0)),
      infoRow_(ViewConfigurator<InfoCollectionCell>::create(InfoCollectionCell::State::empty)),
      store_(std::move(store)) {
  auto& collection = platform::requireOutlet(collectionView, "collectionView");
  // The type name serves as nib name and reuse identifier; viewForSupplementaryElement() dequeues
  // under the same string, so the two must change together.
  const auto header = std::string(TitleSectionHeader::typeName);
  collection.registerSupplementaryNib(
      header, [] { return TitleSectionHeader::loadFromNib(); },
      platform::CollectionView::elementKindSectionHeader, header);
  registerTripLogCell<StatisticsCollectionCell>(collection);
  registerTripLogCell<TripLogCollectionCell>(collection);
  registerTripLogCell<InfoCollectionCell>(collection);
}

void TripLogDataSource::reload() {
  platform::assertMainThread();
  const trellium::Units units = units_->units();
  using Info = InfoCollectionCell::State;
  // No trips is said only of a store that opened: one that did not holds what nobody can see.
  const Info info = !store_ || store_->isLoaded() ? Info::empty
                    : store_->loadError()         ? Info::unavailable
                                                  : Info::loading;
  // Before the first reload shownUnits_ is empty and equals no units, so the first call goes
  // through even with an empty list. isEditing is not compared: a change of the flag alone must go
  // through updateEditingState().
  if (shownUnits_ == units && routesService_->routes() == routesArray_ && shownInfo_ == info) {
    return;
  }
  shownUnits_ = units;
  shownInfo_ = info;
  routesArray_ = routesService_->routes();
  // The delegate has to be set before the first reload, or the edit button misses this state until
  // a later change gets past the check above.
  if (auto delegate = delegate_.lock()) delegate->setEditButtonEnabled(!routesArray_.empty());
  statRow_->setItem(static_cast<std::int64_t>(routesArray_.size()));
  cells_.clear();
  cells_.reserve(routesArray_.size());
  for (const auto& route : routesArray_) {
    cells_.push_back(ViewConfigurator<TripLogCollectionCell>::create(
        TripLogCellData{route, nullptr, isEditing, units_}));  // the preview comes with the card
  }
  isInfoShown_ = routesArray_.empty();
  if (isInfoShown_) infoRow_->setItem(info);
  // Comes last, because the collection then asks again for counts and cells, which must already
  // agree with the new list.
  if (auto collection = collectionView_.lock()) collection->reloadData();
}

void TripLogDataSource::showPreview(const trellium::RoutePtr& route) {
  platform::assertMainThread();
  auto collection = collectionView_.lock();
  if (!collection) return;
  // Matched by ID, since the entry handed in may be another object than the listed one for the
  // same trip.
  const auto listed = std::find_if(
      routesArray_.begin(), routesArray_.end(),
      [&](const trellium::RoutePtr& entry) { return entry->routeID() == route->routeID(); });
  if (listed == routesArray_.end()) return;
  const IndexPath path{trips, static_cast<std::size_t>(listed - routesArray_.begin())};
  // A card that does not exist is skipped; it fetches the preview when it is made.
  if (collection->cellForItem(path)) collection->reloadItems({path});
}

void TripLogDataSource::showPreviews() {
  platform::assertMainThread();
  auto collection = collectionView_.lock();
  if (!collection) return;
  std::vector<IndexPath> made;
  for (std::size_t row = 0; row < cells_.size(); ++row) {
    const IndexPath path{trips, row};
    if (collection->cellForItem(path)) made.push_back(path);
  }
  if (!made.empty()) collection->reloadItems(made);
}

std::vector<trellium::RoutePtr> TripLogDataSource::selectedRoutes() const {
  std::vector<trellium::RoutePtr> routes;
  auto collection = collectionView_.lock();
  if (!collection) return routes;
  for (const auto& path : collection->indexPathsForSelectedItems()) {
    if (path.section == trips && path.row < routesArray_.size()) {
      routes.push_back(routesArray_[path.row]);
    }
  }
  return routes;
}

void TripLogDataSource::updateEditingState() {
  for (auto& card : cells_) {
    // The configurators change first: cards reloaded below, or made later, are configured from
    // them and would otherwise come up in the old state.
    TripLogCellData data = card->item();
    data.isEditing = isEditing;
    card->setItem(std::move(data));
  }
  auto collection = collectionView_.lock();
  if (!collection) return;
  // Walks a copy, because deselectItem() shrinks the selection during the loop. Edit mode must
  // begin with nothing selected: a statistics row left over from an earlier tap would be counted
  // as a trip in didSelectItem().
  for (const auto& path : std::set(collection->indexPathsForSelectedItems())) {
    collection->deselectItem(path, false);
  }
  const auto visible = collection->visibleCells();
  std::vector<IndexPath> offScreen;
  for (std::size_t row = 0; row < cells_.size(); ++row) {
    const IndexPath path{trips, row};
    auto card = std::dynamic_pointer_cast<TripLogCollectionCell>(collection->cellForItem(path));
    if (!card) continue;  // takes the new state from its configurator when shown
    if (std::find(visible.begin(), visible.end(), card) != visible.end()) {
      card->setEditing(isEditing, true);
    } else {
      offScreen.push_back(path);
    }
  }
  if (!offScreen.empty()) collection->reloadItems(offScreen);
}

void TripLogDataSource::removeSelected() {
  const auto selected = selectedRoutes();
  if (selected.empty()) return;
  // The trips were read before the removal, while the selected row numbers still fit the list. If
  // an observer has already reloaded on the removal, the reload below stops at its unchanged
  // check.
  routesService_->remove(selected);
  reload();
}

std::size_t TripLogDataSource::numberOfItems(platform::CollectionView&, std::size_t section) {
  switch (section) {
    case statistics:
      return 1;
    case trips:
      return cells_.size();
    case info:
      return isInfoShown_ ? 1 : 0;
    default:
      return 0;
  }
}

const IViewConfigurator& TripLogDataSource::configurator(const IndexPath& indexPath) const {
  switch (indexPath.section) {
    case statistics:
      return *statRow_;
    case trips:
      // A row past the list, such as row 3 of three trips, ends in the fatal error instead of
      // showing a wrong trip. The single-row sections do not look at the row number.
      if (indexPath.row >= cells_.size()) break;
      return *cells_[indexPath.row];
    case info:
      return *infoRow_;
    default:
      break;
  }
  platform::fatalError("The trip log has no row at that index path");
}

std::shared_ptr<platform::CollectionViewCell> TripLogDataSource::cellForItem(
    platform::CollectionView& collection, const IndexPath& indexPath) {
  const IViewConfigurator& row = configurator(indexPath);
  auto cell = dequeueConfigurableCell(collection, row, indexPath);
  auto card =
      indexPath.section == trips ? std::dynamic_pointer_cast<TripLogCollectionCell>(cell) : nullptr;
  if (!card) {
    row.configure(*cell);
    return cell;
  }
  // configurator() has already checked the row. The picture goes into a copy of the item, so
  // cells_ keeps no decoded image.
  TripLogCellData data = cells_[indexPath.row]->item();
  data.routeImage = routesService_->previewImage(data.route->routeID());
  card->configure(data);
  return cell;
}

std::shared_ptr<platform::CollectionReusableView> TripLogDataSource::viewForSupplementaryElement(
    platform::CollectionView& collection, const std::string& kind, const IndexPath& indexPath) {
  auto view = collection.dequeueReusableSupplementaryView(
      kind, std::string(TitleSectionHeader::typeName), indexPath);
  auto header = std::dynamic_pointer_cast<TitleSectionHeader>(view);
  if (!header) return std::make_shared<platform::CollectionReusableView>();
  header->configure(localized(LocalizationKey::tripLogTripsSectionTitle));
  return header;
}

platform::Size TripLogDataSource::availableSize(const platform::CollectionView& collection) {
  const auto& insets = collection.contentInset();
  // A collection of 390 by 844 points with insets of 16 at the sides, 18 at the top and 10 at the
  // bottom leaves 358 by 816.
  const auto b = collection.bounds();
  return {b.width() - insets.left - insets.right, b.height() - insets.top - insets.bottom};
}

std::optional<platform::Size> TripLogDataSource::sizeForItem(platform::CollectionView& collection,
                                                             const IndexPath& indexPath) {
  return configurator(indexPath).size(availableSize(collection), idiom_);
}

std::optional<platform::Size> TripLogDataSource::referenceSizeForHeader(
    platform::CollectionView& collection, std::size_t section) {
  // Zero height leaves the statistics and information sections without a title.
  return platform::Size{availableSize(collection).width, section == trips ? kHeaderHeight : 0};
}

std::optional<double> TripLogDataSource::minimumLineSpacingForSection(platform::CollectionView&,
                                                                      std::size_t) {
  return idiom_ == platform::UserInterfaceIdiom::phone ? kTripLogPhoneLineSpacing
                                                       : kTripLogTabletLineSpacing;
}

std::optional<double> TripLogDataSource::minimumInteritemSpacingForSection(
    platform::CollectionView&, std::size_t) {
  return idiom_ == platform::UserInterfaceIdiom::phone ? 0 : kTripLogTabletItemSpacing;
}

// In edit mode the statistics and information rows refuse, which keeps them out of the selection
// that didSelectItem() counts.
bool TripLogDataSource::shouldHighlightItem(platform::CollectionView&, const IndexPath& path) {
  return !isEditing || path.section == trips;
}

void TripLogDataSource::didSelectItem(platform::CollectionView& collection,
                                      const IndexPath& indexPath) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (isEditing) {
    const auto& selected = collection.indexPathsForSelectedItems();
    // With three trips, the third card selected makes 3 equal 3 and reports all selected; one or
    // two report a plain change.
    if (!selected.empty() && selected.size() == routesArray_.size()) {
      delegate->didSelectAllRoutes();
    } else {
      delegate->didChangeSelection();
    }
    return;
  }
  if (indexPath.section == trips && indexPath.row < routesArray_.size()) {
    delegate->didSelectRoute(routesArray_[indexPath.row]);
  } else if (indexPath.section == statistics && indexPath.row == 0) {
    delegate->didSelectStatistics(routesArray_);
  }
}

void TripLogDataSource::didDeselectItem(platform::CollectionView& collection, const IndexPath&) {
  if (!isEditing) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // The selection is read as it stands after the deselection: if one of two cards is left,
  // didDeselectRoute() is called; if none is, didDeselectAllRoutes().
  if (!collection.indexPathsForSelectedItems().empty()) {
    delegate->didDeselectRoute();
  } else {
    delegate->didDeselectAllRoutes();
  }
}

void TripLogDataSource::scrollViewDidScroll(platform::ScrollView& scrollView) {
  auto collection = collectionView_.lock();
  // Compared by address, so the scrolling of another view starts no decoding.
  if (collection && collection.get() == &scrollView) decodePreviewsAhead();
}

void TripLogDataSource::decodePreviewsAhead() {
  auto collection = collectionView_.lock();
  if (!collection) return;
  std::vector<std::uint64_t> ahead;
  for (const std::size_t row : previewsAhead_.rowsAhead(*collection)) {
    // Rows predicted past the end of the list are dropped.
    if (row < routesArray_.size()) ahead.push_back(routesArray_[row]->routeID());
  }
  if (!ahead.empty()) routesService_->decodePreviewsAhead(ahead);
}

}  // namespace korvane
