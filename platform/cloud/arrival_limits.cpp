/*
 * Checks a record's values against per-attribute limits, cutting long texts in place and stopping
 * at the first number out of bounds.
 */
#include "platform/cloud/arrival_limits.hpp"

#include <charconv>

#include "platform/foundation/utf16_cut.hpp"

namespace platform {
namespace {

/// The shortest text that reads back as `value` (1e+300, not three hundred digits).
std::string numberText(double value) {
  // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of room.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

}  // namespace

// Texts cut before a number is refused stay cut in `values`.
std::optional<std::string> applyLimits(const EntityDescription& entity, std::vector<Value>& values,
                                       const std::vector<AttributeLimit>& limits) {
  for (const AttributeLimit& limit : limits) {
    if (limit.entity != entity.name()) continue;
    const auto index = entity.indexOfAttribute(limit.attribute);
    if (!index || *index >= values.size()) continue;
    Value& value = values[*index];
    if (auto text = value.textValue(); text && limit.maxLength) {
      // size() counts bytes, and UTF-8 never has fewer bytes than UTF-16 units, so a text within
      // the limit in bytes needs no cut.
      if (text->size() > *limit.maxLength)
        value = Value::text(cutToUtf16Length(*text, *limit.maxLength));
      continue;
    }
    auto number = value.realValue();
    if (!number) {
      if (auto integer = value.integerValue()) number = static_cast<double>(*integer);
    }
    if (!number) continue;
    // The negated comparisons also refuse NaN when a bound is set, since it fails both >= and <=.
    if ((limit.minimum && !(*number >= *limit.minimum)) ||
        (limit.maximum && !(*number <= *limit.maximum))) {
      return limit.attribute + " " + numberText(*number) + " is outside its bounds";
    }
  }
  return std::nullopt;
}

}  // namespace platform
