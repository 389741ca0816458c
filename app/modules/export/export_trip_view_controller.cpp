/*
 * Exports one trip in the chosen format and offers the written file for sharing. choose() picks a
 * strategy and starts the indicator, then defers to a later turn of the main run loop, where
 * exportRoute() writes the file, ends loading and opens the share sheet. The export is called on
 * the main thread and works on the live route, where the report screen uses a background job and
 * copies. The services and the trip must be set before the view loads or a row is chosen.
 */
#include "app/modules/export/export_trip_view_controller.hpp"

#include "app/core/analytics_logging.hpp"
#include "app/kit/storyboards.hpp"
#include "app/kit/view_extensions.hpp"
#include "app/modules/export/stored_route_point_feed.hpp"
#include "app/services/export/csv_export_measure_info_description.hpp"
#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "app/services/export/route_exporter.hpp"
#include "app/services/export/route_share_helper.hpp"
#include "app/storage/local_storage.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/sandbox.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {

ExportTripViewController::ExportTripViewController() = default;

void ExportTripViewController::registerScene() {
  registerListScene(typeName, [] { return std::make_shared<ExportTripViewController>(); });
}

std::shared_ptr<ExportTripViewController> ExportTripViewController::make(
    ExportTripServices services, trellium::RoutePtr route, std::function<void()> onClose) {
  // exportRoute() dereferences route_ without a check, so a missing trip stops here rather than at
  // the first export.
  if (!route) platform::fatalError("The export screen was given no trip");
  // Instantiation reads the idiom from `services`, so it must precede the move on the next line.
  auto screen = instantiateByTypeName<ExportTripViewController>(
      Storyboards::tripLog(services.environment.idiom));
  screen->services_ = std::move(services);
  screen->route_ = std::move(route);
  screen->onClose = std::move(onClose);
  return screen;
}

void ExportTripViewController::viewDidLoad() {
  ExportListViewController::viewDidLoad();
  setUpList(LocalizationKey::exportTripTitle);
}

void ExportTripViewController::viewWillAppear(bool animated) {
  ExportListViewController::viewWillAppear(animated);
  reloadOptions<ExportTripViewController, ExportTripOption>(std::make_shared<ExportTripOperator>(),
                                                            &ExportTripViewController::choose);
}

std::shared_ptr<const RouteExportStrategy> ExportTripViewController::strategy(
    ExportTripOption option) const {
  switch (option) {
    case ExportTripOption::gpx:
      return std::make_shared<GPXExportStrategy>();
    case ExportTripOption::kml:
      return std::make_shared<KMLExportStrategy>();
    case ExportTripOption::csv:
      // CSV leaves the switch so that the return below also serves a value outside the
      // enumeration. It alone depends on the units, which are read at each choice, so a change of
      // units applies to the next export.
      break;
  }
  return std::make_shared<CSVExportStrategy>(
      CSVExportMeasureInfoDescription::forUnits(services_.unitsProvider->units()),
      std::make_shared<trellium::LocationPointCalculator>());
}

void ExportTripViewController::choose(const ExportTripOption& option) {
  auto chosen = strategy(option);
  // Taken before the deferral, so the popover points at the row that was tapped. The posted block
  // holds the cell strongly, keeping it alive until the export runs.
  auto anchor = selectedCellAnchor();
  startLoading();
  // On the next turn of the main queue, so that the indicator is drawn before the work starts.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // `option` is a reference that may end with this call, so the block captures a copy of it.
  platform::RunLoop::main().post([weak, chosen, anchor, option] {
    if (auto self = weak.lock()) {
      static_cast<ExportTripViewController&>(*self).exportRoute(chosen, anchor, option);
    }
  });
}

void ExportTripViewController::exportRoute(const std::shared_ptr<const RouteExportStrategy>& chosen,
                                           const std::shared_ptr<platform::View>& anchor,
                                           ExportTripOption option) {
  // A folder set on the screen takes precedence; an empty path selects the sandbox's documents
  // folder, where the report screen uses the temporary one.
  const std::filesystem::path folder =
      documentsFolder.empty() ? platform::Sandbox::fromEnvironment().documents() : documentsFolder;
  const RouteExporter exporter(std::string(kFilePrefix), chosen);
  // The outcome is a value to test: the path of the written file on success, otherwise an error
  // with a description.
  auto exported = exporter.exportRoute(
      *route_,
      storedRoutePointFeed(*route_, services_.savedStorage, services_.savedPoints, services_.log),
      folder);
  // Precedes the check so that success and failure both end loading, and so that the indicator is
  // gone before the share sheet appears.
  stopLoading();
  if (!exported.ok()) {
    // The cause, then which screen and format it cost.
    services_.log->write(trellium::LogPriority::error, exported.error().description);
    services_.log->write(trellium::LogPriority::warning,
                         "The trip export screen shared nothing: the " + exportTripTitle(option) +
                             " export of route " + std::to_string(route_->routeID()) + " failed");
    return;
  }
  // Logged once the file is written and before the sheet is up, so a share that the user then
  // cancels is still counted. A failed export has already returned and is not.
  services_.analytics->logExportTrip(chosen->fileExtension());
  // The helper provides only the subject and the text; the file to share is the path the exporter
  // returned.
  const auto share = RouteShareHelper(services_.unitsProvider).shareContent(*route_);
  shareFile(share.subject, exported.value(), share.text, anchor);
}

}  // namespace korvane
