/*
 * Writes one trip to a file, with the strategy giving the text and AtomicFileOutput the storage.
 * Both exportRoute forms share one path, since a route with its own points is wrapped as a feed of
 * one page. The returned reason tells points that could not be read from a file that could not be
 * written.
 */
#include "app/services/export/route_exporter.hpp"

#include "app/services/export/atomic_file_output.hpp"
#include "app/services/export/date_texts.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {

RouteExporter::RouteExporter(std::string filePrefix,
                             std::shared_ptr<const RouteExportStrategy> exportingStrategy,
                             platform::Locale locale, platform::TimeZone timeZone)
    : filePrefix_(std::move(filePrefix)),
      exportingStrategy_(std::move(exportingStrategy)),
      nameFormatter_("dd_MMM_yyyy_HH_mm_ss", std::move(locale), std::move(timeZone)) {
  if (!exportingStrategy_) platform::fatalError("RouteExporter needs an export strategy");
}

// The name depends on the creation time, not on the moment of export, so exporting a trip again
// replaces its earlier file. Two trips created in the same second share a name too.
std::string RouteExporter::fileName(const trellium::Route& route) const {
  return fileNameSafe(filePrefix_ + nameFormatter_.string(platform::Date{route.creationTime()}) +
                      exportingStrategy_->fileExtension());
}

platform::Result<std::filesystem::path, ExportFailure> RouteExporter::exportRoute(
    const trellium::Route& route, const std::filesystem::path& folder) const {
  // The feed holds a span, not a copy, so the route's points must stay unchanged until the export
  // returns.
  return exportRoute(route, pointFeedOf(route.locationPointsArray()), folder);
}

platform::Result<std::filesystem::path, ExportFailure> RouteExporter::exportRoute(
    const trellium::Route& route, const RoutePointFeed& points,
    const std::filesystem::path& folder) const {
  const std::filesystem::path file = folder / fileName(route);
  std::error_code error;
  if (auto opened = AtomicFileOutput::open(file); opened.ok()) {
    AtomicFileOutput& output = *opened.value();
    // A feed that fails part way leaves the file unwritten: the output abandons it unless
    // committed.
    if (!exportingStrategy_->write(route, points, output)) return pointsUnread(route);
    // A false from write speaks only of the feed; a failed output shows up here instead.
    auto committed = output.commit();
    if (committed.ok()) return file;
    error = committed.error();
  } else {
    error = opened.error();
  }
  return ExportFailure{ExportFailure::Reason::writingFile, error,
                       "Export of route " + std::to_string(route.routeID()) + " to " +
                           file.string() + " failed: " + error.message()};
}

// The error code stays empty because no file operation failed; callers go by the reason.
ExportFailure RouteExporter::pointsUnread(const trellium::Route& route) {
  return {ExportFailure::Reason::readingPoints,
          {},
          "Export of route " + std::to_string(route.routeID()) +
              " failed: its points could not be read"};
}

}  // namespace korvane
