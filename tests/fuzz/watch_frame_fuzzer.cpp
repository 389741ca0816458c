// The watch link's frames over any bytes, cut into pieces as a socket might deliver them: the
// reader hands out whole frames in order and never one above the announced bound, a frame
// that unpacks packs to a frame that unpacks to the same, and a message body read as a
// dictionary writes back to the same JSON.
//
// Input layout: the first byte chooses the piece size (1..256 bytes); the rest is what the
// peer sends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/watch/watch_frame.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
namespace watch = platform::watch;

namespace {

bool sameFrame(const watch::WatchFrame& a, const watch::WatchFrame& b) {
  return a.kind == b.kind && a.paired == b.paired && a.installed == b.installed &&
         a.reachable == b.reachable && a.wantsReply == b.wantsReply && a.replyId == b.replyId &&
         a.body == b.body && a.data == b.data && a.errorMessage == b.errorMessage;
}

void checkFrame(std::string_view text) {
  const auto frame = watch::unpackWatchFrame(text);
  if (!frame) return;
  const std::string packed = watch::packWatchFrame(*frame);  // what was read is writable
  check(packed.size() >= 4, "a packed frame has its length");
  const auto again = watch::unpackWatchFrame(std::string_view(packed).substr(4));
  check(again && sameFrame(*again, *frame), "a frame survives its own packing");
  check(watch::packWatchFrame(*again) == packed, "packing is stable");

  if (!frame->body.is_object()) return;
  const auto dictionary = watch::dictionaryFromJson(frame->body);
  if (!dictionary) return;
  const auto written = watch::jsonFromDictionary(*dictionary);
  check(written && *written == frame->body, "a body read as a dictionary writes back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  watch::WatchFrameReader reader;
  std::size_t received = 0, handedOut = 0;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::string_view bytes = input.substr(at, piece);
    reader.append(bytes);
    received += bytes.size();
    std::string text;
    watch::WatchFrameReader::Status status;
    while ((status = reader.next(text)) == watch::WatchFrameReader::Status::frame) {
      check(text.size() <= watch::kMaxWatchFrameBytes, "no frame above the bound");
      handedOut += 4 + text.size();
      check(handedOut <= received, "no frame is handed out before its last byte came");
      checkFrame(text);
    }
    if (status == watch::WatchFrameReader::Status::tooLarge) return 0;  // the link is closed
  }
  return 0;
}
