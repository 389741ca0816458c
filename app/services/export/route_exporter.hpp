#pragma once

// Exports one saved trip into a GPX, KML or CSV file.

#include <filesystem>
#include <memory>
#include <string>

#include "app/services/export/export_failure.hpp"
#include "app/services/export/route_export_strategy.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// Writes one trip into a file of one format:
///   <folder>/<filePrefix><creation time as dd_MMM_yyyy_HH_mm_ss><extension>
/// e.g. korvane_13_Mar_2023_10_11_12.csv in English. The document streams into a temporary
/// file that replaces the target only once it is complete, so an existing file of that name is
/// replaced and a failed export leaves nothing behind. Every failure is returned with its
/// description; nothing is logged, retried or shown here: the caller decides.
///
/// Synchronous on the caller's thread; keeps no state between exports.
class RouteExporter {
 public:
  /// `locale` and `timeZone` name the file (the device's by default).
  RouteExporter(std::string filePrefix,
                std::shared_ptr<const RouteExportStrategy> exportingStrategy,
                platform::Locale locale = platform::Locale::current(),
                platform::TimeZone timeZone = platform::TimeZone::current());

  /// Exports `route` with the points it holds.
  platform::Result<std::filesystem::path, ExportFailure> exportRoute(
      const trellium::Route& route, const std::filesystem::path& folder) const;
  /// Exports `route` with the points `points` gives, a page at a time: a trip streamed from the
  /// store or a file is never held whole. A feed that fails part way fails with readingPoints
  /// and leaves no file.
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
  static ExportFailure pointsUnread(const trellium::Route& route);

  std::string filePrefix_;
  std::shared_ptr<const RouteExportStrategy> exportingStrategy_;
  platform::DateFormatter nameFormatter_;
};

}  // namespace korvane
