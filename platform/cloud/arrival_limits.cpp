#include "platform/cloud/arrival_limits.hpp"

#include <algorithm>
#include <charconv>

namespace platform {
namespace {

/// The shortest text that reads back as `value` (1e+300, not three hundred digits).
std::string numberText(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

}  // namespace

std::string cutToUtf16Length(const std::string& text, std::size_t maxLength) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = bytes == 4 ? 2 : 1;  // beyond the basic plane: a surrogate pair
    if (units + width > maxLength) break;
    units += width;
    at += bytes;
  }
  return text.substr(0, std::min(at, text.size()));
}

std::optional<std::string> applyLimits(const EntityDescription& entity, std::vector<Value>& values,
                                       const std::vector<AttributeLimit>& limits) {
  for (const AttributeLimit& limit : limits) {
    if (limit.entity != entity.name()) continue;
    const auto index = entity.indexOfAttribute(limit.attribute);
    if (!index || *index >= values.size()) continue;
    Value& value = values[*index];
    if (auto text = value.textValue(); text && limit.maxLength) {
      if (text->size() > *limit.maxLength)
        value = Value::text(cutToUtf16Length(*text, *limit.maxLength));
      continue;
    }
    auto number = value.realValue();
    if (!number) {
      if (auto integer = value.integerValue()) number = static_cast<double>(*integer);
    }
    if (!number) continue;
    if ((limit.minimum && !(*number >= *limit.minimum)) ||
        (limit.maximum && !(*number <= *limit.maximum))) {
      return limit.attribute + " " + numberText(*number) + " is outside its bounds";
    }
  }
  return std::nullopt;
}

}  // namespace platform
