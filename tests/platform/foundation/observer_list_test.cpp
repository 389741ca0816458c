#include "platform/foundation/observer_list.hpp"

#include <gtest/gtest.h>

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

TEST_F(ObserverListTest, AnObjectAddedTwiceIsOneEntryToldOnce) {
  auto a = observer("a");
  auto b = observer("b");
  Subscription first = list->add(a);
  Subscription other = list->add(b);
  Subscription again = list->add(a);  // listed already: keeps its place
  EXPECT_EQ(list->size(), 2u);
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  again.cancel();  // the second add made nothing, so its token ends nothing
  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  // Known by ownership, not by pointer: an aliasing pointer to it is the same object.
  log.clear();
  const std::shared_ptr<NamedObserver> alias(a, a.get());
  Subscription aliased = list->add(alias);
  first.cancel();
  deliver();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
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
