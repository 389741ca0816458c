/*
 * Checks a set of options that runs registered reactions when it is assigned. Insertion and
 * removal reactions are matched against exactly the members that one assignment added or removed,
 * while change and empty reactions also answer an assignment that alters nothing. A reaction is
 * either eternal or dropped after its first run.
 */
#include "app/core/set_actor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"

namespace korvane {
namespace {

enum class Option { a, b, c };
using Actor = SetActor<Option>;
using Set = Actor::Set;

class SetActorTest : public ::testing::Test {
 protected:
  void on(Actor::Action action, Actor::ExecutionType type, std::string name) {
    actor.addReaction(std::move(action), type, [this, name] { log.push_back(name); });
  }
  // Declared before the actor, so it is built first and destroyed last.
  platform::testing::TaskEnvironment env;  // the actor asserts the main thread
  Actor actor;
  std::vector<std::string> log;
};

TEST_F(SetActorTest, InsertionMatchesExactlyTheAddedMembers) {
  on(Actor::OnInsertion{{Option::a}}, Actor::ExecutionType::eternal, "a");
  on(Actor::OnInsertion{{Option::b}}, Actor::ExecutionType::eternal, "b");
  on(Actor::OnInsertion{{Option::a, Option::b}}, Actor::ExecutionType::eternal, "ab");
  on(Actor::OnInsertion{{}}, Actor::ExecutionType::eternal, "none");

  actor.insert(Option::a);  // {a} added
  actor.insert(Option::a);  // nothing added: only the empty-set reaction
  actor.setOptions({});
  actor.setOptions({Option::b, Option::a});  // both at once: only the two-member reaction
  EXPECT_EQ(log, (std::vector<std::string>{"a", "none", "none", "ab"}));
}

TEST_F(SetActorTest, RemovalChangeAndEmpty) {
  on(Actor::OnRemoval{{Option::a}}, Actor::ExecutionType::eternal, "-a");
  on(Actor::OnChange{}, Actor::ExecutionType::eternal, "change");
  on(Actor::OnEmpty{}, Actor::ExecutionType::eternal, "empty");
  actor.insert(Option::a);
  actor.remove(Option::a);
  actor.remove(Option::a);  // an assignment all the same
  // Within one assignment the order follows the kind of reaction and not registration: "-a" was
  // added first, yet it runs after "change" and "empty". The last remove takes nothing away, so
  // "-a" stays silent.
  EXPECT_EQ(log, (std::vector<std::string>{"change", "change", "empty", "-a", "change", "empty"}));
}

TEST_F(SetActorTest, OnceRunsOnceEternalEveryTime) {
  on(Actor::OnInsertion{{Option::a}}, Actor::ExecutionType::once, "once");
  on(Actor::OnInsertion{{Option::a}}, Actor::ExecutionType::eternal, "eternal");
  for (int i = 0; i < 2; ++i) {
    actor.insert(Option::a);
    actor.remove(Option::a);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"once", "eternal", "eternal"}));
  // The one-time reaction is removed from the list once it has run, not merely skipped.
  EXPECT_EQ(actor.reactions().size(), 1u);
}

TEST_F(SetActorTest, AddingDoesNotRunEvenWhenTheConditionHolds) {
  actor.insert(Option::a);
  on(Actor::OnChange{}, Actor::ExecutionType::eternal, "change");
  EXPECT_TRUE(log.empty());
}

TEST_F(SetActorTest, NestedAssignmentRunsItsOwnUpdateOnly) {
  // The block inserts b: that nested assignment inserts {b}, not {a}, so "a" runs once.
  actor.addReaction(Actor::OnInsertion{{Option::a}}, Actor::ExecutionType::eternal, [this] {
    // Logged before the nested insert, so "a" comes ahead of "b". Had the nested update compared
    // with the set from before the outer insert, it would have seen {a, b} added and "b" would not
    // have matched.
    log.push_back("a");
    actor.insert(Option::b);
  });
  on(Actor::OnInsertion{{Option::b}}, Actor::ExecutionType::eternal, "b");
  actor.insert(Option::a);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(actor.options().contains(Option::b));
}

TEST(OrderedSetTest, KeepsArrivalOrderAndComparesAsASet) {
  Set s;
  s.insert(Option::c);
  s.insert(Option::a);
  s.insert(Option::c);
  // Inserting c again neither duplicates it nor moves it behind a.
  EXPECT_EQ(*s.begin(), Option::c);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s, (Set{Option::a, Option::c}));
  EXPECT_NE(s, (Set{Option::a}));
}

}  // namespace
}  // namespace korvane
