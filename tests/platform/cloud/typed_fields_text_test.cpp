// A record's typed fields written and read without a JSON tree: every kind survives the round
// trip, also through the server's jsonb, and anything unusual reads as the JSON wrapper reads it.

#include "platform/cloud/typed_fields_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/cloud/pg_binary_array.hpp"
#include "platform/cloud/pg_connection.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"

namespace platform {
namespace {

std::string fieldsText(const CloudFields& fields) {
  std::string text;
  appendFieldsText(text, fields);
  return text;
}

/// One table of field sets: each row covers a kind or a value text forms find awkward.
std::vector<std::pair<const char*, CloudFields>> fieldSets() {
  return {
      {"no fields", {}},
      {"a point",
       {{"CD_latitude", 48.0000001},
        {"CD_speed", 5.0},
        {"CD_pointType", std::int64_t{0}},
        {"CD_timestamp", CloudDate{Date{1000.25}}},
        {"CD_altitude", std::monostate{}}}},
      {"integer extremes",
       {{"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()}}},
      {"double extremes",
       {{"tiny", 5e-324},
        {"huge", 1e300},
        {"whole", 1e20},
        {"negative", -123.456},
        {"third", 1.0 / 3.0}}},
      {"dates before the reference date", {{"d", CloudDate{Date{-978307200.5}}}}},
      {"plain text", {{"CD_name", std::string("Morning ride")}, {"empty", std::string()}}},
      {"text that needs escaping",
       {{"CD_name", std::string("a \"quoted\" \\ name\nwith a tab\t")},
        {"Straße", std::string("über ✓")}}},
  };
}

TEST(TypedFieldsTextTest, EveryKindRoundTripsAndReadsAsTheJsonWrapperReadsIt) {
  for (const auto& [what, fields] : fieldSets()) {
    const std::string text = fieldsText(fields);
    EXPECT_EQ(parseFieldsText(text), fields) << what << ": " << text;
    EXPECT_EQ(decodeFields(json::parse(text)), fields) << what << ": " << text;
    // and what the wrapper writes reads the same
    EXPECT_EQ(parseFieldsText(json::dump(encodeFields(fields))), fields) << what;
  }
}

TEST(TypedFieldsTextTest, NonFiniteDoublesAreWrittenAsNullAndNonFiniteDatesRefused) {
  const CloudFields fields = {{"nan", std::nan("")},
                              {"inf", std::numeric_limits<double>::infinity()}};
  EXPECT_EQ(parseFieldsText(fieldsText(fields)),
            (CloudFields{{"nan", std::monostate{}}, {"inf", std::monostate{}}}));
  EXPECT_THROW(fieldsText({{"d", CloudDate{Date{std::nan("")}}}}), json::EncodeError);
  EXPECT_THROW(fieldsText({{"bad", std::string("\xff")}}), json::EncodeError);
}

TEST(TypedFieldsTextTest, MalformedTextIsRefusedAsTheJsonWrapperRefusesIt) {
  const char* malformed[] = {
      "",                                            // nothing
      "{",                                           // cut short
      "{\"a\": {\"int\": 1}",                        // no closing brace
      "{\"a\": {\"int\": 1.5}}",                     // a fraction as an integer
      "{\"a\": {\"int\": 99999999999999999999}}",    // an integer out of range
      "{\"a\": {\"int\": 01}}",                      // a leading zero
      "{\"a\": {\"double\": 1.}}",                   // no digit after the point
      "{\"a\": {\"double\": \"1\"}}",                // a text as a double
      "{\"a\": {\"colour\": 1}}",                    // an unknown kind
      "{\"a\": {\"int\": 1, \"double\": 2.0}}",      // two kinds in one field
      "{\"a\": {\"int\": 1}, \"a\": {\"int\": 2}}",  // a name given twice
      "{\"a\": {\"int\": 1}} x",                     // something after the object
      "[1]",                                         // no object
  };
  for (const char* text : malformed) {
    EXPECT_THROW(parseFieldsText(text), json::DecodeError) << text;
  }
}

TEST(TypedFieldsTextTest, FieldsComeBackFromTheServersJsonbUnchanged) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("fields_text");
  auto connected =
      pg::PgConnection::connect(pg::ConnectionString::parse(account.connectionString).value());
  ASSERT_TRUE(connected) << connected.error().localizedDescription;
  for (const auto& [what, fields] : fieldSets()) {
    pg::PgBinaryArray texts(pg::PgBinaryArray::Element::text);
    texts.addText(fieldsText(fields));
    auto stored = connected.value()->queryBinary("SELECT ($1::text[])[1]::jsonb::text",
                                                 {std::move(texts).take()});
    ASSERT_TRUE(stored) << what << ": " << stored.error().localizedDescription;
    EXPECT_EQ(parseFieldsText(stored->view(0, 0)), fields) << what << ": " << stored->text(0, 0);
  }
}

}  // namespace
}  // namespace platform
