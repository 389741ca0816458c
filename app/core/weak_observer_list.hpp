#pragma once

// WeakObserverList: observers held weakly, in registration order; the saved-routes service and
// the route recorder keep their observers in one.
//
// Invariants:
//  1. At most one entry per object (compared by address while the object lives); entries are in
//     registration order.
//  2. The list never keeps an observer alive and never calls one that has been destroyed: entries
//     hold the observer weakly and are locked for each call. Entries of destroyed observers are
//     pruned at the next add, remove or delivery, so a new object at a reused address is a new
//     registration.
//  3. forEach() calls every observer registered when it began, once each, in registration order;
//     one removed during the delivery (by itself or by another) is not called afterwards, one
//     added during it first hears the next delivery. Each observer is kept alive during its call.
// Not thread-safe: the owners use it on the main thread only.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace korvane {

template <typename Observer>
class WeakObserverList {
 public:
  /// Appends `observer` unless the same object is registered; false when it already was.
  bool add(const std::shared_ptr<Observer>& observer) {
    prune();
    if (!observer || contains(observer.get())) return false;
    entries_.push_back({observer.get(), observer});
    return true;
  }

  /// Removes the registration of that object; nothing when it is not registered.
  void remove(const Observer* observer) {
    prune();
    std::erase_if(entries_, [&](const Entry& entry) { return entry.identity == observer; });
  }

  /// Calls `call(observer)` for every live observer (invariant 3).
  template <typename Call>
  void forEach(Call&& call) {
    prune();
    std::vector<std::shared_ptr<Observer>> delivery;
    delivery.reserve(entries_.size());
    for (const Entry& entry : entries_) {
      if (auto alive = entry.observer.lock()) delivery.push_back(std::move(alive));
    }
    for (const auto& observer : delivery) {
      if (contains(observer.get())) call(*observer);
    }
  }

  /// Live registrations.
  std::size_t size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [](const Entry& entry) { return !entry.observer.expired(); }));
  }

 private:
  struct Entry {
    const Observer* identity;  // compared only, never dereferenced
    std::weak_ptr<Observer> observer;
  };

  bool contains(const Observer* observer) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return entry.identity == observer && !entry.observer.expired();
    });
  }
  void prune() {
    std::erase_if(entries_, [](const Entry& entry) { return entry.observer.expired(); });
  }

  std::vector<Entry> entries_;
};

}  // namespace korvane
