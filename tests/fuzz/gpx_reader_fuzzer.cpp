// The GPX reader over any bytes: it either refuses the document or hands out locations that
// keep every invariant, and it reads the same bytes the same way twice.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/location/gpx_replay_source.hpp"
#include "tests/fuzz/location_invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::GpxReadResult result;
  try {
    result = platform::parseGpx(text);
  } catch (const platform::LocationFileError&) {
    return 0;
  }
  korvane::fuzz::checkLocations(result.locations);
  const platform::GpxReadResult again = platform::parseGpx(text);
  korvane::fuzz::check(again.locations.size() == result.locations.size() &&
                           again.skippedPoints == result.skippedPoints &&
                           again.implausibleFixes == result.implausibleFixes,
                       "reading is deterministic");
  return 0;
}
