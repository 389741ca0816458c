#pragma once

// Subscription: the move-only token a subscription lives by. Destroying it (or cancel()) ends the
// subscription, so an observer that keeps its tokens as members needs no unsubscribe in its
// destructor and cannot be left registered by forgetting one. A token may outlive its subject.

#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

/// What a token ends its subscription through; a subject's observer list implements it.
class SubscriptionSource {
 public:
  virtual ~SubscriptionSource() = default;
  virtual void endSubscription(std::uint64_t id) = 0;
};

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<SubscriptionSource> source, std::uint64_t id)
      : source_(std::move(source)), id_(id) {}
  Subscription(Subscription&& other) noexcept
      : source_(std::move(other.source_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      source_ = std::move(other.source_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  /// Ends the subscription now; later calls do nothing.
  void cancel() {
    // Cleared first: ending may destroy a handler whose captures end other tokens.
    const std::weak_ptr<SubscriptionSource> source = std::exchange(source_, {});
    const std::uint64_t id = std::exchange(id_, 0);
    if (auto alive = source.lock()) alive->endSubscription(id);
  }

 private:
  std::weak_ptr<SubscriptionSource> source_;
  std::uint64_t id_ = 0;  // 0: ended or never started
};

}  // namespace platform
