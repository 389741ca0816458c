// A widget kind's reload file over any bytes: it reads as a record or as nothing, and a record
// that was read has a count that the next reloads can add to and a time from 1970 on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/widgets/widget_center.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
namespace widgets = platform::widgets;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record =
      widgets::parseReloadRecord(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  check(record->sequence >= 0 && record->sequence <= widgets::kMaxReloadSequence,
        "the count is one the next reloads can add to");
  check(record->time >= 0, "the time is from 1970 on");
  return 0;
}
