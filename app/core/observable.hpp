#pragma once

// Observable: a publish-and-subscribe stream of one value type, main thread only.
//
// Invariants:
//  1. `subscriptions_` is in subscription order and holds at most one live entry per subscriber
//     (compared by object identity); entries of subscribers that have gone may linger until the
//     next publication prunes them.
//  2. A subscriber is held weakly: the stream never keeps one alive, and a gone subscriber is never
//     called. A subscriber is kept alive while its own handler runs.
//  3. A `once` entry is called at most once and is removed at the end of the first publication
//     that included it (even one of an empty value, which calls nobody).
//  4. A subscription made during a publication is not called in that publication; a `once` one
//     made then waits for the next publication (it is not dropped unheard).
//  5. An entry removed during a publication (unsubscribed or replaced) is not called for the rest
//     of that publication.
//
// States of an entry: active (in the list) -> removed by `unsubscribe`, a new `subscribe` of the
// same subscriber, the end of a publication for `once` entries, or pruning once its subscriber has
// gone. There is no lock: every call happens on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

enum class ObservableSubscriptionType : std::uint8_t {
  default_ = 0,  // every publication
  once = 1,      // the next publication only
};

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

  /// Subscribes `subscriber` (any object held by a shared_ptr), replacing its earlier
  /// subscription. With `notifyImmediately`, `handler` is called at once with the current value
  /// when there is one.
  void subscribe(const std::shared_ptr<const void>& subscriber, ObservableSubscriptionType type,
                 bool notifyImmediately, Handler handler) {
    removeEntriesOf(subscriber);
    auto entry = std::make_shared<Entry>();
    entry->observer = subscriber;
    entry->type = type;
    entry->handler = std::move(handler);
    subscriptions_.push_back(entry);
    if (notifyImmediately && value_) {
      // Copied: the handler may publish, which replaces value_.
      const Value current = *value_;
      entry->handler(current);
    }
  }

  void subscribe(const std::shared_ptr<const void>& subscriber, Handler handler) {
    subscribe(subscriber, ObservableSubscriptionType::default_, false, std::move(handler));
  }

  void subscribe(const std::shared_ptr<const void>& subscriber, bool notifyImmediately,
                 Handler handler) {
    subscribe(subscriber, ObservableSubscriptionType::default_, notifyImmediately,
              std::move(handler));
  }

  /// Stores `value` and hands it to every live subscriber in subscription order. An empty value is
  /// stored but calls nobody.
  void notify(std::optional<Value> value) {
    value_ = std::move(value);
    // Pruning: entries whose subscriber has gone leave the list for good.
    std::erase_if(subscriptions_, [](const EntryPtr& entry) { return entry->observer.expired(); });
    const std::vector<EntryPtr> delivery = subscriptions_;
    const std::optional<Value> published = value_;  // handlers may publish again
    for (const EntryPtr& entry : delivery) {
      if (entry->removed || entry->delivered) continue;
      if (entry->type == ObservableSubscriptionType::once) entry->delivered = true;
      if (!published) continue;
      const std::shared_ptr<const void> alive = entry->observer.lock();
      if (!alive) continue;
      entry->handler(*published);
    }
    // Only `once` entries that took part in this publication end here; one made by a handler
    // during it waits for the next publication.
    std::erase_if(subscriptions_, [](const EntryPtr& entry) {
      if (!entry->delivered) return false;
      entry->removed = true;
      return true;
    });
  }

  /// Ends every subscription of `subscriber`.
  void unsubscribe(const std::shared_ptr<const void>& subscriber) { removeEntriesOf(subscriber); }

  const std::optional<Value>& value() const { return value_; }

  /// Subscriptions in the list, gone subscribers not yet pruned included.
  std::size_t subscriptionCount() const { return subscriptions_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const void> observer;
    ObservableSubscriptionType type = ObservableSubscriptionType::default_;
    Handler handler;
    bool removed = false;    // taken out of the list; never called again
    bool delivered = false;  // a `once` entry that a publication has used
  };
  using EntryPtr = std::shared_ptr<Entry>;

  static bool sameObject(const std::weak_ptr<const void>& a, const std::shared_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
  }

  // Entries of gone subscribers stay: only a publication prunes them.
  void removeEntriesOf(const std::shared_ptr<const void>& subscriber) {
    std::erase_if(subscriptions_, [&](const EntryPtr& entry) {
      if (entry->observer.expired() || !sameObject(entry->observer, subscriber)) return false;
      entry->removed = true;
      return true;
    });
  }

  std::vector<EntryPtr> subscriptions_;
  std::optional<Value> value_;
};

/// A stream that carries no value, only the fact that something happened.
using SignalObservable = Observable<std::monostate>;

}  // namespace korvane
