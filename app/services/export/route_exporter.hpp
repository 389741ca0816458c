#pragma once

// Exports one saved trip into a GPX, KML or CSV file.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/export/export_failure.hpp"
#include "app/services/export/route_export_strategy.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// Reads the points of a saved trip from the store, in recording order; nothing when they
/// cannot be read. An empty list is a trip without points. (The store's point repository is
/// plugged in here; without a reader the exporter takes the points the trip holds.)
using RoutePointsReader =
    std::function<std::optional<std::vector<trellium::LocationPointPtr>>(const trellium::Route&)>;

/// Writes one trip into a file of one format:
///   <folder>/<filePrefix><creation time as dd_MMM_yyyy_HH_mm_ss><extension>
/// e.g. korvane_13_Mar_2023_10_11_12.csv in English. The document streams into a temporary
/// file that replaces the target only once it is complete, so an existing file of that name is
/// replaced and a failed export leaves nothing behind. Every failure is logged (when a log
/// writer is given) and returned; nothing is retried or shown here.
///
/// Synchronous on the caller's thread; keeps no state between exports.
class RouteExporter {
 public:
  /// `locale` and `timeZone` name the file (the device's by default). Without `pointsReader`
  /// the route's own points are written.
  RouteExporter(std::string filePrefix,
                std::shared_ptr<const RouteExportStrategy> exportingStrategy,
                RoutePointsReader pointsReader = nullptr,
                std::shared_ptr<trellium::ILogWriter> logWriter = nullptr,
                platform::Locale locale = platform::Locale::current(),
                platform::TimeZone timeZone = platform::TimeZone::current());

  platform::Result<std::filesystem::path, ExportFailure> exportRoute(
      const trellium::Route& route, const std::filesystem::path& folder) const;
  /// Exports `route` with the points `points` gives, a page at a time (the reader given at
  /// construction is not asked): a trip streamed from the store or a file is never held whole.
  /// A feed that fails part way fails with readingPoints and leaves no file.
  platform::Result<std::filesystem::path, ExportFailure> exportRoute(
      const trellium::Route& route, const RoutePointFeed& points,
      const std::filesystem::path& folder) const;

  /// The name of the file of `route`.
  std::string fileName(const trellium::Route& route) const;

  const std::string& filePrefix() const { return filePrefix_; }
  const std::shared_ptr<const RouteExportStrategy>& exportingStrategy() const {
    return exportingStrategy_;
  }

 private:
  ExportFailure fail(ExportFailure failure) const;
  static ExportFailure pointsUnread(const trellium::Route& route);

  std::string filePrefix_;
  std::shared_ptr<const RouteExportStrategy> exportingStrategy_;
  RoutePointsReader pointsReader_;  // empty: the route's own points
  std::shared_ptr<trellium::ILogWriter> logWriter_;
  platform::DateFormatter nameFormatter_;
};

}  // namespace korvane
