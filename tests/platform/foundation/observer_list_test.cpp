#include "platform/foundation/observer_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/subscription.hpp"

namespace platform {
namespace {

// An observer that writes its name into the shared log when told; `onTold` runs after that.
struct NamedObserver {
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> onTold;
  void tell() {
    log->push_back(name);
    if (onTold) onTold();
  }
};

class ObserverListTest : public ::testing::Test {
 protected:
  std::shared_ptr<NamedObserver> observer(std::string name) {
    return std::make_shared<NamedObserver>(NamedObserver{std::move(name), &log, {}});
  }
  void deliver() {
    list->forEach([](NamedObserver& observer) { observer.tell(); });
  }

  std::vector<std::string> log;
  std::unique_ptr<ObserverList<NamedObserver>> list =
      std::make_unique<ObserverList<NamedObserver>>();
};

TEST_F(ObserverListTest, TellsInRegistrationOrderUntilEachTokenEnds) {
  auto a = observer("a");
  auto b = observer("b");
  auto c = observer("c");
  Subscription first = list->add(a);
  Subscription second = list->add(b);
  Subscription third = list->add(c);
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

  log.clear();
  first.cancel();
  first.cancel();  // ended already: nothing
  { Subscription ending = std::move(second); }
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"c"});
  EXPECT_EQ(list->size(), 1u);
}

TEST_F(ObserverListTest, AnObjectAddedTwiceIsOneEntryToldOnceUntilItsLastTokenEnds) {
  auto a = observer("a");
  auto b = observer("b");
  Subscription first = list->add(a);
  Subscription other = list->add(b);
  Subscription again = list->add(a);  // listed already: keeps its place
  EXPECT_EQ(list->size(), 2u);
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  again.cancel();  // the first token still names the entry
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  // Known by ownership, not by pointer: an aliasing pointer to it is the same object, and its
  // token names the same entry.
  log.clear();
  const std::shared_ptr<NamedObserver> alias(a, a.get());
  Subscription aliased = list->add(alias);
  EXPECT_EQ(list->size(), 2u);
  first.cancel();
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  log.clear();
  aliased.cancel();  // the last token of the entry
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
}

TEST_F(ObserverListTest, TheObjectStaysListedWhicheverTokenTheCallerKeeps) {
  // Each row runs steps on one observer, `a`, whose owner keeps a member token (as
  // `member_ = subject.add(self)` does) and may keep other tokens beside it.
  enum class Step {
    assignAdd,     // member = list.add(a)
    keepAdd,       // another token of list.add(a), kept beside the member
    takeOut,       // list.remove(a)
    endMember,     // member.cancel()
    endKept,       // every kept token ends
    release,       // the last owner of `a` lets go (its tokens live on)
    addNewObject,  // a new object takes the name `a`, and member = list.add(a)
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool listed;  // whether `a` (the last object of that name) hears a delivery
  };
  using enum Step;
  const Case cases[] = {
      {"member_ = add(a) twice", {assignAdd, assignAdd}, true},
      {"member_ = add(a) three times", {assignAdd, assignAdd, assignAdd}, true},
      {"member_ = add(a) twice, then the member ends", {assignAdd, assignAdd, endMember}, false},
      {"a kept token, then member_ = add(a)", {keepAdd, assignAdd}, true},
      {"a kept token and the member, the kept one ends", {keepAdd, assignAdd, endKept}, true},
      {"a kept token and the member, both end", {keepAdd, assignAdd, endKept, endMember}, false},
      {"add, takeOut, add into the member", {assignAdd, takeOut, assignAdd}, true},
      {"add kept, takeOut, add into the member, the old token ends",
       {keepAdd, takeOut, assignAdd, endKept},
       true},
      {"add, remove", {assignAdd, takeOut}, false},
      {"add twice, remove: every token ends nothing", {assignAdd, keepAdd, takeOut}, false},
      {"freed while listed", {assignAdd, release}, false},
      {"freed, a new object at its place", {keepAdd, release, addNewObject, endKept}, true},
      {"freed with two tokens, a new object added twice",
       {assignAdd, keepAdd, release, addNewObject, addNewObject, endKept},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list = std::make_unique<ObserverList<NamedObserver>>();
    auto a = observer("a");
    auto b = observer("b");  // listed throughout, after `a`
    Subscription member;
    std::vector<Subscription> kept;
    Subscription tokenB = list->add(b);
    for (Step step : c.steps) {
      switch (step) {
        case assignAdd:
          member = list->add(a);
          break;
        case keepAdd:
          kept.push_back(list->add(a));
          break;
        case takeOut:
          list->remove(a);
          break;
        case endMember:
          member.cancel();
          break;
        case endKept:
          kept.clear();
          break;
        case release:
          a.reset();
          break;
        case addNewObject:
          a = observer("a");
          member = list->add(a);
          break;
      }
    }
    log.clear();
    deliver();
    const bool toldA = std::count(log.begin(), log.end(), "a") == 1;
    EXPECT_EQ(toldA, c.listed) << "told: " << log.size();
    EXPECT_LE(std::count(log.begin(), log.end(), "a"), 1) << "told once at most";
    EXPECT_EQ(std::count(log.begin(), log.end(), "b"), 1);
    EXPECT_EQ(list->size(), c.listed ? 2u : 1u);
  }
}

TEST_F(ObserverListTest, RemoveTakesOutTheObjectAndItsTokenThenEndsNothing) {
  auto a = observer("a");
  auto b = observer("b");
  auto stranger = observer("stranger");
  Subscription tokenA = list->add(a);
  Subscription tokenB = list->add(b);
  list->remove(stranger);  // not listed: nothing
  list->remove(a);
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"b"});

  log.clear();
  Subscription readded = list->add(a);  // a new entry, at the end
  tokenA.cancel();                      // the removed entry's token does not end the new one
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(ObserverListTest, HoldsObserversWeaklyAndNeverCallsADestroyedOne) {
  auto gone = observer("gone");
  std::weak_ptr<NamedObserver> watch = gone;
  Subscription token = list->add(gone);
  gone.reset();  // its token is still alive
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(list->size(), 0u);
  deliver();
  EXPECT_TRUE(log.empty());
}

TEST_F(ObserverListTest, SubscriptionsEndedOrMadeDuringADeliveryTakeEffectAtOnce) {
  // Ended by another during a delivery: not called afterwards. Made during it: first hears the
  // next one.
  auto a = observer("a");
  auto b = observer("b");
  auto late = observer("late");
  Subscription tokenA = list->add(a);
  Subscription tokenB = list->add(b);
  Subscription tokenLate;
  a->onTold = [&] {
    tokenB.cancel();
    tokenLate = list->add(late);
    tokenA.cancel();
  };
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"a"});

  log.clear();
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"late"});
}

TEST_F(ObserverListTest, AnObserverDestroyedDuringADeliveryIsNotCalled) {
  auto a = observer("a");
  auto b = observer("b");
  Subscription tokenA = list->add(a);
  Subscription tokenB = list->add(b);
  a->onTold = [&] { b.reset(); };  // the last owner lets go; its token lives on
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"a"});
}

TEST_F(ObserverListTest, AnObserverIsKeptAliveForItsOwnCall) {
  auto a = observer("a");
  Subscription token = list->add(a);
  std::weak_ptr<NamedObserver> watch = a;
  bool aliveAfterRelease = false;
  a->onTold = [&] {
    a.reset();
    aliveAfterRelease = !watch.expired();
  };
  deliver();
  EXPECT_TRUE(aliveAfterRelease);
  EXPECT_TRUE(watch.expired());
}

TEST_F(ObserverListTest, TokensOutliveTheListAndTheListMayGoDuringItsDelivery) {
  auto a = observer("a");
  auto b = observer("b");
  Subscription tokenA = list->add(a);
  Subscription tokenB = list->add(b);
  a->onTold = [&] { list.reset(); };
  deliver();  // reached through a copy of the pointer the test no longer holds
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  tokenA.cancel();  // the list is gone: nothing
}

TEST(SubscriptionTest, MovingHandsTheSubscriptionOverAndAssigningEndsTheOldOne) {
  ObserverList<int> list;
  auto one = std::make_shared<int>(1);
  auto two = std::make_shared<int>(2);
  Subscription first = list.add(one);
  Subscription moved = std::move(first);
  first.cancel();  // moved from: ends nothing
  EXPECT_EQ(list.size(), 1u);
  moved = list.add(two);  // the subscription of `one` ends here
  std::vector<int> heard;
  list.forEach([&](int& value) { heard.push_back(value); });
  EXPECT_EQ(heard, std::vector<int>{2});
}

}  // namespace
}  // namespace platform
