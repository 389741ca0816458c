#include "app/services/export/gpx_export_strategy.hpp"

#include "app/services/export/date_texts.hpp"
#include "app/services/export/number_text.hpp"
#include "app/services/export/xml_writer.hpp"
#include "platform/foundation/time_zone_offsets.hpp"

namespace korvane {

GPXExportStrategy::GPXExportStrategy(platform::TimeZone timeZone)
    : timeZone_(std::move(timeZone)) {}

void GPXExportStrategy::write(const trellium::Route& route,
                              std::span<const trellium::LocationPointPtr> points,
                              TextOutput& output) const {
  XmlWriter xml(output);
  xml.startElement("gpx", {{"creator", kCreator}, {"version", "1.1"}, {"xmlns", kNamespace}});
  xml.startElement("trk");
  xml.valueElement("name", route.name());
  xml.startElement("trkseg");

  platform::TimeZoneOffsets offsets(timeZone_);
  char latitude[NumberText::kMaxLength];
  char longitude[NumberText::kMaxLength];
  char number[NumberText::kMaxLength];
  char time[kXmlSchemaDateTimeMaxLength];
  for (const trellium::LocationPointPtr& point : points) {
    const platform::Coordinate2D coordinate = point->coordinate();
    const std::size_t latitudeLength = NumberText::write(coordinate.latitude, latitude);
    const std::size_t longitudeLength = NumberText::write(coordinate.longitude, longitude);
    xml.startElement("trkpt",
                     {{"lat", {latitude, latitudeLength}}, {"lon", {longitude, longitudeLength}}});

    xml.startElement("ele");
    xml.appendPlainValue({number, NumberText::write(point->altitude(), number)});
    xml.endElement();

    const platform::Date timestamp{point->timestamp()};
    const std::size_t timeLength =
        writeXmlSchemaDateTime(timestamp, offsets.secondsFromGMT(timestamp.unixTime()), time);
    if (timeLength > 0) {  // a time no reader could take (not finite, beyond year 9999) is left out
      xml.startElement("time");
      xml.appendPlainValue({time, timeLength});
      xml.endElement();
    }

    xml.startElement("extensions");
    xml.startElement("speed");
    xml.appendPlainValue({number, NumberText::write(point->speed(), number)});
    xml.endElement();
    xml.endElement();

    xml.endElement();  // trkpt
  }
  xml.finish();
}

}  // namespace korvane
