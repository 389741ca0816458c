// The watch's commands over any bytes, as data and as the dictionary a message carries: a
// command reads the same both ways, and one that was read writes back to a command that reads
// the same again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/bridge/watch_command_message.hpp"
#include "platform/foundation/json.hpp"
#include "platform/watch/watch_frame.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::WatchCommunicatonMessage;
using korvane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto command = WatchCommunicatonMessage::decode(text);
  try {
    // As the link hands a message over: a dictionary, where it can hold the JSON.
    if (const auto dictionary = platform::watch::dictionaryFromJson(platform::json::parse(text))) {
      check(WatchCommunicatonMessage::decode(*dictionary) == command,
            "a command reads the same as data and as a dictionary");
    }
  } catch (const platform::json::DecodeError&) {
    check(!command, "what is no JSON is no command");
  }
  if (!command) return 0;
  const auto again = WatchCommunicatonMessage::decode(platform::json::dump(command->toJson()));
  check(again == command, "a command survives writing and reading");
  return 0;
}
