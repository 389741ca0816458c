/*
 * Checks how predicates turn into SQL text with placeholders plus a separate list of values, and
 * when two predicates may share one text. Two of the tests walk a table of cases, compile each
 * against the same small entity and name the failing case through `what`. The shape test ties
 * three calls together: hasSameShape, compile and appendBoundValues have to agree with each other.
 * The last test covers a key the entity doesn't have.
 */
#include "platform/store/predicate.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

// `track` and `name` are the only declared keys, yet objectID compiles against this entity as
// well.
const EntityDescription kFix("Fix", {AttributeDescription::integer64("track"),
                                     AttributeDescription::string("name")});

// The text is compared character by character, so quoting, spaces and parentheses are part of what
// is fixed here. Values stand in the order of their placeholders: in the AND case the first ?
// takes 1 and the second takes "x".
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

// Predicates of one shape share their SQL; only the bound values differ.
TEST(PredicateTest, SameShapeMeansSameSqlAndBoundValuesFollowCompile) {
  const auto equalTrack = [](std::int64_t t) {
    return Predicate::equal("track", Value::integer(t));
  };
  struct Row {
    const char* what;
    Predicate a;
    Predicate b;
    bool sameShape;
  };
  // A pair has the same shape when only values differ. IN (1, 2) and IN (3, 4) both compile to
  // (?,?), but IN (1) and IN (1, 1) need one and two placeholders, though they match the same
  // rows. A null value turns "= ?" into IS NULL with nothing to bind, so it changes the shape too.
  // The order inside AND counts, because the bound values follow it.
  const Row rows[] = {
      {"equal, other value", equalTrack(1), equalTrack(2), true},
      {"equal, other key", equalTrack(1), Predicate::equal("name", Value::integer(1)), false},
      {"equal, absent value", equalTrack(1), Predicate::equal("track", Value::null()), false},
      {"in, other values", Predicate::in("track", {Value::integer(1), Value::integer(2)}),
       Predicate::in("track", {Value::integer(3), Value::integer(4)}), true},
      {"in, another count", Predicate::in("track", {Value::integer(1)}),
       Predicate::in("track", {Value::integer(1), Value::integer(1)}), false},
      {"in of nothing", Predicate::in("track", {}), Predicate::in("track", {Value::integer(1)}),
       false},
      {"equal or in", equalTrack(1), Predicate::in("track", {Value::integer(1)}), false},
      {"and, other values",
       Predicate::andPredicate({equalTrack(1), Predicate::equal("name", Value::text("x"))}),
       Predicate::andPredicate({equalTrack(2), Predicate::equal("name", Value::text("y"))}), true},
      {"and, other order",
       Predicate::andPredicate({equalTrack(1), Predicate::equal("name", Value::text("x"))}),
       Predicate::andPredicate({Predicate::equal("name", Value::text("x")), equalTrack(1)}), false},
      {"and, another count", Predicate::andPredicate({equalTrack(1)}),
       Predicate::andPredicate({equalTrack(1), equalTrack(1)}), false},
      {"true", Predicate::truePredicate(), Predicate::truePredicate(), true},
      // The same SQL by chance is not the same shape: it is merely compiled again.
      {"true or an empty and", Predicate::truePredicate(), Predicate::andPredicate({}), false},
  };
  for (const auto& row : rows) {
    const auto a = row.a.compile(kFix);
    const auto b = row.b.compile(kFix);
    ASSERT_TRUE(a && b) << row.what;
    // Asked both ways round, since the answer must not depend on which predicate comes first.
    EXPECT_EQ(row.a.hasSameShape(row.b), row.sameShape) << row.what;
    EXPECT_EQ(row.b.hasSameShape(row.a), row.sameShape) << row.what;
    // Checked in one direction only: equal shapes must give equal SQL, or values would be bound to
    // the wrong text, while unequal shapes may still compile to the same SQL.
    if (row.sameShape) {
      EXPECT_EQ(a->sql, b->sql) << row.what;
    }
    for (const auto* p : {&row.a, &row.b}) {
      std::vector<const Value*> bound;
      p->appendBoundValues(bound);
      // Whoever reuses the SQL of an earlier predicate gets the new values from appendBoundValues
      // alone, so its order must be that of compile(). For the first AND pair that means 1, "x"
      // for one side and 2, "y" for the other.
      const auto compiled = p->compile(kFix);
      std::vector<Value> values;
      // The pointers are followed before comparing; comparing them directly would compare
      // addresses.
      for (const Value* v : bound) values.push_back(*v);
      EXPECT_EQ(values, compiled->values) << row.what;
    }
  }
}

// A column name can't be bound like a value and has to stand in the SQL text, so a key the entity
// doesn't know must stop the compile. The bad key sits second inside an AND, which shows that an
// error in a nested term fails the whole predicate.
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
