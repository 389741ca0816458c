#include "app/core/observable.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

// A subscriber is any object; what it received is recorded in `log`.
struct Screen {
  std::string name;
};

class ObservableTest : public ::testing::Test {
 protected:
  std::shared_ptr<Observable<int>> stream = Observable<int>::create();
  std::vector<std::string> log;

  Observable<int>::Handler recordAs(const std::string& name) {
    return [this, name](const int& value) { log.push_back(name + ":" + std::to_string(value)); };
  }
};

TEST_F(ObservableTest, DeliversInSubscriptionOrderAndStoresTheValue) {
  auto first = std::make_shared<Screen>();
  auto second = std::make_shared<Screen>();
  stream->subscribe(first, recordAs("first"));
  stream->subscribe(second, recordAs("second"));
  stream->notify(7);
  EXPECT_EQ(log, (std::vector<std::string>{"first:7", "second:7"}));
  EXPECT_EQ(stream->value(), 7);
}

TEST_F(ObservableTest, SubscribingAgainReplacesAndMovesToTheEnd) {
  auto first = std::make_shared<Screen>();
  auto second = std::make_shared<Screen>();
  stream->subscribe(first, recordAs("old"));
  stream->subscribe(second, recordAs("second"));
  stream->subscribe(first, recordAs("new"));
  EXPECT_EQ(stream->subscriptionCount(), 2u);
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"second:1", "new:1"}));
}

TEST_F(ObservableTest, GoneSubscriberIsSkippedAndPrunedOnlyByAPublication) {
  auto gone = std::make_shared<Screen>();
  stream->subscribe(gone, recordAs("gone"));
  gone.reset();
  // Subscribing someone else keeps the gone entry until the next publication.
  auto other = std::make_shared<Screen>();
  stream->subscribe(other, recordAs("other"));
  EXPECT_EQ(stream->subscriptionCount(), 2u);
  stream->notify(3);
  EXPECT_EQ(log, (std::vector<std::string>{"other:3"}));
  EXPECT_EQ(stream->subscriptionCount(), 1u);
}

TEST_F(ObservableTest, StreamDoesNotKeepItsSubscriberAlive) {
  auto screen = std::make_shared<Screen>();
  std::weak_ptr<Screen> watch = screen;
  stream->subscribe(screen, recordAs("screen"));
  screen.reset();
  EXPECT_TRUE(watch.expired());
  stream->notify(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(stream->subscriptionCount(), 0u);
}

TEST_F(ObservableTest, NotifyImmediatelyDeliversOnlyAStoredValue) {
  auto screen = std::make_shared<Screen>();
  stream->subscribe(screen, true, recordAs("screen"));  // never published: nothing yet
  EXPECT_TRUE(log.empty());
  stream->notify(4);
  EXPECT_EQ(log, (std::vector<std::string>{"screen:4"}));

  // A stream created with a value (the map type of a saved trip) hands it over at once.
  auto mapType = Observable<int>::create(5);
  auto map = std::make_shared<Screen>();
  mapType->subscribe(map, true, recordAs("map"));
  EXPECT_EQ(log.back(), "map:5");
}

TEST_F(ObservableTest, OnceSubscriptionEndsAfterOnePublication) {
  auto screen = std::make_shared<Screen>();
  stream->subscribe(screen, ObservableSubscriptionType::once, false, recordAs("once"));
  stream->notify(1);
  stream->notify(2);
  EXPECT_EQ(log, (std::vector<std::string>{"once:1"}));
  EXPECT_EQ(stream->subscriptionCount(), 0u);
}

TEST_F(ObservableTest, EmptyValueIsStoredCallsNobodyAndStillEndsOnceSubscriptions) {
  auto always = std::make_shared<Screen>();
  auto once = std::make_shared<Screen>();
  stream->subscribe(always, recordAs("always"));
  stream->subscribe(once, ObservableSubscriptionType::once, false, recordAs("once"));
  stream->notify(9);
  log.clear();
  stream->subscribe(once, ObservableSubscriptionType::once, false, recordAs("once"));
  stream->notify(std::nullopt);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(stream->value().has_value());
  EXPECT_EQ(stream->subscriptionCount(), 1u);  // only `always` is left
  stream->notify(10);
  EXPECT_EQ(log, (std::vector<std::string>{"always:10"}));
}

TEST_F(ObservableTest, SubscriptionMadeDuringAPublicationStartsWithTheNextOne) {
  auto publisher = std::make_shared<Screen>();
  auto lateDefault = std::make_shared<Screen>();
  auto lateOnce = std::make_shared<Screen>();
  stream->subscribe(publisher, [&](const int& value) {
    log.push_back("publisher:" + std::to_string(value));
    if (value == 1) {
      stream->subscribe(lateDefault, recordAs("lateDefault"));
      stream->subscribe(lateOnce, ObservableSubscriptionType::once, false, recordAs("lateOnce"));
    }
  });
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"publisher:1"}));
  EXPECT_EQ(stream->subscriptionCount(), 3u);  // the one-time subscription was not dropped
  stream->notify(2);
  stream->notify(3);
  EXPECT_EQ(log, (std::vector<std::string>{"publisher:1", "publisher:2", "lateDefault:2",
                                           "lateOnce:2", "publisher:3", "lateDefault:3"}));
}

TEST_F(ObservableTest, UnsubscribedDuringAPublicationIsNotCalledAnyMore) {
  auto first = std::make_shared<Screen>();
  auto second = std::make_shared<Screen>();
  stream->subscribe(first, [&](const int&) {
    log.push_back("first");
    stream->unsubscribe(second);
  });
  stream->subscribe(second, recordAs("second"));
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(stream->subscriptionCount(), 1u);
}

TEST_F(ObservableTest, NestedPublicationCallsAOnceSubscriptionOnlyOnce) {
  auto republisher = std::make_shared<Screen>();
  auto once = std::make_shared<Screen>();
  stream->subscribe(republisher, [&](const int& value) {
    if (value == 1) stream->notify(2);
  });
  stream->subscribe(once, ObservableSubscriptionType::once, false, recordAs("once"));
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"once:2"}));
  EXPECT_EQ(stream->value(), 2);
}

TEST_F(ObservableTest, UnsubscribeRemovesOnlyThatSubscriber) {
  auto first = std::make_shared<Screen>();
  auto second = std::make_shared<Screen>();
  stream->subscribe(first, recordAs("first"));
  stream->subscribe(second, recordAs("second"));
  stream->unsubscribe(first);
  stream->notify(5);
  EXPECT_EQ(log, (std::vector<std::string>{"second:5"}));
}

TEST(SignalObservableTest, SignalReachesItsFollowers) {
  auto appearance = SignalObservable::create();
  auto speedometer = std::make_shared<int>(0);
  int calls = 0;
  appearance->subscribe(speedometer, [&](const std::monostate&) { ++calls; });
  appearance->notify(std::monostate{});
  appearance->notify(std::monostate{});
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace korvane
