// The start-workout intent's answer over any bytes, as the assistant reads what the extension
// wrote: an answer either does not decode or writes back to text that decodes to the same
// answer and writes the same again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/intents/start_workout_intent.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
using platform::intents::StartWorkoutIntentResponse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartWorkoutIntentResponse response;
  try {
    response = StartWorkoutIntentResponse::fromJsonText(
        std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const platform::json::DecodeError&) {
    return 0;
  }
  std::string written;
  try {
    written = response.toJsonText();
  } catch (const platform::json::EncodeError&) {
    check(false, "an answer that was read can be written");
  }
  const StartWorkoutIntentResponse again = StartWorkoutIntentResponse::fromJsonText(written);
  check(again.code == response.code, "the code survives writing and reading");
  check(again.userActivity.has_value() == response.userActivity.has_value() &&
            (!again.userActivity ||
             again.userActivity->activityType == response.userActivity->activityType),
        "the activity survives writing and reading");
  check(again.toJsonText() == written, "writing is stable");
  return 0;
}
