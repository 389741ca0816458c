/*
 * Exercises the SQLite wrapper against a real database file: binding and stepping, the error state
 * of a statement, the statement cache, transactions and the data version. The rules on argument
 * types are settled at compile time, before a test runs. For the rest, the fixture opens a new
 * file with one table for each test, and the tests prepare statements on that connection. Failures
 * are read from return values and from the statement itself.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/store/database.hpp"
#include "platform/store/transaction.hpp"
#include "store_test_support.hpp"

namespace platform {
namespace {

// Binders accept exact types only: anything that would narrow or widen silently is refused
// at compile time.
template <typename V>
concept BindsInt64 = requires(Statement s, V v) {
  // The body is only checked for whether it would compile and never runs, so a refused type makes
  // the concept false instead of breaking the build.
  s.bindInt64(0, v);
};
template <typename V>
concept BindsDouble = requires(Statement s, V v) {
  s.bindDouble(0, v);
};
template <typename V>
concept BindsText = requires(Statement s, V v) {
  s.bindText(0, v);
};
// Even int, which would widen without loss, is refused; this is why the tests write
// std::int64_t{7} and not 7.
static_assert(BindsInt64<std::int64_t> && !BindsInt64<int> && !BindsInt64<unsigned> &&
              !BindsInt64<std::uint64_t> && !BindsInt64<double> && !BindsInt64<bool>);
// A double holds whole numbers exactly only up to 2^53, so an int64 must not slip in unnoticed.
static_assert(BindsDouble<double> && !BindsDouble<float> && !BindsDouble<std::int64_t> &&
              !BindsDouble<int>);
static_assert(BindsText<std::string> && BindsText<std::string_view> && BindsText<const char*> &&
              !BindsText<char> && !BindsText<int>);

class SqliteWrapperTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use `db` without
  // checking it.
  void SetUp() override {
    auto opened = Database::open(folder.file("w.sqlite"), Database::OpenMode::readWriteCreate);
    ASSERT_TRUE(opened);
    db = std::move(opened.value());
    ASSERT_TRUE(db->execute("CREATE TABLE t (a INTEGER, b REAL, c TEXT)"));
  }
  // Counts on the same connection, so uncommitted rows would show up too; a count of 0 after a
  // dropped transaction really means rollback.
  std::int64_t rows() { return *db->queryValue("SELECT count(*) FROM t")->integerValue(); }

  // Declared before `db` so that it is destroyed after it: the database goes first, then the
  // folder holding its file.
  store_test::TemporaryFolder folder;
  std::unique_ptr<Database> db;
};

TEST_F(SqliteWrapperTest, StepTellsNoMoreRowsFromFailure) {
  Statement insert = db->prepare("INSERT INTO t VALUES (?, ?, ?)");
  // Parameters count from 0 here, as columns do, while SQLite's own parameter numbers start at 1.
  insert.bindInt64(0, std::int64_t{7});
  insert.bindDouble(1, 2.5);
  insert.bindText(2, std::string("it's \"quoted\"; DROP TABLE t"));
  EXPECT_TRUE(insert.run());
  EXPECT_TRUE(insert.succeeded());

  Statement select = db->prepare("SELECT a, b, c FROM t");
  ASSERT_EQ(select.step(), StepResult::row);
  EXPECT_EQ(select.columnInt64(0), 7);
  EXPECT_EQ(select.columnDouble(1), 2.5);
  EXPECT_EQ(select.columnText(2), "it's \"quoted\"; DROP TABLE t");
  EXPECT_EQ(select.step(), StepResult::done);  // no more rows: not an error
  EXPECT_TRUE(select.succeeded());

  // SQL that doesn't compile still yields a Statement: an invalid one that answers error to each
  // step and keeps SQLite's message.
  Statement broken = db->prepare("SELECT nope FROM t");
  EXPECT_FALSE(broken.isValid());
  EXPECT_EQ(broken.step(), StepResult::error);
  EXPECT_FALSE(broken.succeeded());
  EXPECT_NE(broken.errorMessage().find("nope"), std::string::npos);
}

TEST_F(SqliteWrapperTest, StatementGoesInertAfterAnError) {
  ASSERT_TRUE(db->execute("CREATE TABLE u (x INTEGER NOT NULL)"));
  Statement insert = db->prepare("INSERT INTO u VALUES (?)");
  // Binding null is accepted; the NOT NULL column makes the step fail.
  insert.bindNull(0);
  EXPECT_EQ(insert.step(), StepResult::error);
  // Later binds and steps do nothing and keep answering the error.
  insert.bindInt64(0, std::int64_t{1});
  EXPECT_EQ(insert.step(), StepResult::error);
  EXPECT_FALSE(insert.isValid());
  // Still empty, so the 1 bound after the failure was not inserted.
  EXPECT_EQ(*db->queryValue("SELECT count(*) FROM u")->integerValue(), 0);
  // Binding a parameter that does not exist fails the statement too.
  Statement extra = db->prepare("INSERT INTO u VALUES (?)");
  // The statement has one parameter, index 0, so index 3 fails at the bind, before any step.
  extra.bindInt64(3, std::int64_t{1});
  EXPECT_FALSE(extra.isValid());
  EXPECT_EQ(extra.step(), StepResult::error);
}

TEST_F(SqliteWrapperTest, CachedStatementIsResetOnEveryHandOut) {
  for (std::int64_t i = 0; i < 3; ++i) {
    // Each `s` ends with its pass through the loop, which frees the cached statement for the next
    // one. The rows 0, 1 and 2 are read below.
    Statement s = db->cachedStatement("INSERT INTO t (a) VALUES (?)");
    s.bindInt64(0, i);
    EXPECT_TRUE(s.run());
  }
  EXPECT_EQ(rows(), 3);
  // A cached statement in use is not handed out twice.
  Statement outer = db->cachedStatement("SELECT a FROM t ORDER BY a");
  ASSERT_EQ(outer.step(), StepResult::row);
  Statement inner = db->cachedStatement("SELECT a FROM t ORDER BY a");
  ASSERT_EQ(inner.step(), StepResult::row);
  ASSERT_EQ(outer.step(), StepResult::row);
  EXPECT_EQ(outer.columnInt64(0), 1);
  // Proves there are two statements: with a shared one, the second step of `outer` would have
  // moved `inner` on to 1 as well.
  EXPECT_EQ(inner.columnInt64(0), 0);
}

TEST_F(SqliteWrapperTest, TransactionRollsBackUnlessCommitted) {
  {
    // The braces end the Transaction's life before the rows are counted, as its destructor does
    // the rollback.
    Transaction t(*db);
    ASSERT_TRUE(t.begin().ok());
    ASSERT_TRUE(db->execute("INSERT INTO t (a) VALUES (1)"));
  }  // dropped without commit
  EXPECT_EQ(rows(), 0);
  {
    Transaction t(*db);
    ASSERT_TRUE(t.begin().ok());
    ASSERT_TRUE(db->execute("INSERT INTO t (a) VALUES (1)"));
    EXPECT_TRUE(t.commit().ok());
  }
  EXPECT_EQ(rows(), 1);
  EXPECT_FALSE(db->inTransaction());
}

// The data version is what tells a writer that nothing but itself wrote since it last looked:
// every commit moves it, in an attached file too, and nothing else does.
TEST_F(SqliteWrapperTest, DataVersionMovesWithEveryCommitAndNothingElse) {
  ASSERT_TRUE(db->execute("PRAGMA journal_mode = WAL"));
  const auto attached = folder.file("attached.sqlite");
  Statement attach = db->prepare("ATTACH DATABASE ? AS other");
  // ATTACH takes its file name as an expression, so the path can be bound and needs no quoting.
  attach.bindText(0, attached.string());
  ASSERT_TRUE(attach.run());
  ASSERT_TRUE(db->execute("CREATE TABLE other.u (a INTEGER)"));
  auto second = Database::open(attached, Database::OpenMode::readWrite);
  ASSERT_TRUE(second);
  EXPECT_NE(second.value()->serial(), db->serial());

  struct Row {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  // The cases run in order and build on each other. The third leaves a transaction open for the
  // fourth to commit, and the fifth leaves one open that the sixth reads in.
  const Row rows[] = {
      {"its own commit", [&] { ASSERT_TRUE(db->execute("INSERT INTO t (a) VALUES (1)")); }, true},
      {"its own rolled back write",
       [&] { ASSERT_TRUE(db->execute("BEGIN; INSERT INTO t (a) VALUES (2); ROLLBACK")); }, false},
      {"its own open write",
       [&] { ASSERT_TRUE(db->execute("BEGIN; INSERT INTO t (a) VALUES (3)")); }, false},
      {"its commit of that write", [&] { ASSERT_TRUE(db->execute("COMMIT")); }, true},
      {"another connection's commit, seen from the next transaction",
       [&] {
         ASSERT_TRUE(second.value()->execute("INSERT INTO u (a) VALUES (1)"));
         // BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN waits for the first
         // statement that needs it.
         ASSERT_TRUE(db->execute("BEGIN IMMEDIATE"));
       },
       true},
      {"a read", [&] { ASSERT_TRUE(db->queryValue("SELECT count(*) FROM other.u")); }, false},
  };
  for (const auto& row : rows) {
    const auto before = db->dataVersion();
    row.act();
    // Only whether the version changed is checked, not by how much.
    EXPECT_EQ(db->dataVersion() != before, row.moves) << row.what;
  }
  // Ends the transaction that the fifth case opened.
  ASSERT_TRUE(db->execute("COMMIT"));
}

// The outer quotes are added even to a plain name, and a quote inside is doubled, so a"b becomes
// "a""b".
TEST(QuoteIdentifierTest, DoublesInnerQuotes) {
  EXPECT_EQ(quoteIdentifier("RoutePoint"), "\"RoutePoint\"");
  EXPECT_EQ(quoteIdentifier("a\"b"), "\"a\"\"b\"");
}

}  // namespace
}  // namespace platform
