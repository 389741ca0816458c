// The phone's messages over any bytes, read as the watch reads them: a message either does not
// decode or writes back to JSON that decodes to the same message, which writes the same again,
// and its recorder state is one of the three.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/bridge/watch_phone_message.hpp"
#include "platform/foundation/json.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::PhoneCommunicationMessage;
using korvane::fuzz::check;
namespace json = platform::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PhoneCommunicationMessage message;
  try {
    message = PhoneCommunicationMessage::fromJson(
        json::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const json::DecodeError&) {
    return 0;
  }
  const int state = korvane::rawValue(message.context.routeState);
  check(state >= 0 && state <= 2, "the recorder's state is one of the three");
  std::string written;
  try {
    written = json::dump(message.toJson());
  } catch (const json::EncodeError&) {
    check(false, "a message that was read can be written");
  }
  const PhoneCommunicationMessage again = PhoneCommunicationMessage::fromJson(json::parse(written));
  check(again == message, "a message survives writing and reading");
  check(json::dump(again.toJson()) == written, "writing is stable");
  return 0;
}
