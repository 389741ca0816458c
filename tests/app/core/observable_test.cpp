#include "app/core/observable.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using platform::Subscription;

class ObservableTest : public ::testing::Test {
 protected:
  std::shared_ptr<Observable<int>> stream = Observable<int>::create();
  std::vector<std::string> log;

  Observable<int>::Handler recordAs(const std::string& name) {
    return [this, name](const int& value) { log.push_back(name + ":" + std::to_string(value)); };
  }
};

TEST_F(ObservableTest, DeliversInSubscriptionOrderAndStoresTheValue) {
  Subscription first = stream->subscribe(recordAs("first"));
  Subscription second = stream->subscribe(recordAs("second"));
  stream->notify(7);
  EXPECT_EQ(log, (std::vector<std::string>{"first:7", "second:7"}));
  EXPECT_EQ(stream->value(), 7);
}

TEST_F(ObservableTest, ASubscriptionEndsWithItsToken) {
  Subscription first = stream->subscribe(recordAs("first"));
  {
    Subscription passing = stream->subscribe(recordAs("passing"));
    EXPECT_EQ(stream->subscriptionCount(), 2u);
  }
  EXPECT_EQ(stream->subscriptionCount(), 1u);
  Subscription second = stream->subscribe(recordAs("second"));
  first.cancel();
  stream->notify(5);
  EXPECT_EQ(log, (std::vector<std::string>{"second:5"}));
}

TEST_F(ObservableTest, StartingWithTheCurrentValueDeliversOnlyAStoredValue) {
  Subscription screen =
      stream->subscribe(recordAs("screen"), ObservableStart::withCurrentValue);  // none yet
  EXPECT_TRUE(log.empty());
  stream->notify(4);
  EXPECT_EQ(log, (std::vector<std::string>{"screen:4"}));

  // A stream created with a value (the map type of a saved trip) hands it over at once.
  auto mapType = Observable<int>::create(5);
  Subscription map = mapType->subscribe(recordAs("map"), ObservableStart::withCurrentValue);
  EXPECT_EQ(log.back(), "map:5");
  Subscription later = mapType->subscribe(recordAs("later"));  // the next value only
  EXPECT_EQ(log.back(), "map:5");
}

TEST_F(ObservableTest, EmptyValueIsStoredAndCallsNobody) {
  Subscription always = stream->subscribe(recordAs("always"));
  stream->notify(9);
  log.clear();
  stream->notify(std::nullopt);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(stream->value().has_value());
  stream->notify(10);
  EXPECT_EQ(log, (std::vector<std::string>{"always:10"}));
}

TEST_F(ObservableTest, SubscriptionMadeDuringAPublicationStartsWithTheNextOne) {
  Subscription late;
  Subscription publisher = stream->subscribe([&](const int& value) {
    log.push_back("publisher:" + std::to_string(value));
    if (value == 1) late = stream->subscribe(recordAs("late"));
  });
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"publisher:1"}));
  stream->notify(2);
  EXPECT_EQ(log, (std::vector<std::string>{"publisher:1", "publisher:2", "late:2"}));
}

TEST_F(ObservableTest, EndedDuringAPublicationIsNotCalledAnyMore) {
  Subscription second;
  Subscription first = stream->subscribe([&](const int&) {
    log.push_back("first");
    second.cancel();
  });
  second = stream->subscribe(recordAs("second"));
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(stream->subscriptionCount(), 1u);
}

TEST_F(ObservableTest, AHandlerThatEndsItsOwnSubscriptionFinishesItsCall) {
  // Ending releases the handler the stream owns; the call in progress must still be safe.
  Subscription self;
  self = stream->subscribe([&, name = std::string("self")](const int& value) {
    self.cancel();
    log.push_back(name + ":" + std::to_string(value));
  });
  stream->notify(3);
  stream->notify(4);
  EXPECT_EQ(log, (std::vector<std::string>{"self:3"}));
}

TEST_F(ObservableTest, NestedPublicationReachesEveryoneWithEachValue) {
  Subscription republisher = stream->subscribe([&](const int& value) {
    if (value == 1) stream->notify(2);
  });
  Subscription listener = stream->subscribe(recordAs("listener"));
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"listener:2", "listener:1"}));
  EXPECT_EQ(stream->value(), 2);
}

TEST_F(ObservableTest, ATokenMayOutliveItsStream) {
  Subscription token = stream->subscribe(recordAs("screen"));
  stream.reset();
  token.cancel();  // nothing left to end
  EXPECT_TRUE(log.empty());
}

TEST(SignalObservableTest, SignalReachesItsFollowers) {
  auto appearance = SignalObservable::create();
  int calls = 0;
  Subscription speedometer = appearance->subscribe([&](const std::monostate&) { ++calls; });
  appearance->notify(std::monostate{});
  appearance->notify(std::monostate{});
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace korvane
