#include "platform/cloud/record_name_maker.hpp"

#include "platform/foundation/uuid.hpp"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kCounterAt = 24;  // the UUID's last group: 12 digits, 48 bits
constexpr std::uint64_t kCounterMask = (std::uint64_t{1} << 48) - 1;

/// Writes the low `digits` hex digits of `value` at `at`.
void writeHex(std::string& text, std::size_t at, std::size_t digits, std::uint64_t value) {
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[at + i] = kHexDigits[value & 0xF];
}

}  // namespace

RecordNameMaker::RecordNameMaker()
    : random_(makeUUIDString()), counter_(std::stoull(random_.substr(kCounterAt), nullptr, 16)) {}

std::string RecordNameMaker::next(std::int64_t unixMilliseconds) {
  std::string name = random_;
  const auto millis = static_cast<std::uint64_t>(unixMilliseconds);
  writeHex(name, 0, 8, millis >> 16);  // "TTTTTTTT-TTTT": the 48 bits of the time
  writeHex(name, 9, 4, millis);
  name[14] = '7';
  counter_ = (counter_ + 1) & kCounterMask;
  writeHex(name, kCounterAt, 12, counter_);
  return name;
}

}  // namespace platform
