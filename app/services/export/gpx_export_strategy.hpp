#pragma once

#include "app/services/export/route_export_strategy.hpp"
#include "platform/foundation/time_zone.hpp"

namespace korvane {

/// A trip as a GPX 1.1 track: one "trk" with the trip's name and one "trkseg" holding a
/// "trkpt" (lat, lon) per point with "ele" (metres), "time" and, inside "extensions",
/// "korvane:speed" (m/s; GPX takes only elements of other namespaces there). Times are XML
/// Schema date-times in local time with their offset ("+02:00"), which every GPX reader
/// understands whatever the user's locale; numbers are XML Schema decimals ("0.00003", never an
/// exponent), and a value that is not finite is left out. Units are never converted.
class GPXExportStrategy final : public RouteExportStrategy {
 public:
  /// The maker's address in the root's "creator" attribute ("Korvane - " + address).
  static constexpr std::string_view kCreator = "Korvane - https://korvane.app";
  static constexpr std::string_view kNamespace = "http://www.topografix.com/GPX/1/1";
  /// The namespace of the app's own elements under "extensions", bound to the prefix "korvane".
  static constexpr std::string_view kExtensionsNamespace = "https://korvane.app/xmlns/gpx/1";

  explicit GPXExportStrategy(platform::TimeZone timeZone = platform::TimeZone::current());

  std::string fileExtension() const override { return ".gpx"; }
  bool write(const trellium::Route& route, const RoutePointFeed& points,
             TextOutput& output) const override;

 private:
  platform::TimeZone timeZone_;
};

}  // namespace korvane
