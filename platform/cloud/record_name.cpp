/*
 * Builds record names from install, entity and object identifier, and reads the install part back,
 * without any stored state.
 */
#include "platform/cloud/record_name.hpp"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kInstallLength = 16;

}  // namespace

std::string recordNameFor(const std::string& deviceID, const std::string& entity,
                          std::int64_t objectID) {
  std::string name;
  name.reserve(kInstallLength + entity.size() + 18);
  for (char c : deviceID) {
    if (c == '-') continue;
    if (name.size() == kInstallLength) break;
    name += c;
  }
  name += '.';
  name += entity;
  name += '.';
  // Unsigned, so negative identifiers have a defined form too: 255 ends in 00000000000000FF, and
  // -1 becomes sixteen Fs.
  auto value = static_cast<std::uint64_t>(objectID);
  std::string digits(16, '0');
  for (std::size_t i = digits.size(); i-- > 0; value >>= 4) digits[i] = kHexDigits[value & 0xF];
  return name + digits;
}

std::string_view recordNamer(std::string_view recordName) {
  return recordName.substr(0, recordName.find('.'));
}

}  // namespace platform
