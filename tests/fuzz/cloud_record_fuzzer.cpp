// A cloud record's fields over any bytes, as the server hands them back: they either do not
// decode (and then the fields that can be read are read alone) or write back to JSON that
// decodes to the same fields, and a record's fields turn into an object's values of its
// attributes' kinds (a small integer in its range) or into nothing at all.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/cloud/cloud_record.hpp"
#include "platform/cloud/record_translation.hpp"
#include "platform/cloud/typed_fields_text.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
namespace json = platform::json;
using platform::AttributeDescription;
using platform::AttributeKind;

namespace {

const platform::EntityDescription& entityOfEveryKind() {
  static const platform::EntityDescription entity(
      "Sample",
      {AttributeDescription::integer16("small"), AttributeDescription::integer64("count"),
       AttributeDescription::doubleValue("speed"), AttributeDescription::optionalDouble("altitude"),
       AttributeDescription::date("time"), AttributeDescription::string("name")});
  return entity;
}

bool holdsKindOf(const platform::Value& value, const AttributeDescription& attribute) {
  if (value.isNull()) return attribute.isOptional;
  switch (attribute.kind) {
    case AttributeKind::integer16: {
      const auto integer = value.integerValue();
      return integer && *integer >= -32768 && *integer <= 32767;
    }
    case AttributeKind::integer64:
      return value.integerValue().has_value();
    case AttributeKind::doubleValue:
    case AttributeKind::date:
      return value.realValue().has_value();
    case AttributeKind::string:
      return value.textValue().has_value();
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // What a read sets aside keeps the fields it can read: never a throw, every field it keeps
  // writes back as it is, and all of them when the whole decodes.
  const platform::CloudFields readable = platform::parseReadableFieldsText(text);
  check(
      platform::decodeFields(json::parse(json::dump(platform::encodeFields(readable)))) == readable,
      "readable fields survive writing and reading");
  platform::CloudFields fields;
  try {
    fields = platform::decodeFields(json::parse(text));
  } catch (const json::DecodeError&) {
    return 0;
  }
  check(readable == fields, "a record that decodes is readable whole");
  const std::string written = json::dump(platform::encodeFields(fields));
  const platform::CloudFields reread = platform::decodeFields(json::parse(written));
  check(reread == fields, "fields survive writing and reading");
  check(json::dump(platform::encodeFields(reread)) == written, "writing is stable");

  const platform::EntityDescription& entity = entityOfEveryKind();
  const auto values = platform::record_translation::valuesFrom(entity, fields);
  if (!values) return 0;
  check(values->size() == entity.attributes().size(), "one value per attribute");
  for (std::size_t i = 0; i < values->size(); ++i) {
    check(holdsKindOf((*values)[i], entity.attributes()[i]), "a value has its attribute's kind");
  }
  return 0;
}
