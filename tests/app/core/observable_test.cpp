/*
 * Exercises a stream that stores its latest value and hands published values to its subscribers in
 * subscription order. A subscription is tied either to an object, which the stream does not keep
 * alive, or to a Subscription token that can be cancelled. Handlers append "name:value" to one
 * log, so a single comparison shows who was called, with what and in which order. The later tests
 * subscribe, unsubscribe, publish or drop the stream from inside a handler, where the timing rules
 * are strictest.
 */
#include "app/core/observable.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using platform::Subscription;
using Type = ObservableSubscriptionType;

// A subscriber is any object; what the streams delivered is recorded in `log`.
struct Screen {};

// The members are public because the lambdas in the EndingCase table are not members of the
// fixture, yet use `first` and `recordAs`.
class ObservableTest : public ::testing::Test {
 public:
  std::shared_ptr<Observable<int>> stream = Observable<int>::create();
  std::shared_ptr<Screen> first = std::make_shared<Screen>();
  std::shared_ptr<Screen> second = std::make_shared<Screen>();
  std::vector<std::string> log;

  // The handler keeps its own copy of the name but writes through `this`, so it must not be called
  // after the fixture is gone.
  Observable<int>::Handler recordAs(const std::string& name) {
    return [this, name](const int& value) { log.push_back(name + ":" + std::to_string(value)); };
  }
};

TEST_F(ObservableTest, DeliversInSubscriptionOrderAndStoresTheValue) {
  stream->subscribe(first, recordAs("first"));
  // The token subscription sits between two object subscriptions, so the expected order proves
  // that both forms share one sequence.
  Subscription token = stream->subscribe(recordAs("token"));
  stream->subscribe(second, recordAs("second"));
  stream->notify(7);
  EXPECT_EQ(log, (std::vector<std::string>{"first:7", "token:7", "second:7"}));
  EXPECT_EQ(stream->value(), 7);
}

// How a subscription ends: each case subscribes `first` and `second`, acts, then two values are
// published.
struct EndingCase {
  const char* name;
  // Runs after both subscriptions are made and before the first publication.
  std::function<void(ObservableTest&, Observable<int>&)> act;
  std::vector<std::string> heard;  // over notify(1) and notify(2)
  // Counted after both publications, when a one-time or dead subscription has already been
  // removed.
  std::size_t subscriptionsLeft;
};

class ObservableEndingTest : public ObservableTest,
                             public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ObservableEndingTest, EndsTheSubscriptionItNames) {
  const EndingCase& c = GetParam();
  SCOPED_TRACE(c.name);
  stream->subscribe(first, recordAs("first"));
  stream->subscribe(second, recordAs("second"));
  c.act(*this, *stream);
  stream->notify(1);
  stream->notify(2);
  EXPECT_EQ(log, c.heard);
  EXPECT_EQ(stream->subscriptionCount(), c.subscriptionsLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ObservableEndingTest,
    ::testing::Values(EndingCase{"nothing ends",
                                 [](ObservableTest&, Observable<int>&) {},
                                 {"first:1", "second:1", "first:2", "second:2"},
                                 2},
                      EndingCase{
                          "unsubscribe removes only that subscriber",
                          [](ObservableTest& t, Observable<int>& s) { s.unsubscribe(t.first); },
                          {"second:1", "second:2"},
                          1},
                      EndingCase{"subscribing again replaces the entry and moves it to the end",
                                 [](ObservableTest& t, Observable<int>& s) {
                                   // Same subscriber, new handler: nothing is logged as "first"
                                   // any more, and "again" comes after "second" because the new
                                   // entry goes to the back.
                                   s.subscribe(t.first, t.recordAs("again"));
                                 },
                                 {"second:1", "again:1", "second:2", "again:2"},
                                 2},
                      EndingCase{"a once subscription hears one publication",
                                 [](ObservableTest& t, Observable<int>& s) {
                                   // This too replaces the default entry of `first`, so that
                                   // subscriber hears 1 through "once" and nothing at 2, which
                                   // leaves only `second` subscribed.
                                   s.subscribe(t.first, Type::once, ObservableStart::withNextValue,
                                               t.recordAs("once"));
                                 },
                                 {"second:1", "once:1", "second:2"},
                                 1},
                      EndingCase{"a freed subscriber is not called and is pruned",
                                 [](ObservableTest& t, Observable<int>&) { t.first.reset(); },
                                 {"second:1", "second:2"},
                                 1}));

TEST_F(ObservableTest, AGoneSubscriberLingersUntilAPublicationPrunesIt) {
  // The handler from recordAs captures the fixture and not the Screen, so after the reset nothing
  // but the stream could still hold the object.
  std::weak_ptr<Screen> watch = first;
  stream->subscribe(first, recordAs("gone"));
  first.reset();
  EXPECT_TRUE(watch.expired()) << "the stream must not keep its subscriber alive";
  stream->subscribe(second, recordAs("other"));  // subscribing prunes nothing
  // The dead entry is still counted. The publication of 3 then skips and removes it, which brings
  // the count to 1.
  EXPECT_EQ(stream->subscriptionCount(), 2u);
  stream->notify(3);
  EXPECT_EQ(log, (std::vector<std::string>{"other:3"}));
  EXPECT_EQ(stream->subscriptionCount(), 1u);
}

TEST_F(ObservableTest, CurrentValueAtOnceOnlyWhenThereIsOne) {
  stream->subscribe(first, Type::default_, ObservableStart::withCurrentValue,
                    recordAs("first"));  // never published: nothing yet
  // Asking for the current value is not an error on a stream without one: the handler stays silent
  // until the first publication, here 4.
  Subscription token = stream->subscribe(recordAs("token"), ObservableStart::withCurrentValue);
  EXPECT_TRUE(log.empty());
  stream->notify(4);
  EXPECT_EQ(log, (std::vector<std::string>{"first:4", "token:4"}));

  // A stream created with a value (the map type of a saved trip) hands it over at once.
  log.clear();
  auto mapType = Observable<int>::create(5);
  mapType->subscribe(first, Type::default_, ObservableStart::withCurrentValue, recordAs("map"));
  mapType->subscribe(second, recordAs("later"));  // the next value only
  EXPECT_EQ(log, (std::vector<std::string>{"map:5"}));
}

TEST_F(ObservableTest, EmptyValueIsStoredCallsNobodyAndStillEndsOnceSubscriptions) {
  stream->subscribe(first, recordAs("always"));
  stream->subscribe(second, Type::once, ObservableStart::withNextValue, recordAs("once"));
  // Publishing nothing replaces the stored value and uses up the one-time subscription without a
  // call, so `second` does not hear the 10 that follows.
  stream->notify(std::nullopt);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(stream->value().has_value());
  EXPECT_EQ(stream->subscriptionCount(), 1u);  // only `always` is left
  stream->notify(10);
  EXPECT_EQ(log, (std::vector<std::string>{"always:10"}));
}

TEST_F(ObservableTest, SubscriptionMadeDuringAPublicationStartsWithTheNextOne) {
  auto lateOnce = std::make_shared<Screen>();
  Subscription lateToken;
  stream->subscribe(first, [&](const int& value) {
    log.push_back("publisher:" + std::to_string(value));
    // New subscriptions are made for the value 1 only. Without this return, 2 and 3 would
    // subscribe the same objects again, replacing their entries and bringing "lateOnce" back.
    if (value != 1) return;
    stream->subscribe(second, recordAs("lateDefault"));
    stream->subscribe(lateOnce, Type::once, ObservableStart::withNextValue, recordAs("lateOnce"));
    lateToken = stream->subscribe(recordAs("lateToken"));
  });
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"publisher:1"}));
  // The four are `first`, `second`, `lateOnce` and the token. Clearing out every one-time entry
  // after delivery, instead of those that took part, would leave three.
  EXPECT_EQ(stream->subscriptionCount(), 4u) << "the one-time subscription must not be dropped";
  stream->notify(2);
  stream->notify(3);
  // The late subscribers miss 1 and hear 2 in the order they were added. "lateOnce" is then used
  // up, so it is absent at 3.
  EXPECT_EQ(log, (std::vector<std::string>{"publisher:1", "publisher:2", "lateDefault:2",
                                           "lateOnce:2", "lateToken:2", "publisher:3",
                                           "lateDefault:3", "lateToken:3"}));
}

TEST_F(ObservableTest, EndedDuringAPublicationIsNotCalledAnyMore) {
  Subscription token;
  // This handler must be subscribed first: it ends the other two while they still wait for their
  // turn in the same publication. The stream therefore has to check that a subscription is still
  // live just before it calls it.
  stream->subscribe(first, [&](const int&) {
    log.push_back("first");
    stream->unsubscribe(second);
    token.cancel();
  });
  stream->subscribe(second, recordAs("second"));
  token = stream->subscribe(recordAs("token"));
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_EQ(stream->subscriptionCount(), 1u);
}

TEST_F(ObservableTest, AHandlerThatEndsItsOwnSubscriptionFinishesItsCall) {
  // Ending releases the handler the stream holds; the call in progress must still be safe.
  Subscription self;
  // The name is stored inside the closure, and it is read after cancel(). If the stream destroyed
  // the closure at once, push_back would read freed memory.
  self = stream->subscribe([&, name = std::string("self")](const int& value) {
    self.cancel();
    log.push_back(name + ":" + std::to_string(value));
  });
  stream->subscribe(first, [&, name = std::string("first")](const int& value) {
    // The same check for the object form, where unsubscribe() and not a token ends the running
    // handler.
    stream->unsubscribe(first);
    log.push_back(name + ":" + std::to_string(value));
  });
  stream->notify(3);
  // Nobody is left to hear 4, which shows that both endings took effect even though the calls in
  // progress ran to their end.
  stream->notify(4);
  EXPECT_EQ(log, (std::vector<std::string>{"self:3", "first:3"}));
}

TEST_F(ObservableTest, NestedPublicationReachesEveryoneAndAOnceSubscriptionOnlyOnce) {
  // Publishing 1 makes this handler publish 2 before the others have heard 1. The inner delivery
  // runs in full, so "once" hears 2 and is used up, and "listener" hears 2. The outer delivery
  // then goes on, skips "once" and gives 1 to "listener".
  stream->subscribe(first, [&](const int& value) {
    if (value == 1) stream->notify(2);
  });
  stream->subscribe(second, Type::once, ObservableStart::withNextValue, recordAs("once"));
  Subscription listener = stream->subscribe(recordAs("listener"));
  stream->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"once:2", "listener:2", "listener:1"}));
  // The outer call stored 1 before it began to deliver, and the nested call stored 2 afterwards,
  // so 2 remains although 1 was the last value heard.
  EXPECT_EQ(stream->value(), 2);
}

TEST_F(ObservableTest, TokensOutliveTheStreamAndTheStreamMayGoDuringItsPublication) {
  Subscription token = stream->subscribe(recordAs("token"));
  // This drops the fixture's pointer to the stream in mid-delivery. The stream has to stay alive
  // until notify() returns, since `second` is still waiting to be called.
  stream->subscribe(first, [&](const int&) { stream.reset(); });
  stream->subscribe(second, recordAs("second"));
  stream->notify(1);  // the owner lets go during the delivery
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"token:1", "second:1"}));
  token.cancel();  // nothing left to end
}

TEST(SignalObservableTest, SignalReachesItsFollowers) {
  auto appearance = SignalObservable::create();
  auto speedometer = std::make_shared<int>(0);
  int calls = 0;
  // The signal carries no data, so the handler just counts calls. A shared int serves as the
  // subscriber, as no particular type is required.
  appearance->subscribe(speedometer, [&](const std::monostate&) { ++calls; });
  appearance->notify(std::monostate{});
  appearance->notify(std::monostate{});
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace korvane
