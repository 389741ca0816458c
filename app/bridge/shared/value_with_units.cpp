/*
 * Carries a formatted number and its unit through JSON, as a tree or straight to a writer, and
 * reads the pair back.
 */
#include "app/bridge/shared/value_with_units.hpp"

#include "app/bridge/shared/payload_coding.hpp"

namespace korvane {

namespace json = platform::json;

json::Json ValueWithUnits::toJson() const {
  return json::Json{{"formatted", formatted}, {"units", units}};
}

void ValueWithUnits::writeJson(json::Writer& writer) const {
  writer.beginObject();
  // The keys go out in alphabetical order, as the tree keeps them, so both forms give the same
  // text.
  writer.key("formatted");
  writer.value(formatted);
  writer.key("units");
  writer.value(units);
  writer.endObject();
}

ValueWithUnits ValueWithUnits::fromJson(const json::Json& value) {
  return ValueWithUnits{json::getString(value, "formatted"), json::getString(value, "units")};
}

bool ValueWithUnits::operator==(const ValueWithUnits& other) const {
  return sameText(formatted, other.formatted) && sameText(units, other.units);
}

}  // namespace korvane
