// The NMEA reader over any bytes: it never throws, and every location it hands out keeps the
// invariants.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/location/nmea_replay_source.hpp"
#include "tests/fuzz/location_invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::NmeaReadResult result = platform::parseNmea(text);
  korvane::fuzz::checkLocations(result.locations);
  // Every line is a fix, a bad or ignored sentence, a comment or blank, or part of a fix.
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  korvane::fuzz::check(result.badSentences + result.ignoredSentences <= lines,
                       "no line is counted twice");
  return 0;
}
