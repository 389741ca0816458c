#include "platform/foundation/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/json.hpp"

namespace platform {
namespace {

using json::Json;
using json::Writer;

// The library's own serializer is the reference: it wrote every file the layer ever wrote, so
// the writer (and dump() through it) must keep its bytes. Nothing when it refuses the value.
std::optional<std::string> libraryText(const Json& tree, int indent = -1) {
  try {
    return tree.dump(indent);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> dumped(const Json& tree, int indent = -1) {
  try {
    return json::dump(tree, indent);
  } catch (const json::EncodeError&) {
    return std::nullopt;
  }
}

// What the writer writes for one value; nothing when it refuses it.
template <class Value>
std::optional<std::string> writtenAlone(const Value& value) {
  try {
    Writer writer;
    writer.value(value);
    return writer.take();
  } catch (const json::EncodeError&) {
    return std::nullopt;
  }
}

TEST(JsonWriterTest, NumbersKeepTheBytesTheLayerHasAlwaysWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Row {
    double number;
    std::optional<std::string> text;  // nothing: refused
  };
  const Row rows[] = {
      {0.0, "0.0"},                                          // zero looks like a float
      {-0.0, "-0.0"},                                        // the sign of zero is kept
      {307, "307.0"},                                        // whole numbers keep ".0"
      {-307, "-307.0"},                                      //
      {45296.5, "45296.5"},                                  // a fraction
      {0.1, "0.1"},                                          // shortest digits that read back
      {0.1 + 0.2, "0.30000000000000004"},                    // all 17 digits when needed
      {1.0 / 3, "0.3333333333333333"},                       //
      {91.778219, "91.77821900000001"},                      // not the very shortest: kept so
      {764.14452, "764.1445200000001"},                      //
      {0.0001, "0.0001"},                                    // smallest plain decimal
      {0.00012345, "0.00012345"},                            //
      {0.00001, "1e-05"},                                    // below: an exponent, two digits
      {1.5e-7, "1.5e-07"},                                   //
      {123456789012345.0, "123456789012345.0"},              // 15 integer digits: plain
      {999999999999999.9, "999999999999999.9"},              //
      {1e15, "1e+15"},                                       // 16 digits: an exponent
      {1.5e16, "1.5e+16"},                                   //
      {1e21, "1e+21"},                                       //
      {1e100, "1e+100"},                                     // three exponent digits
      {1.7976931348623157e308, "1.7976931348623157e+308"},   // largest
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // smallest normal
      {5e-324, "5e-324"},                                    // smallest subnormal
      {-5e-324, "-5e-324"},                                  //
      {nan, std::nullopt},                                   // no JSON form
      {infinity, std::nullopt},                              //
      {-infinity, std::nullopt},                             //
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.value_or("refused"));
    EXPECT_EQ(writtenAlone(row.number), row.text);
    EXPECT_EQ(dumped(Json(row.number)), row.text);
    if (row.text) {
      EXPECT_EQ(libraryText(Json(row.number)), row.text);
    }
  }
  // Any bit pattern, and the short decimals a trip's seconds, speeds and distances are.
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    if (!std::isfinite(number)) continue;
    ASSERT_EQ(writtenAlone(number), libraryText(Json(number))) << bits;
    const double decimal = static_cast<double>(random() % 100000000) / std::pow(10, i % 8);
    ASSERT_EQ(writtenAlone(decimal), libraryText(Json(decimal))) << decimal;
  }
}

template <class T>
concept WritesAsValue = requires(Writer& writer, const T& value) {
  writer.value(value);
};

TEST(JsonWriterTest, IntegersAreWrittenWithoutAFraction) {
  using Int = std::int64_t;
  using UInt = std::uint64_t;
  for (const Int number : {Int{0}, Int{7}, Int{-5}, Int{1'000'000}, std::numeric_limits<Int>::max(),
                           std::numeric_limits<Int>::min()}) {
    EXPECT_EQ(writtenAlone(number), libraryText(Json(number))) << number;
    EXPECT_EQ(writtenAlone(number), std::to_string(number));
  }
  for (const UInt number : {UInt{0}, UInt{9}, std::numeric_limits<UInt>::max()}) {
    EXPECT_EQ(writtenAlone(number), libraryText(Json(number))) << number;
    EXPECT_EQ(writtenAlone(number), std::to_string(number));
  }
  EXPECT_EQ(writtenAlone(true), "true");
  EXPECT_EQ(writtenAlone(false), "false");
  Writer writer;
  writer.null();
  EXPECT_EQ(writer.take(), "null");
  // An int or a char would pick an overload by silent conversion: each must say which it means.
  static_assert(!WritesAsValue<int>);
  static_assert(!WritesAsValue<char>);
  static_assert(!WritesAsValue<unsigned>);
  static_assert(WritesAsValue<std::int64_t> && WritesAsValue<bool> && WritesAsValue<std::string>);
}

TEST(JsonWriterTest, StringsAreEscapedAsTheLayerHasAlwaysEscapedThem) {
  struct Row {
    const char* what;
    std::string text;
    std::optional<std::string> written;  // nothing: refused
  };
  const Row rows[] = {
      {"empty", "", R"("")"},
      {"plain", "2.3km", R"("2.3km")"},
      {"quote, backslash; slash as it is", R"(a"b\c/d)", R"("a\"b\\c/d")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls in hex", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"DEL as it is", "\x7f", "\"\x7f\""},
      {"two-byte UTF-8", "Caf\u00e9", "\"Caf\u00e9\""},
      {"three-byte UTF-8", "km/\u0447 \u20ac", "\"km/\u0447 \u20ac\""},
      {"four-byte UTF-8", "\U0001F6B2", "\"\U0001F6B2\""},
      {"last code point", "\U0010FFFF", "\"\U0010FFFF\""},
      {"beside a surrogate", "\uD7FF\uE000", "\"\uD7FF\uE000\""},
      {"lone continuation byte", "a\x80", std::nullopt},
      {"byte never in UTF-8", "\xff", std::nullopt},
      {"C0 lead", "\xc0\xaf", std::nullopt},
      {"overlong three bytes", "\xe0\x80\xaf", std::nullopt},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", std::nullopt},
      {"surrogate", "\xed\xa0\x80", std::nullopt},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", std::nullopt},
      {"cut at the end", "\xe2\x82", std::nullopt},
      {"cut before ASCII", "\xe2\x82z", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(writtenAlone(std::string_view(row.text)), row.written);
    EXPECT_EQ(dumped(Json(row.text)), row.written);
    EXPECT_EQ(libraryText(Json(row.text)), row.written);
  }
}

TEST(JsonWriterTest, AByteToEscapeIsFoundWhereverItStandsInALongText) {
  // Plain runs are read eight bytes at a time: every ASCII byte, and a letter beyond ASCII, at
  // every place in the first words of a long text and after them.
  std::vector<std::string> specials{"\u00e9"};
  for (int c = 0; c < 0x80; ++c) specials.emplace_back(1, static_cast<char>(c));
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string text(24, 'a');
      text.replace(at, 1, special);
      ASSERT_EQ(writtenAlone(std::string_view(text)), libraryText(Json(text)))
          << ::testing::PrintToString(text);
    }
  }
}

// The texts of the sweep whose first byte lies in [first, last]: each byte alone, each pair that
// starts outside ASCII, and three- and four-byte sequences around every boundary a UTF-8 check
// has; alone and followed by ASCII.
std::vector<std::string> utf8Sweep(int first, int last) {
  std::vector<std::string> texts;
  const unsigned char edges[] = {0x00, 0x1f, 0x22, 0x5c, 0x7f, 0x80, 0x8f, 0x90,
                                 0x9f, 0xa0, 0xbf, 0xc0, 0xc2, 0xe0, 0xed, 0xf4};
  const auto add = [&](std::initializer_list<unsigned char> bytes) {
    std::string text(bytes.begin(), bytes.end());
    texts.push_back(text);
    texts.push_back(text + "z");
  };
  for (int value = first; value <= last; ++value) {
    const auto lead = static_cast<unsigned char>(value);
    add({lead});
    if (lead < 0x80) continue;
    for (int second = 0; second < 256; ++second) add({lead, static_cast<unsigned char>(second)});
    if (lead >= 0xe0 && lead <= 0xef) {
      for (const unsigned char second : edges) {
        for (const unsigned char third : edges) add({lead, second, third});
      }
    }
    if (lead >= 0xf0 && lead <= 0xf5) {
      for (const unsigned char second : edges) {
        for (const unsigned char third : edges) {
          for (const unsigned char fourth : edges) add({lead, second, third, fourth});
        }
      }
    }
  }
  return texts;
}

// The sweep in parts of a few thousand texts, each its own test: a refused text costs a thrown
// exception on each side, which the sanitizers make dear, and one test of them all outlasted
// its time limit on a loaded machine.
struct LeadBytes {
  int first;
  int last;
};

class JsonWriterUtf8SweepTest : public ::testing::TestWithParam<LeadBytes> {};

TEST_P(JsonWriterUtf8SweepTest, EveryUtf8BoundaryIsJudgedAsTheLayerHasAlwaysJudgedIt) {
  for (const std::string& text : utf8Sweep(GetParam().first, GetParam().last)) {
    const std::optional<std::string> expected = libraryText(Json(text));
    ASSERT_EQ(writtenAlone(std::string_view(text)), expected) << ::testing::PrintToString(text);
    // Error messages show invalid bytes as U+FFFD, one per broken sequence, as they always did.
    Writer writer;
    writer.valueReplacingInvalidUtf8(text);
    ASSERT_EQ(writer.take(), Json(text).dump(-1, ' ', false, Json::error_handler_t::replace))
        << ::testing::PrintToString(text);
  }
}

std::vector<LeadBytes> sweepParts() {
  std::vector<LeadBytes> parts{{0x00, 0x7f}};
  for (int first = 0x80; first < 0xe0; first += 16) parts.push_back({first, first + 15});
  parts.push_back({0xe0, 0xe7});
  parts.push_back({0xe8, 0xef});
  for (int lead = 0xf0; lead <= 0xf5; ++lead) parts.push_back({lead, lead});
  parts.push_back({0xf6, 0xff});
  return parts;
}

INSTANTIATE_TEST_SUITE_P(LeadBytes, JsonWriterUtf8SweepTest, ::testing::ValuesIn(sweepParts()),
                         [](const ::testing::TestParamInfo<LeadBytes>& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "x%02X_x%02X", info.param.first,
                                         info.param.last);
                           return std::string(name);
                         });

TEST(JsonWriterTest, RefusedTextNamesTheByte) {
  const struct {
    std::string text;
    const char* message;
  } rows[] = {
      {"ab\xff", "invalid UTF-8 byte at index 2: 0xFF"},
      {"\xe2\x28", "invalid UTF-8 byte at index 1: 0x28"},
      {"a\xe2\x82", "incomplete UTF-8 string; last byte: 0x82"},
  };
  for (const auto& row : rows) {
    try {
      Writer writer;
      writer.value(std::string_view(row.text));
      ADD_FAILURE() << row.message << ": written";
    } catch (const json::EncodeError& error) {
      EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
    }
  }
}

TEST(JsonWriterTest, TreesAreWrittenAsTheLayerHasAlwaysWrittenThem) {
  const Json trees[] = {
      Json::object(),
      Json::array(),
      Json(nullptr),
      Json{{"b", 1}, {"a", Json::array({1, 2.5, "x", nullptr, true})}},  // keys in order
      Json{{"empty object", Json::object()}, {"empty array", Json::array()}},
      Json::array({Json::array(), Json::object(), Json::array({Json::object({{"k", "v"}})})}),
      Json{{"caf\u00e9", Json{{"\t", -0.0}, {"unsigned", 18446744073709551615ull}}}},
      json::parse(R"({"routes":[{"id":1,"points":[[0.5,1e-7],[2,3]]}],"version":3})"),
  };
  for (const Json& tree : trees) {
    for (const int indent : {-1, 0, 2, 4}) {
      SCOPED_TRACE(tree.dump() + " indent " + std::to_string(indent));
      ASSERT_TRUE(libraryText(tree, indent));
      EXPECT_EQ(dumped(tree, indent), libraryText(tree, indent));
      Writer writer(indent);
      writer.tree(tree);
      EXPECT_EQ(writer.take(), libraryText(tree, indent));
    }
  }
}

TEST(JsonWriterTest, MembersWrittenOneByOneMakeTheTreesText) {
  const Json tree{{"distance", {{"formatted", "2.3"}, {"units", "km"}}},
                  {"points", Json::array({Json{{"x", 0.5}}, Json::array(), 3})},
                  {"rides", 12}};
  for (const int indent : {-1, 2}) {
    Writer writer(indent);
    writer.beginObject();
    writer.key("distance");
    writer.beginObject();
    writer.key("formatted");
    writer.value("2.3");
    writer.key("units");
    writer.value(std::string("km"));
    writer.endObject();
    writer.key("points");
    writer.beginArray();
    writer.beginObject();
    writer.key("x");
    writer.value(0.5);
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.value(std::int64_t{3});
    writer.endArray();
    writer.key("rides");
    writer.value(std::int64_t{12});
    writer.endObject();
    EXPECT_EQ(writer.take(), json::dump(tree, indent)) << indent;
  }
}

TEST(JsonWriterTest, AWriterIsCleanAfterTakeEvenAfterAnError) {
  Writer writer;
  writer.beginObject();
  writer.key("a");
  EXPECT_THROW(writer.value(std::numeric_limits<double>::quiet_NaN()), json::EncodeError);
  writer.take();
  writer.beginArray();
  writer.value(std::int64_t{1});
  writer.endArray();
  EXPECT_EQ(writer.take(), "[1]");
  writer.value("next");
  EXPECT_EQ(writer.take(), R"("next")");
}

TEST(JsonWriterTest, NestingHasTheLayersLimit) {
  Writer writer;
  for (int level = 0; level < json::kMaxNestingDepth; ++level) writer.beginArray();
  EXPECT_THROW(writer.beginObject(), json::EncodeError);
  writer.take();
  for (int level = 0; level < json::kMaxNestingDepth; ++level) writer.beginArray();
  for (int level = 0; level < json::kMaxNestingDepth; ++level) writer.endArray();
  EXPECT_EQ(writer.take(),
            std::string(json::kMaxNestingDepth, '[') + std::string(json::kMaxNestingDepth, ']'));
}

}  // namespace
}  // namespace platform
