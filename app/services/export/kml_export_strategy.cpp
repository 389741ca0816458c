/*
 * Streams a trip as KML: first the fixed style, then a placemark whose single "coordinates" value
 * grows by one tuple per point as pages arrive. Each tuple is built in a local buffer and handed
 * to the writer only once its position is known to be complete.
 */
#include "app/services/export/kml_export_strategy.hpp"

#include "app/services/export/number_text.hpp"
#include "app/services/export/xml_writer.hpp"
#include "platform/foundation/date_formatter.hpp"

namespace korvane {

KMLExportStrategy::KMLExportStrategy(platform::Locale locale, platform::TimeZone timeZone)
    : locale_(std::move(locale)), timeZone_(std::move(timeZone)) {}

bool KMLExportStrategy::write(const trellium::Route& route, const RoutePointFeed& points,
                              TextOutput& output) const {
  const platform::DateFormatter nameFormatter("dd_MMM_yyyy_HH:mm:ss", locale_, timeZone_);
  const std::string documentName =
      "korvane_" + nameFormatter.string(platform::Date{route.creationTime()}) + ".kml";

  XmlWriter xml(output);
  xml.startElement("kml", {{"xmlns", kNamespace}});
  xml.startElement("Document");
  xml.valueElement("name", documentName);
  xml.emptyElement("description");
  // The "styleUrl" below refers to this id after a "#", so the two must change together.
  xml.startElement("Style", {{"id", "yellowLineGreenPoly"}});
  xml.startElement("LineStyle");
  // KML orders colour bytes alpha, blue, green, red, so 7f00ffff is yellow at about half opacity.
  xml.valueElement("color", "7f00ffff");
  xml.valueElement("width", "4");
  xml.endElement();
  xml.startElement("PolyStyle");
  xml.valueElement("color", "7f00ff00");
  xml.endElement();
  xml.endElement();  // Style

  xml.startElement("Placemark");
  xml.valueElement("name", route.name());
  xml.valueElement("description", "Saved Route from Korvane");
  xml.valueElement("styleUrl", "#yellowLineGreenPoly");
  xml.startElement("LineString");
  xml.valueElement("altitudeMode", "clampToGround");
  xml.startElement("coordinates");
  xml.startValue();
  // One tuple per point; the line feed between tuples is written escaped as the text rules ask.
  // A point without a finite position is left out, and a tuple without a finite altitude stops
  // at the latitude (KML's altitude is optional).
  constexpr std::string_view kTupleSeparator = "&#10;";
  // Room for three numbers and two commas; no terminator is needed, as the length is passed along.
  char tuple[3 * NumberText::kMaxDecimalLength + 2];
  bool first = true;
  const auto writePoint = [&](const trellium::LocationPoint* point) {
    char* o = tuple;
    const std::size_t longitude = NumberText::writeDecimal(point->coordinate().longitude, o);
    if (longitude == 0) return;
    o += longitude;
    *o++ = ',';
    const std::size_t latitude = NumberText::writeDecimal(point->coordinate().latitude, o);
    // The longitude is so far only in the buffer, so leaving here writes nothing.
    if (latitude == 0) return;
    o += latitude;
    *o = ',';
    // Written one place past the comma, and o moves over both only if there is an altitude.
    // Without one the tuple ends before the comma, as in "13.405,52.52".
    const std::size_t altitude = NumberText::writeDecimal(point->altitude(), o + 1);
    if (altitude > 0) o += 1 + altitude;
    // The separator precedes a tuple, and first changes only when one is written, so skipped
    // points leave no stray separators.
    if (!first) xml.appendPlainValue(kTupleSeparator);
    first = false;
    xml.appendPlainValue({tuple, static_cast<std::size_t>(o - tuple)});
  };
  const bool whole = points([&](RoutePointPage page) {
    for (const trellium::LocationPointPtr& point : page) writePoint(point.get());
  });
  xml.finish();
  return whole;
}

}  // namespace korvane
