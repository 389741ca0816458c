#pragma once

// Observable: a stream of one value type that remembers its latest value, main thread only. Its
// subscribers sit in a platform::ObserverList, so each subscription lasts as long as the token
// subscribe() returns (see that list's invariants for order, delivery and lifetimes).
//
// Invariants:
//  1. value() is the last value published (or given at creation); an empty one calls nobody.
//  2. A handler is called with the value published, in subscription order; a subscriber that
//     starts with the current value is called at once only when there is one.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "platform/foundation/observer_list.hpp"
#include "platform/foundation/subscription.hpp"

namespace korvane {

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

  /// Calls `handler` with every value published until the returned token ends.
  [[nodiscard]] platform::Subscription subscribe(
      Handler handler, ObservableStart start = ObservableStart::withNextValue) {
    auto owned = std::make_shared<const Handler>(std::move(handler));
    platform::Subscription subscription = handlers_.addOwned(owned);
    if (start == ObservableStart::withCurrentValue && value_) {
      // Copied: the handler may publish, which replaces value_.
      const Value current = *value_;
      (*owned)(current);
    }
    return subscription;
  }

  /// Stores `value` and hands it to every subscriber in subscription order.
  void notify(std::optional<Value> value) {
    value_ = std::move(value);
    if (!value_) return;
    const Value published = *value_;  // handlers may publish again
    handlers_.forEach([&published](const Handler& handler) { handler(published); });
  }

  const std::optional<Value>& value() const { return value_; }

  std::size_t subscriptionCount() const { return handlers_.size(); }

 private:
  platform::ObserverList<const Handler> handlers_;
  std::optional<Value> value_;
};

/// A stream that carries no value, only the fact that something happened.
using SignalObservable = Observable<std::monostate>;

}  // namespace korvane
