/*
 * Pins down how strict the JSON layer is: which texts parse, which values can be written, and
 * which kind each getter accepts. Most tests run a table of rows through one check and print the
 * row's label on failure. Bad input or a wrong kind must surface as DecodeError, an unwritable
 * value as EncodeError. The later tests bound the nesting depth and the length of error messages,
 * so that hostile or damaged input costs neither the stack nor a flooded log.
 */
#include "platform/foundation/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace platform {
namespace {

using json::Json;

/// Reads `text` with one getter and prints what came out, or "DecodeError".
struct ReadRow {
  const char* what;
  const char* text;
  std::function<std::string(const Json&)> read;
  const char* expected;  // printed result, or "DecodeError"
};

// Parsing and reading share one try block, so a row expecting "DecodeError" passes whichever of
// the two refuses. Another exception type is not caught and fails the test.
std::string attempt(const ReadRow& row) {
  try {
    return row.read(json::parse(row.text));
  } catch (const json::DecodeError&) {
    return "DecodeError";
  }
}

const auto int64Of = [](const Json& j) { return std::to_string(json::getInt64(j)); };
const auto uint64Of = [](const Json& j) { return std::to_string(json::getUInt64(j)); };
// std::to_string prints a double with six decimals, which is why the rows expect 1.250000 for
// 1.25.
const auto doubleOf = [](const Json& j) { return std::to_string(json::getDouble(j)); };
const auto boolOf = [](const Json& j) { return std::string(json::getBool(j) ? "true" : "false"); };
const auto stringOf = [](const Json& j) { return json::getString(j); };
const auto int16Of = [](const Json& j) {
  return std::to_string(json::getInteger<std::int16_t>(j));
};
// std::to_string has no overload for 8-bit integers; the value is promoted to int and printed as a
// number, not as a character.
const auto uint8Of = [](const Json& j) {
  return std::to_string(json::getInteger<std::uint8_t>(j));
};

TEST(JsonTest, GettersRefuseEveryOtherKind) {
  // Most numbers sit on an edge: 9223372036854775808 is one above the int64 maximum,
  // 18446744073709551616 one above that of uint64. 9007199254740993 is 2^53 + 1, the first
  // positive integer a double cannot hold, so reading it as a double must fail rather than round.
  const std::vector<ReadRow> rows = {
      {"integer as int64", "42", int64Of, "42"},
      {"negative integer as int64", "-7", int64Of, "-7"},
      {"fraction where an integer is due", "1.5", int64Of, "DecodeError"},
      {"whole-valued float where an integer is due", "2.0", int64Of, "DecodeError"},
      {"above int64 max", "9223372036854775808", int64Of, "DecodeError"},
      {"int64 max", "9223372036854775807", int64Of, "9223372036854775807"},
      {"string where an integer is due", "\"42\"", int64Of, "DecodeError"},
      {"bool where an integer is due", "true", int64Of, "DecodeError"},
      {"null where an integer is due", "null", int64Of, "DecodeError"},
      {"unsigned max", "18446744073709551615", uint64Of, "18446744073709551615"},
      {"negative where unsigned is due", "-1", uint64Of, "DecodeError"},
      {"beyond uint64 becomes a float, not an integer", "18446744073709551616", uint64Of,
       "DecodeError"},
      {"fraction where unsigned is due", "0.5", uint64Of, "DecodeError"},
      {"int16 in range", "-32768", int16Of, "-32768"},
      {"int16 out of range", "32768", int16Of, "DecodeError"},
      {"uint8 out of range", "256", uint8Of, "DecodeError"},
      {"uint8 negative", "-1", uint8Of, "DecodeError"},
      {"float as double", "1.25", doubleOf, "1.250000"},
      {"exact integer as double", "3", doubleOf, "3.000000"},
      {"integer with no exact double", "9007199254740993", doubleOf, "DecodeError"},
      {"string where a double is due", "\"1.5\"", doubleOf, "DecodeError"},
      {"bool", "false", boolOf, "false"},
      {"number where a bool is due", "0", boolOf, "DecodeError"},
      {"string", "\"caf\\u00e9\"", stringOf, "caf\xC3\xA9"},
      {"number where a string is due", "5", stringOf, "DecodeError"},
  };
  for (const ReadRow& row : rows) EXPECT_EQ(attempt(row), row.expected) << row.what;
}

TEST(JsonTest, ParseRefusesMalformedInput) {
  // In the UTF-8 rows, C3 announces a two-byte character but 28 cannot continue one, and C0 AF
  // spells "/" in two bytes where one is required. 1e999 lies beyond the largest double, about
  // 1.8e308.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"truncated", "{\"a\": 1"},
      {"trailing garbage", "{} x"},
      {"NaN is not JSON", "NaN"},
      {"infinity is not JSON", "[Infinity]"},
      {"number too large for a double", "[1e999]"},
      {"invalid UTF-8 in a string", "\"\xC3\x28\""},
      {"overlong UTF-8 encoding", "\"\xC0\xAF\""},
      {"duplicate key", "{\"a\": 1, \"a\": 2}"},
      {"duplicate key in a nested object", "[{\"k\": {\"x\": 1, \"x\": 1}}]"},
      {"comments are not JSON", "// note\n{}"},
      {"empty text", ""},
  };
  for (const auto& [what, text] : rows) {
    EXPECT_THROW(json::parse(text), json::DecodeError) << what;
  }
  // The same key in two different objects is fine.
  EXPECT_NO_THROW(json::parse(R"([{"a": 1}, {"a": 2}, {"b": {"a": 3}}])"));
}

TEST(JsonTest, DumpRefusesWhatJsonCannotHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Building these values raises no error; the refusal comes only when they are dumped.
  const std::vector<std::pair<const char*, Json>> rows = {
      {"NaN", Json(nan)},
      {"infinity nested in an object", Json{{"a", Json{{"b", inf}}}}},
      {"negative infinity in an array", Json::array({1, -inf})},
      {"invalid UTF-8 text", Json("\xFF\xFE")},
      {"invalid UTF-8 key", Json{{"\xC3", 1}}},
  };
  for (const auto& [what, value] : rows) {
    EXPECT_THROW(json::dump(value), json::EncodeError) << what;
  }
}

TEST(JsonTest, RoundTripKeepsNumberKinds) {
  // The unsigned value is 2^64 - 1, which fits neither int64 nor, exactly, a double, so a change
  // of number kind on the way would show.
  const Json value = {{"signed", -3},
                      {"unsigned", 18446744073709551615ull},
                      {"real", 0.1},
                      {"text", "\xE2\x9A\xA0"}};
  const Json back = json::parse(json::dump(value));
  EXPECT_EQ(json::getInt64(back, "signed"), -3);
  EXPECT_EQ(json::getUInt64(back, "unsigned"), 18446744073709551615ull);
  // Compared for exact equality: the written digits must be enough to give back the same double.
  EXPECT_EQ(json::getDouble(back, "real"), 0.1);
  EXPECT_EQ(json::getString(back, "text"), "\xE2\x9A\xA0");
}

TEST(JsonTest, MemberAccessNamesTheKey) {
  const Json object = json::parse(R"({"speed": "fast", "none": null})");
  try {
    // The message is searched for the key because the getter that takes a key has to say which
    // member was wrong.
    json::getDouble(object, "speed");
    FAIL() << "a string read as a double";
  } catch (const json::DecodeError& error) {
    EXPECT_NE(std::string(error.what()).find("speed"), std::string::npos) << error.what();
  }
  EXPECT_THROW(json::member(object, "missing"), json::DecodeError);
  EXPECT_THROW(json::member(Json::array(), "speed"), json::DecodeError) << "not an object";
  EXPECT_EQ(json::optionalMember(object, "missing"), nullptr);
  EXPECT_EQ(json::optionalMember(object, "none"), nullptr) << "null reads as absent";
  // Together with the two checks above: a null pointer stands for a missing key or a JSON null,
  // and a present value gives a pointer to it.
  ASSERT_NE(json::optionalMember(object, "speed"), nullptr);
}

/// `depth` arrays, one inside the other.
std::string nestedArrays(int depth) {
  // A depth of 2 gives "[[]]"; the innermost array is empty.
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonTest, NestingHasALimitBothWays) {
  // The limit is inclusive: exactly that many levels parse, and one more does not.
  EXPECT_NO_THROW(json::parse(nestedArrays(json::kMaxNestingDepth)));
  EXPECT_THROW(json::parse(nestedArrays(json::kMaxNestingDepth + 1)), json::DecodeError);
  // A settings file that once overflowed the stack: the error comes before the depth does.
  const std::string deep = R"({"a": {"int": )" + nestedArrays(50000) + "}}";
  try {
    json::parse(deep);
    FAIL() << "50,000 levels were read";
  } catch (const json::DecodeError& error) {
    // The text is well formed, so the message is checked to make sure that depth was the reason
    // for refusing it.
    EXPECT_NE(std::string(error.what()).find("nested deeper than"), std::string::npos)
        << error.what();
  }
  std::string objects;
  // The loop includes its upper bound and so opens one object more than the limit; the same number
  // of braces closes them.
  for (int i = 0; i <= json::kMaxNestingDepth; ++i) objects += R"({"k":)";
  objects += "1" + std::string(json::kMaxNestingDepth + 1, '}');
  EXPECT_THROW(json::parse(objects), json::DecodeError) << "objects count like arrays";

  // A value built in code that deep cannot be written either.
  Json value = Json::array();
  // Starting from one empty array and wrapping it as many times as the limit allows levels gives
  // one level too many.
  for (int i = 0; i < json::kMaxNestingDepth; ++i) value = Json::array({value});
  EXPECT_THROW(json::dump(value), json::EncodeError);
  EXPECT_NO_THROW(json::dump(json::parse(nestedArrays(json::kMaxNestingDepth))));
}

TEST(JsonTest, ErrorMessagesQuoteAShortPrefixOnly) {
  // 65536 characters, far above the 300-byte bound checked below, so a message that quoted the
  // whole text would fail.
  const std::string huge(1 << 16, 'x');
  struct Row {
    const char* what;
    std::function<void()> fail;
  };
  // The failures come from the getters, from member access and from the parser itself, since each
  // of them can put input into its message.
  const Row rows[] = {
      {"a long string where a number is due", [&] { json::getDouble(Json(huge)); }},
      {"a long string under a key",
       [&] {
         json::getInt64(Json{{"k", huge}}, "k");
       }},
      {"a long key that is missing", [&] { json::member(Json::object(), huge); }},
      {"a long duplicate key", [&] { json::parse("{\"" + huge + "\": 1, \"" + huge + "\": 2}"); }},
      {"a long string cut off", [&] { json::parse("[\"" + huge); }},
      {"a long string with a bad byte at its end", [&] { json::parse("\"" + huge + "\xFF\""); }},
      {"a long number out of range", [&] { json::parse("[" + std::string(100000, '1') + "]"); }},
      {"a big array where an object is due",
       [&] {
         std::string array = "[1";
         for (int i = 0; i < 50000; ++i) array += ",1";
         json::getObject(json::parse(array + "]"));
       }},
  };
  for (const Row& row : rows) {
    try {
      row.fail();
      // Records the failure without returning, so the remaining rows still run.
      ADD_FAILURE() << row.what << ": no error";
    } catch (const json::DecodeError& error) {
      const std::string message = error.what();
      EXPECT_LT(message.size(), 300u) << row.what << ": " << message.substr(0, 300);
    }
  }
}

TEST(JsonTest, QuotedPrefixCutsBetweenCharacters) {
  struct Row {
    std::string text;
    std::string quoted;
  };
  // Built from the constant itself, so the rows stay on the edge if the limit changes.
  const std::string forty(json::kQuotedPrefixBytes, 'a');
  const Row rows[] = {
      {"short", "\"short\""},                                            // whole
      {forty, "\"" + forty + "\""},                                      // exactly the limit
      {forty + "b", "\"" + forty + "\"..."},                             // one byte over
      {forty.substr(1) + "\xC3\xA9", "\"" + forty.substr(1) + "\"..."},  // é split: left out
      {"tab\there \"quoted\"", "\"tab\\there \\\"quoted\\\"\""},         // escaped
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},                    // U+FFFD for invalid
  };
  // In the é row the text is one byte over the limit, and a cut there would keep C3 without its
  // A9. The whole character goes instead, leaving one byte less than the limit before the dots.
  // The dots stand outside the closing quote, and escapes do appear inside it.
  for (const Row& row : rows) EXPECT_EQ(json::quotedPrefix(row.text), row.quoted) << row.text;
}

}  // namespace
}  // namespace platform
