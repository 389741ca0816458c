#pragma once

// TripLogDataSource: fills and lays out the trip log's collection: section 0 the statistics row
// (the number of trips), section 1 one card per saved trip under its title, section 2 the
// information row while there are no trips. It turns taps into calls on its delegate (the
// screen) and applies the edit state to the cards.
//
// State (main thread only): `routesArray_`, the service's list as of the last reload(), newest
// first, and the units its cards were made in; the row configurators built from it;
// `isEditing`, set by the screen's edit mode.
// Invariants:
//   1. After reload(), cells_ has one card configurator per entry of routesArray_, in order,
//      each carrying the edit flag of that moment; the statistics row counts routesArray_; the
//      information row shows exactly when routesArray_ is empty, and says "No Trips Yet" only
//      of a store that loaded (one still opening, or one that failed, is said so). A reload
//      that finds the service's list, the units and the store's state as they were changes
//      nothing: the service applies every
//      change to its list (a new entry for each trip added, renamed or read again), so an
//      unchanged list is the same entries.
//   2. selectedRoutes() names only trips: selected rows of section 1 below the list's size, in
//      the collection's selection order; anything else selected is left out.
//   3. In edit mode only trip cards may highlight and be selected.
//   4. The configurators hold no preview: a card asks the service for its preview each time it
//      is made or configured again, so only the cards that exist keep a decoded picture alive
//      and a preview rendered since the last reload shows at once.
//   5. As the collection scrolls, the previews of the cards the scroll brings next are decoded
//      ahead (see PreviewsAheadOfScroll), so a card rarely decodes in the frame that shows it.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/view_configurator.hpp"
#include "app/modules/trip_log/info_collection_cell.hpp"
#include "app/modules/trip_log/previews_ahead_of_scroll.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/ui/collection_view.hpp"
#include "tracking/units.hpp"

namespace korvane {

class TripLogDataSourceDelegate {
 public:
  virtual ~TripLogDataSourceDelegate() = default;
  /// A card was tapped outside edit mode.
  virtual void didSelectRoute(const trellium::RoutePtr& route) = 0;
  /// The statistics row was tapped outside edit mode; `routes` are the trips shown.
  virtual void didSelectStatistics(const std::vector<trellium::RoutePtr>& routes) = 0;
  /// Whether there is anything to edit.
  virtual void setEditButtonEnabled(bool enabled) = 0;
  // Selection changes in edit mode.
  virtual void didSelectAllRoutes() = 0;
  virtual void didChangeSelection() = 0;
  virtual void didDeselectRoute() = 0;
  virtual void didDeselectAllRoutes() = 0;
};

class TripLogDataSource final : public platform::CollectionViewDataSource,
                                public platform::CollectionViewDelegate {
 public:
  enum Section : std::size_t { statistics = 0, trips = 1, info = 2 };
  static constexpr std::size_t kSectionCount = 3;
  static constexpr double kHeaderHeight = 44;  // points, the trips section's title

  /// Registers the header and the three cells with the collection, whose items take the sizes
  /// and spacings of the device family `idiom`.
  /// `store` (may be null: counted as loaded) tells an empty log from one whose store did not
  /// open.
  TripLogDataSource(const std::shared_ptr<platform::CollectionView>& collectionView,
                    std::shared_ptr<ISavedRoutesService> routesService,
                    std::shared_ptr<const trellium::IUnitsProvider> units,
                    platform::UserInterfaceIdiom idiom,
                    std::shared_ptr<const DatabaseProvider> store = nullptr);

  void setDelegate(std::weak_ptr<TripLogDataSourceDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// Rebuilds the rows from the service's current list and reloads the collection, when the
  /// list, the units or what the empty log says of the store changed since the last reload
  /// (invariant 1).
  void reload();
  /// Configures the card of `route` again, if it exists, so that its new preview shows.
  void showPreview(const trellium::RoutePtr& route);
  /// Configures every card that exists again, so that previews read since it was made show.
  void showPreviews();
  /// The trips of the selected cards (invariant 2).
  std::vector<trellium::RoutePtr> selectedRoutes() const;
  /// Applies isEditing to the cards: clears the selection, animates the visible cards, reloads
  /// the cards that exist off screen.
  void updateEditingState();
  /// Removes the selected trips through the service and reloads; nothing when none is selected.
  void removeSelected();
  /// Asks the service to decode the previews of the cards the scroll brings next (invariant 5);
  /// the collection's scrolling calls it, and the screen once it has appeared.
  void decodePreviewsAhead();

  bool isEditing = false;
  const std::vector<trellium::RoutePtr>& routesArray() const { return routesArray_; }

  // --- the collection's data source ---
  std::size_t numberOfSections(platform::CollectionView&) override { return kSectionCount; }
  std::size_t numberOfItems(platform::CollectionView&, std::size_t section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView& collection, const platform::IndexPath& indexPath) override;
  std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(
      platform::CollectionView& collection, const std::string& kind,
      const platform::IndexPath& indexPath) override;

  // --- its flow-layout delegate ---
  std::optional<platform::Size> sizeForItem(platform::CollectionView& collection,
                                            const platform::IndexPath& indexPath) override;
  std::optional<platform::Size> referenceSizeForHeader(platform::CollectionView& collection,
                                                       std::size_t section) override;
  std::optional<double> minimumLineSpacingForSection(platform::CollectionView&,
                                                     std::size_t) override;
  std::optional<double> minimumInteritemSpacingForSection(platform::CollectionView&,
                                                          std::size_t) override;
  bool shouldHighlightItem(platform::CollectionView&, const platform::IndexPath& path) override;
  void didSelectItem(platform::CollectionView& collection,
                     const platform::IndexPath& indexPath) override;
  void didDeselectItem(platform::CollectionView& collection,
                       const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

 private:
  const IViewConfigurator& configurator(const platform::IndexPath& indexPath) const;
  /// The collection's width and height less its content insets.
  static platform::Size availableSize(const platform::CollectionView& collection);

  std::shared_ptr<ISavedRoutesService> routesService_;
  std::shared_ptr<const trellium::IUnitsProvider> units_;
  platform::UserInterfaceIdiom idiom_;
  std::weak_ptr<platform::CollectionView> collectionView_;
  std::weak_ptr<TripLogDataSourceDelegate> delegate_;
  std::vector<trellium::RoutePtr> routesArray_;
  std::optional<trellium::Units> shownUnits_;  // none before the first reload
  std::shared_ptr<ViewConfigurator<StatisticsCollectionCell>> statRow_;
  std::vector<std::shared_ptr<ViewConfigurator<TripLogCollectionCell>>> cells_;
  std::shared_ptr<ViewConfigurator<InfoCollectionCell>> infoRow_;
  bool isInfoShown_ = false;
  std::shared_ptr<const DatabaseProvider> store_;
  std::optional<InfoCollectionCell::State> shownInfo_;  // what the info row says, once shown
  PreviewsAheadOfScroll previewsAhead_{trips};
};

}  // namespace korvane
