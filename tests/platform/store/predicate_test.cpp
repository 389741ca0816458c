#include "platform/store/predicate.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

const EntityDescription kFix("Fix", {AttributeDescription::integer64("track"),
                                     AttributeDescription::string("name")});

TEST(PredicateTest, CompilesToSqlWithBoundValues) {
  struct Row {
    const char* what;
    Predicate predicate;
    std::string sql;
    std::vector<Value> values;
  };
  const Row rows[] = {
      // TRUE matches every row
      {"true", Predicate::truePredicate(), "1", {}},
      // == binds its value
      {"equal",
       Predicate::equal("track", Value::integer(5)),
       "(\"track\" = ?)",
       {Value::integer(5)}},
      // == absent is IS NULL, nothing bound
      {"equal null", Predicate::equal("name", Value::null()), "(\"name\" IS NULL)", {}},
      // IN binds every value in order
      {"in",
       Predicate::in("track", {Value::integer(1), Value::integer(2)}),
       "(\"track\" IN (?,?))",
       {Value::integer(1), Value::integer(2)}},
      // IN of nothing matches nothing
      {"empty in", Predicate::in("track", {}), "0", {}},
      // AND nests and keeps the value order
      {"and",
       Predicate::andPredicate({Predicate::equal("track", Value::integer(1)),
                                Predicate::equal("name", Value::text("x"))}),
       "((\"track\" = ?) AND (\"name\" = ?))",
       {Value::integer(1), Value::text("x")}},
      // objectID is every entity's key
      {"objectID",
       Predicate::equal("objectID", Value::integer(9)),
       "(\"objectID\" = ?)",
       {Value::integer(9)}},
  };
  for (const auto& row : rows) {
    auto compiled = row.predicate.compile(kFix);
    ASSERT_TRUE(compiled) << row.what;
    EXPECT_EQ(compiled->sql, row.sql) << row.what;
    EXPECT_EQ(compiled->values, row.values) << row.what;
  }
}

TEST(PredicateTest, UnknownKeyIsAnErrorNotSql) {
  auto compiled =
      Predicate::andPredicate(
          {Predicate::truePredicate(), Predicate::equal("track\" OR 1=1 --", Value::integer(1))})
          .compile(kFix);
  ASSERT_FALSE(compiled);
  EXPECT_EQ(compiled.error().code, StoreError::Code::unknownEntity);
}

}  // namespace
}  // namespace platform
