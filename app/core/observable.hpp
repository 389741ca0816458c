#pragma once

// Observable: a publish-and-subscribe stream of one value type that remembers its latest value.
// A subscriber is any object: the stream holds it weakly and knows it by identity. A subscription
// may also live by a token instead (subscribe(handler)), which ends it when it goes.
//
// Invariants:
//  1. The list is in subscription order and holds at most one entry per subscriber (compared by
//     object identity): subscribing again replaces the earlier entry and moves it to the end.
//     Entries of subscribers that have gone linger until the next publication prunes them.
//  2. A subscriber is held weakly: the stream never keeps one alive and never calls a gone one.
//     A subscription's handler is kept alive for its own call.
//  3. A `once` entry is called at most once and leaves at the end of the first publication that
//     included it (even one of an empty value, which calls nobody).
//  4. A subscription made during a publication is not called in that publication; a `once` one
//     made then waits for the next publication (it is not dropped unheard).
//  5. An entry removed during a publication (unsubscribed, replaced or its token ended) is not
//     called for the rest of that publication.
//  6. Tokens may outlive the stream, and the stream may be destroyed during its own publication.
// There is no lock: a stream, its subscribers and its tokens are used on one thread (the app's
// streams on the main thread).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/subscription.hpp"

namespace korvane {

enum class ObservableSubscriptionType : std::uint8_t {
  default_ = 0,  // every publication
  once = 1,      // the next publication only
};

/// Whether a new subscriber hears the stream's current value at once or only the next one.
enum class ObservableStart : bool { withNextValue, withCurrentValue };

template <typename Value>
class Observable {
 public:
  using Handler = std::function<void(const Value&)>;

  explicit Observable(std::optional<Value> value = std::nullopt) : value_(std::move(value)) {}

  static std::shared_ptr<Observable> create(std::optional<Value> value = std::nullopt) {
    return std::make_shared<Observable>(std::move(value));
  }

  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  /// Subscribes `subscriber`, replacing its earlier subscription (invariant 1). With
  /// `withCurrentValue`, `handler` is called at once with the current value when there is one.
  void subscribe(const std::shared_ptr<const void>& subscriber, ObservableSubscriptionType type,
                 ObservableStart start, Handler handler) {
    unsubscribe(subscriber);
    add(subscriber, type, start, std::move(handler));
  }

  /// Subscribes `subscriber` to every value from the next one on.
  void subscribe(const std::shared_ptr<const void>& subscriber, Handler handler) {
    subscribe(subscriber, ObservableSubscriptionType::default_, ObservableStart::withNextValue,
              std::move(handler));
  }

  /// Calls `handler` with every value published until the returned token ends.
  [[nodiscard]] platform::Subscription subscribe(
      Handler handler, ObservableStart start = ObservableStart::withNextValue) {
    const std::uint64_t id =
        add(nullptr, ObservableSubscriptionType::default_, start, std::move(handler));
    return platform::Subscription(subscriptions_, id);
  }

  /// Stores `value` and hands it to every live subscriber in subscription order. An empty value is
  /// stored but calls nobody.
  void notify(std::optional<Value> value) {
    value_ = std::move(value);
    const std::optional<Value> published = value_;  // handlers may publish again
    // Held here: a handler may destroy the stream (invariant 6).
    const std::shared_ptr<Subscriptions> subscriptions = subscriptions_;
    subscriptions->removeWhere([](const Entry& entry) { return entry.observer.expired(); });
    const std::vector<EntryPtr> delivery = subscriptions->list;
    for (const EntryPtr& entry : delivery) {
      if (entry->removed || entry->delivered) continue;
      if (entry->type == ObservableSubscriptionType::once) entry->delivered = true;
      if (!published) continue;
      const std::shared_ptr<const void> alive = entry->observer.lock();
      if (!alive) continue;
      entry->handler(*published);
    }
    // Only `once` entries that took part in this publication end here (invariant 4).
    subscriptions->removeWhere([](const Entry& entry) { return entry.delivered; });
  }

  /// Ends every subscription of `subscriber`. Entries of gone subscribers stay until a
  /// publication prunes them.
  void unsubscribe(const std::shared_ptr<const void>& subscriber) {
    subscriptions_->removeWhere([&subscriber](const Entry& entry) {
      return !entry.observer.expired() && !entry.observer.owner_before(subscriber) &&
             !subscriber.owner_before(entry.observer);
    });
  }

  const std::optional<Value>& value() const { return value_; }

  /// Subscriptions in the list, gone subscribers not yet pruned included.
  std::size_t subscriptionCount() const { return subscriptions_->list.size(); }

 private:
  struct Entry {
    std::uint64_t id = 0;
    std::weak_ptr<const void> observer;  // a token's entry observes itself
    ObservableSubscriptionType type = ObservableSubscriptionType::default_;
    Handler handler;
    bool removed = false;    // taken out of the list; never called again
    bool delivered = false;  // a `once` entry that a publication has used
  };
  using EntryPtr = std::shared_ptr<Entry>;

  struct Subscriptions final : platform::SubscriptionSource {
    std::vector<EntryPtr> list;
    std::uint64_t nextID = 1;

    void endSubscription(std::uint64_t id) override {
      removeWhere([id](const Entry& entry) { return entry.id == id; });
    }

    template <typename Predicate>
    void removeWhere(Predicate&& predicate) {
      // Released after the erase: a handler's captures may end other subscriptions of this list.
      std::vector<EntryPtr> released;
      std::erase_if(list, [&](const EntryPtr& entry) {
        if (!predicate(*entry)) return false;
        entry->removed = true;
        released.push_back(entry);
        return true;
      });
    }
  };

  std::uint64_t add(const std::shared_ptr<const void>& subscriber, ObservableSubscriptionType type,
                    ObservableStart start, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->id = subscriptions_->nextID++;
    entry->observer =
        subscriber ? std::weak_ptr<const void>(subscriber) : std::weak_ptr<const void>(entry);
    entry->type = type;
    entry->handler = std::move(handler);
    subscriptions_->list.push_back(entry);
    if (start == ObservableStart::withCurrentValue && value_) {
      // Copied: the handler may publish, which replaces value_.
      const Value current = *value_;
      entry->handler(current);
    }
    return entry->id;
  }

  std::shared_ptr<Subscriptions> subscriptions_ = std::make_shared<Subscriptions>();
  std::optional<Value> value_;
};

/// A stream that carries no value, only the fact that something happened.
using SignalObservable = Observable<std::monostate>;

}  // namespace korvane
