#pragma once

// ObserverList: the observers of one subject in registration order, each entry living until the
// Subscription tokens that add() returned for it end or remove() takes it out. The one way objects
// observe one another in the app; named broadcast notices go through NotificationCenter instead.
//
// Invariants:
//  1. Entries are in registration order, at most one per object (compared by identity). Adding
//     an object that is already listed keeps its one entry where it stands and returns another
//     token for that entry: the entry lives while any of its tokens does. Whichever token the
//     caller keeps, the object stays listed; `member_ = subject.add(self)` run a second time
//     ends the first token as it takes the second, and the entry goes on. remove() ends the
//     entry whatever tokens are left, and those tokens then end nothing (nor a later entry of
//     the same object).
//  2. The list holds its observers weakly: it never keeps one alive and never calls it once it
//     has been destroyed (not even while its destructor runs, before its tokens go).
//  3. forEach() calls every observer subscribed when it began, once each, in order; one whose
//     entry ends during the delivery is not called afterwards, one added during it first hears the
//     next delivery. Each observer is kept alive for its own call.
//  4. Tokens may outlive the list, and the list may be destroyed during its own delivery: the
//     delivery finishes over the entries it started with.
// Not thread-safe: a list, its subject and its observers share one thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/subscription.hpp"

namespace platform {

template <typename Observer>
class ObserverList {
 public:
  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  /// Lists `observer`, held weakly, until its last token ends (invariant 1).
  Subscription add(const std::shared_ptr<Observer>& observer) {
    entries_->pruneDestroyed();
    if (const auto listed = entries_->find(observer); listed != entries_->list.end()) {
      ++listed->tokens;
      return Subscription(entries_, listed->id);
    }
    const std::uint64_t id = entries_->nextID++;
    entries_->list.push_back({id, observer, 1});
    return Subscription(entries_, id);
  }

  /// Takes `observer` out of the list; nothing when it is not listed. Its tokens then end nothing.
  void remove(const std::shared_ptr<Observer>& observer) {
    const auto found = entries_->find(observer);
    if (found != entries_->list.end()) entries_->list.erase(found);
  }

  /// Calls `call(observer)` for every live observer (invariant 3).
  template <typename Call>
  void forEach(Call&& call) {
    const std::shared_ptr<Entries> entries = entries_;  // invariant 4
    entries->pruneDestroyed();
    std::vector<std::pair<std::uint64_t, std::weak_ptr<Observer>>> delivery;
    delivery.reserve(entries->list.size());
    for (const Entry& entry : entries->list) delivery.emplace_back(entry.id, entry.observer);
    // Locked one at a time, so an observer destroyed by an earlier call is not called.
    for (const auto& [id, observer] : delivery) {
      if (!entries->contains(id)) continue;
      if (const std::shared_ptr<Observer> alive = observer.lock()) call(*alive);
    }
  }

  /// Subscriptions whose observer lives.
  std::size_t size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_->list.begin(), entries_->list.end(),
                      [](const Entry& entry) { return !entry.observer.expired(); }));
  }
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    std::uint64_t id;  // never reused: a token names one entry only
    std::weak_ptr<Observer> observer;
    int tokens;  // live tokens naming this entry
  };

  struct Entries final : SubscriptionSource {
    std::vector<Entry> list;
    std::uint64_t nextID = 1;

    void endSubscription(std::uint64_t id) override {
      const auto found = std::find_if(list.begin(), list.end(),
                                      [id](const Entry& entry) { return entry.id == id; });
      if (found != list.end() && --found->tokens == 0) list.erase(found);
    }
    auto find(const std::shared_ptr<Observer>& observer) {
      return std::find_if(list.begin(), list.end(), [&observer](const Entry& entry) {
        return !entry.observer.expired() && !entry.observer.owner_before(observer) &&
               !observer.owner_before(entry.observer);
      });
    }
    bool contains(std::uint64_t id) const {
      return std::any_of(list.begin(), list.end(),
                         [id](const Entry& entry) { return entry.id == id; });
    }
    void pruneDestroyed() {
      std::erase_if(list, [](const Entry& entry) { return entry.observer.expired(); });
    }
  };

  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace platform
