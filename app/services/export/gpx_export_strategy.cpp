/*
 * Streams a trip as GPX, writing each point as its page arrives instead of collecting the track
 * first. Numbers and times are formatted into buffers that all points share, and a length of 0
 * from a formatter means the value is left out. The feed's result becomes the result of write().
 */
#include "app/services/export/gpx_export_strategy.hpp"

#include <cmath>

#include "app/services/export/date_texts.hpp"
#include "app/services/export/number_text.hpp"
#include "app/services/export/xml_writer.hpp"

namespace korvane {

GPXExportStrategy::GPXExportStrategy(platform::TimeZone timeZone)
    : timeZone_(std::move(timeZone)) {}

bool GPXExportStrategy::write(const trellium::Route& route, const RoutePointFeed& points,
                              TextOutput& output) const {
  XmlWriter xml(output);
  xml.startElement("gpx", {{"creator", kCreator},
                           {"version", "1.1"},
                           {"xmlns", kNamespace},
                           {"xmlns:korvane", kExtensionsNamespace}});
  xml.startElement("trk");
  xml.valueElement("name", route.name());
  xml.startElement("trkseg");

  XmlSchemaDateTimes times(timeZone_);
  char latitude[NumberText::kMaxDecimalLength];
  char longitude[NumberText::kMaxDecimalLength];
  char number[NumberText::kMaxDecimalLength];
  char time[kXmlSchemaDateTimeMaxLength];
  // A value that is not finite has no decimal text: its element is left out, and a point
  // without a position is left out whole.
  const auto numberElement = [&](std::string_view name, double value) {
    const std::size_t length = NumberText::writeDecimal(value, number);
    if (length > 0) xml.plainValueElement(name, {number, length});
  };
  // Both coordinates are formatted before "trkpt" is opened, so a point without a position leaves
  // nothing half written.
  const auto writePoint = [&](const trellium::LocationPoint* point) {
    const platform::Coordinate2D coordinate = point->coordinate();
    const std::size_t latitudeLength = NumberText::writeDecimal(coordinate.latitude, latitude);
    const std::size_t longitudeLength = NumberText::writeDecimal(coordinate.longitude, longitude);
    if (latitudeLength == 0 || longitudeLength == 0) return;
    xml.startElement("trkpt",
                     {{"lat", {latitude, latitudeLength}}, {"lon", {longitude, longitudeLength}}});
    // GPX 1.1 fixes the order of these children: "ele", "time", then "extensions".
    numberElement("ele", point->altitude());

    const std::size_t timeLength = times.write(platform::Date{point->timestamp()}, time);
    if (timeLength > 0) {  // a time no reader could take (not finite, beyond year 9999) is left out
      xml.plainValueElement("time", {time, timeLength});
    }

    // Tested here although numberElement tests again, as otherwise a speed that is not finite
    // would leave an empty "extensions".
    if (std::isfinite(point->speed())) {
      xml.startElement("extensions");
      numberElement("korvane:speed", point->speed());
      xml.endElement();
    }

    xml.endElement();  // trkpt
  };
  const bool whole = points([&](RoutePointPage page) {
    for (const trellium::LocationPointPtr& point : page) writePoint(point.get());
  });
  // "trkseg", "trk" and "gpx" are not ended above, so this call must come after the last point,
  // and it runs even when the feed reports false.
  xml.finish();
  return whole;
}

}  // namespace korvane
