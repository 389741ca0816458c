#pragma once

#include "app/services/export/route_export_strategy.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"

namespace korvane {

/// A trip as a KML 2.2 document with one styled line: a "Document" named after the creation
/// time ("korvane_13_Mar_2023_10:11:12.kml", in the given locale and zone), a half-transparent
/// yellow line style, and a "Placemark" with the trip's name whose "LineString" holds one
/// "lon,lat,alt" tuple per point. The tuples are joined by line feeds, which escaping writes as
/// "&#10;", so the coordinates stand on one line of the file. Numbers are plain decimals
/// ("0.00003", never an exponent); a value that is not finite is left out. Units are never
/// converted.
class KMLExportStrategy final : public RouteExportStrategy {
 public:
  static constexpr std::string_view kNamespace = "http://www.opengis.net/kml/2.2";

  explicit KMLExportStrategy(platform::Locale locale = platform::Locale::current(),
                             platform::TimeZone timeZone = platform::TimeZone::current());

  std::string fileExtension() const override { return ".kml"; }
  bool write(const trellium::Route& route, const RoutePointFeed& points,
             TextOutput& output) const override;

 private:
  platform::Locale locale_;
  platform::TimeZone timeZone_;
};

}  // namespace korvane
