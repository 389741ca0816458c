#pragma once

// ExportTripViewController: the formats of one saved trip (GPX, KML, CSV). Choosing one writes
// the trip into the documents folder (a second export of the same trip and format replaces its
// file atomically), logs "export_trip" and shares the file with the trip's share text; a
// completed share closes the screen. See ExportListViewController for the states.
//
// The points stream into the file through storedRoutePointFeed(): the route's own, else the
// store's a page at a time, read after every write queued before them (a trip saved just now is
// read whole). A trip the store no longer holds, or holds fewer points of than its header counts,
// fails the export: indicator off, touches on, no sheet, no event, a warning in the log.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "app/kit/operator_data.hpp"
#include "app/modules/export/export_list_view_controller.hpp"
#include "app/modules/export/export_trip_operator.hpp"
#include "app/services/export/route_export_strategy.hpp"
#include "app/storage/point_repository.hpp"
#include "tracking/route.hpp"

namespace trellium {
class IUnitsProvider;
class ILogWriter;
}  // namespace trellium

namespace korvane {

class IAnalyticsLogger;
class LocalStorage;

/// What the export screen uses: the stored trips and their points, the units of the files, the
/// export analytics, the log of what could not be written, and where the sheet is shown.
struct ExportTripServices {
  std::shared_ptr<LocalStorage> savedStorage;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<trellium::ILogWriter> log;
  std::shared_ptr<IPointRepository> savedPoints;  // the points of savedStorage's trips
  ScreenEnvironment environment;
};

class ExportTripViewController final : public ExportListViewController {
 public:
  ExportTripViewController();

  static constexpr std::string_view typeName = "ExportTripViewController";
  /// The start of every exported file's name.
  static constexpr std::string_view kFilePrefix = "korvane_";

  static void registerScene();
  /// The screen from the "TripLog" storyboard for `route` (perhaps a header without points).
  static std::shared_ptr<ExportTripViewController> make(ExportTripServices services,
                                                        trellium::RoutePtr route,
                                                        std::function<void()> onClose);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  /// A format was chosen (the table's selection).
  void choose(const ExportTripOption& option);
  /// The strategy of a format; CSV in the unit system the settings hold now.
  std::shared_ptr<const RouteExportStrategy> strategy(ExportTripOption option) const;

  const trellium::RoutePtr& route() const { return route_; }

  /// Where the files go: the user's documents folder unless set.
  std::filesystem::path documentsFolder;

 private:
  void exportRoute(const std::shared_ptr<const RouteExportStrategy>& strategy,
                   const std::shared_ptr<platform::View>& anchor, ExportTripOption option);

  ExportTripServices services_;
  trellium::RoutePtr route_;
};

}  // namespace korvane
