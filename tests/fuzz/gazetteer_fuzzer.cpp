// The gazetteer's stream over any bytes: it is either refused with a reason or gives places
// on the globe that a search finds: one within half the globe of any point, and one right
// where a place is.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/location/gazetteer.hpp"
#include "platform/location/spherical_distance.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto gazetteer = platform::Gazetteer::parse(stream, &error);
  if (!gazetteer) {
    check(!error.empty(), "a refused stream says why");
    return 0;
  }
  check(gazetteer->size() > 0 && gazetteer->size() <= size, "each place takes some bytes");
  // Every point of the globe is within half its circumference of every other.
  constexpr double kHalfTheGlobe = 20'100'000;  // metres
  const platform::GazetteerPlace* anywhere = gazetteer->nearest({0, 0}, kHalfTheGlobe);
  check(anywhere != nullptr, "some place is found within half the globe");
  check(std::fabs(anywhere->coordinate.latitude) <= 90 &&
            std::fabs(anywhere->coordinate.longitude) <= 180,
        "a place is on the globe");
  const platform::GazetteerPlace* itself = gazetteer->nearest(anywhere->coordinate, 1);
  check(itself != nullptr &&
            platform::sphericalDistance(itself->coordinate, anywhere->coordinate) <= 1,
        "a search at a place finds it or one in the same spot");
  return 0;
}
