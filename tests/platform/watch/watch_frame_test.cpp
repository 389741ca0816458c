// The frames of the watch link: each kind survives packing and unpacking, the reader cuts a
// stream however it is split and stops at an announced length above the cap, and dictionaries
// cross to JSON and back only when they can.

#include "platform/watch/watch_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace platform::watch {
namespace {

// Drops the four length bytes in front of a packed frame, so that what remains is the JSON text
// that unpackWatchFrame takes. A string shorter than four bytes makes substr throw.
std::string bodyOf(const std::string& packed) {
  return packed.substr(4);
}

TEST(WatchFrameTest, EveryKindReadsBackAsWritten) {
  const json::Json body = json::parse(R"({"startRoute":"_","n":[1,2.5,true]})");
  // The values are picked to show losses. The request carries 2^64 - 1 as its id, which a detour
  // through a double would round, and the data frame carries braces, a zero byte and 255, which
  // would break if they were put into the JSON text as they are.
  const WatchFrame frames[] = {
      WatchFrame::hello(true, false, true),
      WatchFrame::reachability(false),
      WatchFrame::payload(WatchFrameKind::message, body),
      WatchFrame::request(body, 18446744073709551615u),
      WatchFrame::reply(body, 3),
      WatchFrame::payload(WatchFrameKind::userInfo, body),
      WatchFrame::payload(WatchFrameKind::context, body),
      WatchFrame::bytes(Data{'{', '}', 0, 255}),
      WatchFrame::error("no reply handler"),
  };
  for (const WatchFrame& frame : frames) {
    const std::string packed = packWatchFrame(frame);
    // Rebuilds the length from the two low bytes of the big-endian prefix, which is enough for
    // bodies up to 65535 bytes: 300 arrives as 1 and 44, and 1 * 256 + 44 is 300. Without the
    // casts to unsigned char, a byte of 128 or more could turn negative and spoil the sum.
    const auto length = (static_cast<std::uint32_t>(static_cast<unsigned char>(packed[2])) << 8) |
                        static_cast<unsigned char>(packed[3]);
    EXPECT_EQ(length, packed.size() - 4);
    auto read = unpackWatchFrame(bodyOf(packed));
    ASSERT_TRUE(read) << packed;
    EXPECT_EQ(read->kind, frame.kind);
    EXPECT_EQ(read->paired, frame.paired);
    EXPECT_EQ(read->installed, frame.installed);
    EXPECT_EQ(read->reachable, frame.reachable);
    EXPECT_EQ(read->wantsReply, frame.wantsReply);
    EXPECT_EQ(read->replyId, frame.replyId);
    EXPECT_EQ(read->body, frame.body);
    EXPECT_EQ(read->data, frame.data);
    EXPECT_EQ(read->errorMessage, frame.errorMessage);
  }
}

TEST(WatchFrameTest, TheBodyIsThePayloadObjectUnchanged) {
  const std::string packed = packWatchFrame(
      WatchFrame::payload(WatchFrameKind::userInfo, json::parse(R"({"stopRoute":false})")));
  EXPECT_EQ(json::parse(bodyOf(packed)),
            json::parse(R"({"kind":"userInfo","body":{"stopRoute":false}})"));
}

TEST(WatchFrameTest, FramesThatDoNotDecodeGiveNothing) {
  // Apart from the first text, each entry is valid JSON with one thing wrong: an unknown kind, a
  // body that is absent or of the wrong type, a number or string where a Boolean belongs, a
  // request without its id, or a negative id.
  for (const char* text : {
           "not json",
           R"({"kind":"telegram"})",
           R"({"kind":"message","body":[1]})",
           R"({"kind":"message","body":"text"})",
           R"({"kind":"context"})",
           R"({"kind":"hello","paired":1,"installed":true,"reachable":true})",
           R"({"kind":"data","body":"***"})",
           R"({"kind":"message","wantsReply":"yes","body":{}})",
           R"({"kind":"message","wantsReply":true,"body":{}})",
           R"({"kind":"reply","replyId":-1,"body":{}})",
           R"({"kind":"reply","replyId":1,"body":[]})",
       }) {
    EXPECT_FALSE(unpackWatchFrame(text)) << text;
  }
}

TEST(WatchFrameTest, TheReaderCutsAStreamSplitAnywhere) {
  const std::string stream = packWatchFrame(WatchFrame::reachability(true)) +
                             packWatchFrame(WatchFrame::error("first")) +
                             packWatchFrame(WatchFrame::error("second"));
  // Both ends are included, so one of the two appends gets an empty piece at split 0 and at the
  // full size. Splits 1 to 3 fall inside the first length prefix.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    WatchFrameReader reader;
    std::vector<std::string> bodies;
    std::string text;
    reader.append(std::string_view(stream).substr(0, split));
    while (reader.next(text) == WatchFrameReader::Status::frame) bodies.push_back(text);
    reader.append(std::string_view(stream).substr(split));
    while (reader.next(text) == WatchFrameReader::Status::frame) bodies.push_back(text);
    // Has to be an ASSERT, because the next line indexes the third body.
    ASSERT_EQ(bodies.size(), 3u) << split;
    EXPECT_EQ(unpackWatchFrame(bodies[2])->errorMessage, "second");
  }
}

TEST(WatchFrameTest, TheReaderStopsAtALengthAboveTheCapWithoutItsBody) {
  // Writes the length with its highest byte first, as the reader expects it: 65 * 1024 is 65536
  // and becomes the bytes 0, 1, 0, 0.
  const auto prefix = [](std::uint32_t length) {
    return std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                       static_cast<char>(length >> 8), static_cast<char>(length)};
  };
  WatchFrameReader atCap;
  // A length equal to the cap is still accepted. No body follows, so the reader can only ask for
  // more.
  atCap.append(prefix(kMaxWatchFrameBytes));
  std::string text;
  EXPECT_EQ(atCap.next(text), WatchFrameReader::Status::needMore);

  WatchFrameReader aboveCap;
  aboveCap.append(prefix(65 * 1024));
  EXPECT_EQ(aboveCap.next(text), WatchFrameReader::Status::tooLarge);
}

TEST(WatchFrameTest, DictionariesCrossToJsonAndBackWhenTheyCan) {
  // Holds a value of each JSON type except null, nested containers included. The number in c does
  // not fit a signed 64-bit integer, so it must survive as an unsigned one.
  const json::Json object =
      json::parse(R"({"a":"text","b":-3,"c":18446744073709551615,"d":2.5,"e":true,)"
                  R"("f":[1,{"g":"h"}],"i":{}})");
  auto dictionary = dictionaryFromJson(object);
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(dictionary->at("e"), DefaultsValue(true));  // a Boolean stays a Boolean
  EXPECT_EQ(dictionary->at("b"), DefaultsValue(-3));
  EXPECT_EQ(jsonFromDictionary(*dictionary), object);

  EXPECT_FALSE(dictionaryFromJson(json::parse(R"({"startRoute":null})")));
  EXPECT_FALSE(dictionaryFromJson(json::parse("[1]")));
  EXPECT_FALSE(jsonFromDictionary({{"d", DefaultsValue(Data{1})}}));
  EXPECT_FALSE(jsonFromDictionary({{"t", DefaultsValue(Date())}}));
  // The NaN sits one dictionary deep, so the refusal has to come up from the nested value to the
  // whole result. JSON has no way to write NaN.
  EXPECT_FALSE(jsonFromDictionary(
      {{"x", DefaultsValue(WatchDictionary{{"nan", std::numeric_limits<double>::quiet_NaN()}})}}));
}

}  // namespace
}  // namespace platform::watch
