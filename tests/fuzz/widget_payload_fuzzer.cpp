// The widget payloads of the shared suite over any bytes, read as each payload the programs
// read: a payload either does not decode or writes back to text that decodes to the same
// payload and writes the same again, and its recorder state is one of the three.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/bridge/shared/payload_coding.hpp"
#include "app/bridge/shared/quick_start_state.hpp"
#include "app/bridge/shared/trip.hpp"
#include "app/bridge/shared/widget_data.hpp"
#include "app/bridge/shared/widget_statistics_data.hpp"
#include "app/bridge/shared/widget_tracking_data.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;

namespace {

template <class Payload>
void checkPayloadRoundTrip(std::string_view bytes) {
  const auto payload = korvane::decodePayload<Payload>(bytes);
  if (!payload) return;
  const auto written = korvane::encodePayload(*payload);
  check(written.has_value(), "a payload that was read can be written");
  const auto reread = korvane::decodePayload<Payload>(*written);
  check(reread && *reread == *payload, "a payload survives writing and reading");
  check(korvane::encodePayload(*reread) == written, "writing is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkPayloadRoundTrip<korvane::WidgetData>(bytes);
  checkPayloadRoundTrip<korvane::WidgetStatisticsData>(bytes);
  checkPayloadRoundTrip<korvane::WidgetTrackingData>(bytes);
  checkPayloadRoundTrip<korvane::QuickStartState>(bytes);
  checkPayloadRoundTrip<korvane::LastTripPayload>(bytes);
  if (const auto today = korvane::decodePayload<korvane::WidgetData>(bytes)) {
    const auto state = static_cast<int>(today->routeManagerState);
    check(state >= 0 && state <= 2, "the recorder state is ready, recording or suspended");
  }
  return 0;
}
