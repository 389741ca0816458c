// Batches travel as binary arrays: each element type, NULLs and the values text forms find
// awkward reach the server as they were, read back in the server's own text form.

#include "platform/cloud/pg_binary_array.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/cloud/pg_connection.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"

namespace platform::pg {
namespace {

using Element = PgBinaryArray::Element;

/// The server's text of each element (none for NULL), in order.
std::vector<std::optional<std::string>> elementsOnServer(PgConnection& c, const char* type,
                                                         PgBinaryArray array) {
  auto rows = c.queryBinary(std::string("SELECT x::text FROM unnest($1::") + type +
                                "[]) WITH ORDINALITY AS a(x, n) ORDER BY n",
                            {std::move(array).take()});
  EXPECT_TRUE(rows) << rows.error().localizedDescription;
  std::vector<std::optional<std::string>> out;
  for (int i = 0; rows && i < rows->rows(); ++i) {
    out.push_back(rows->isNull(i, 0) ? std::nullopt : std::optional(rows->text(i, 0)));
  }
  return out;
}

TEST(PgBinaryArrayTest, EveryElementTypeReachesTheServerAsItWas) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("arrays");
  auto connected = PgConnection::connect(ConnectionString::parse(account.connectionString).value());
  ASSERT_TRUE(connected) << connected.error().localizedDescription;
  PgConnection& c = *connected.value();
  using Texts = std::vector<std::optional<std::string>>;
  struct Row {
    const char* what;
    Element element;
    const char* type;
    std::function<void(PgBinaryArray&)> fill;
    Texts expected;
  };
  const std::vector<Row> rows = {
      // texts the text array form would have to quote or escape, empty, multi-byte, and NULL
      {"texts",
       Element::text,
       "text",
       [](PgBinaryArray& a) {
         a.addText("plain");
         a.addText("");
         a.addText("a \"quoted\", {braced}\\ NULL\ttab\nline");
         a.addNull();
         a.addText("Straße ✓");
       },
       {"plain", "", "a \"quoted\", {braced}\\ NULL\ttab\nline", std::nullopt, "Straße ✓"}},
      // doubles at the edges of the format, signed zero and the non-finite ones
      {"doubles",
       Element::float8,
       "float8",
       [](PgBinaryArray& a) {
         a.addFloat8(48.0000001);
         a.addFloat8(-0.0);
         a.addFloat8(5e-324);
         a.addFloat8(std::numeric_limits<double>::max());
         a.addFloat8(std::nan(""));
         a.addFloat8(-std::numeric_limits<double>::infinity());
         a.addNull();
       },
       {"48.0000001", "-0", "5e-324", "1.7976931348623157e+308", "NaN", "-Infinity", std::nullopt}},
      // the extremes of 64 bits, whose bytes are all set or none
      {"integers",
       Element::int64,
       "bigint",
       [](PgBinaryArray& a) {
         a.addInt64(std::numeric_limits<std::int64_t>::min());
         a.addInt64(-1);
         a.addInt64(0);
         a.addInt64(std::numeric_limits<std::int64_t>::max());
       },
       {"-9223372036854775808", "-1", "0", "9223372036854775807"}},
      {"booleans",
       Element::boolean,
       "boolean",
       [](PgBinaryArray& a) {
         a.addBoolean(true);
         a.addNull();
         a.addBoolean(false);
       },
       {"true", std::nullopt, "false"}},
      // an array with nothing in it has no dimension in the wire format
      {"empty", Element::text, "text", [](PgBinaryArray&) {}, {}},
  };
  for (const auto& row : rows) {
    PgBinaryArray array(row.element);
    row.fill(array);
    EXPECT_EQ(array.size(), row.expected.size()) << row.what;
    EXPECT_EQ(elementsOnServer(c, row.type, std::move(array)), row.expected) << row.what;
  }
}

TEST(PgBinaryArrayTest, AnArrayOfAnotherElementTypeIsRefusedByTheServer) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("arrays_wrong");
  auto connected = PgConnection::connect(ConnectionString::parse(account.connectionString).value());
  ASSERT_TRUE(connected);
  PgBinaryArray numbers(Element::int64);
  numbers.addInt64(1);
  auto refused =
      connected.value()->queryBinary("SELECT cardinality($1::text[])", {std::move(numbers).take()});
  EXPECT_FALSE(refused);
  // and the connection stays usable
  EXPECT_TRUE(connected.value()->execute("SELECT 1"));
}

}  // namespace
}  // namespace platform::pg
