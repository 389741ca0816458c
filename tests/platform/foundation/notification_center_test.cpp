/*
 * Exercises NotificationCenter by registering blocks that record their calls, posting names and
 * comparing the record. An observer lives only as long as its token, so the tests keep tokens in
 * local variables even where they never use them again. Later tests change the observers in the
 * middle of a delivery, post from another thread and let a token outlive its center.
 */
#include "platform/foundation/notification_center.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ApplicationNotifications;
using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

TEST(NotificationCenterTest, DeliversByNameWithUserInfoInOrderOfAddition) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto first = center.addObserver("ping", [&](const Notification& n) {
    // any_cast needs the exact stored type and throws otherwise, which is why the post below wraps
    // its literal in std::string.
    calls.push_back("first:" + std::any_cast<std::string>(n.userInfo));
  });
  auto other = center.addObserver("pong", [&](const Notification&) { calls.push_back("pong"); });
  // An empty name subscribes to every notification, and such an observer still takes its turn by
  // order of addition, here between the two for "ping".
  auto everything =
      center.addObserver("", [&](const Notification& n) { calls.push_back("all:" + n.name); });
  auto second = center.addObserver("ping", [&](const Notification&) { calls.push_back("second"); });
  center.post("ping", std::string("payload"));
  EXPECT_EQ(calls, (std::vector<std::string>{"first:payload", "all:ping", "second"}));
}

TEST(NotificationCenterTest, ObserversGoWithTheirTokens) {
  NotificationCenter center;
  int calls = 0;
  auto kept = center.addObserver("n", [&](const Notification&) { ++calls; });
  {
    // Adds 100 rather than 1 so that a call to the dropped observer would stand out in the total,
    // as 101.
    auto dropped = center.addObserver("n", [&](const Notification&) { calls += 100; });
  }  // the token went: so did the observer
  center.post("n");
  EXPECT_EQ(calls, 1);
  center.removeObserver(kept);
  center.post("n");
  EXPECT_EQ(calls, 1);
  center.removeObserver(kept);  // twice is harmless
  kept.reset();
}

TEST(NotificationCenterTest, RemovingAndAddingDuringADeliveryIsSafe) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // Declared ahead of the blocks because these capture the tokens by reference and use them during
  // the post, after the assignments.
  ObserverToken self;
  ObserverToken later;
  ObserverToken added;
  self = center.addObserver("n", [&](const Notification&) {
    calls.push_back("self");
    self.reset();  // drops its own token while running
  });
  auto remover = center.addObserver("n", [&](const Notification&) {
    calls.push_back("remover");
    center.removeObserver(later);  // not yet called in this delivery: must not be
    // The block runs again on the second post. Without this check it would replace the token then,
    // dropping the first added observer before its turn.
    if (!added) {
      added = center.addObserver("n", [&](const Notification&) { calls.push_back("added"); });
    }
  });
  later = center.addObserver("n", [&](const Notification&) { calls.push_back("later"); });
  center.post("n");
  // The observer added during this delivery is absent: it starts with the next post.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "remover"}));
  calls.clear();
  center.post("n");  // the observer added during the last delivery hears this one
  EXPECT_EQ(calls, (std::vector<std::string>{"remover", "added"}));
}

TEST(NotificationCenterTest, DeliversOnThePostingThread) {
  NotificationCenter center;
  std::thread::id deliveredOn;
  auto token =
      center.addObserver(ApplicationNotifications::willTerminate,
                         [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
  std::thread::id posterId;
  std::thread poster([&] {
    posterId = std::this_thread::get_id();
    center.post(ApplicationNotifications::willTerminate);
  });
  // The join also makes both ids, written on the other thread, ready to be read here.
  poster.join();
  EXPECT_EQ(deliveredOn, posterId);
}

TEST(NotificationCenterTest, TokensMayOutliveTheirCenter) {
  ObserverToken token;
  auto captured = std::make_shared<int>(7);
  // Taken before the move below, which leaves the block as the owner of the value; the watch thus
  // expires only once the block is destroyed.
  std::weak_ptr<int> watch = captured;
  {
    NotificationCenter center;
    token = center.addObserver("n", [captured = std::move(captured)](const Notification&) {});
  }
  // The center took its observers' blocks with it, though a token still exists...
  EXPECT_TRUE(watch.expired());
  // ...and dropping that token later touches nothing that is gone (ASan would tell).
  token.reset();
}

TEST(NotificationCenterTest, ApplicationNotificationNamesAreDistinct) {
  // A set merges equal strings, so two notifications sharing a name would leave fewer than five.
  const std::set<std::string> names = {
      ApplicationNotifications::didBecomeActive, ApplicationNotifications::willResignActive,
      ApplicationNotifications::didEnterBackground, ApplicationNotifications::willEnterForeground,
      ApplicationNotifications::willTerminate};
  EXPECT_EQ(names.size(), 5u);
}

}  // namespace
