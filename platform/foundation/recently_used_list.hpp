#pragma once

// RecentlyUsedList: values by key, most recently used first, at most `capacity` of them; the
// caches of decoded pictures (map tiles, trip previews) keep what they drew last with it.
//
// Invariants:
//  1. At most `capacity` (at least 1) entries; inserting one more drops the one used longest ago.
//  2. find() and insert() count as a use: the entry moves to the front.
//  3. The list and the index name the same keys.
// Not thread-safe: a cache shared between threads guards it with its own lock.

#include <algorithm>
#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace platform {

template <class Key, class Value>
class RecentlyUsedList {
 public:
  using Entry = std::pair<Key, Value>;

  explicit RecentlyUsedList(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

  /// The value under `key` (moved to the front), or nullptr.
  Value* find(const Key& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->second;
  }

  /// Puts `value` under `key` at the front, replacing what was there; drops the entry used
  /// longest ago beyond capacity.
  void insert(const Key& key, Value value) {
    if (Value* held = find(key)) {
      *held = std::move(value);
      return;
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(key, order_.begin());
    if (order_.size() <= capacity_) return;
    index_.erase(order_.back().first);
    order_.pop_back();
  }

  void erase(const Key& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return;
    order_.erase(found->second);
    index_.erase(found);
  }

  /// Drops every entry for which `drop(entry)` is true.
  template <class Predicate>
  void eraseIf(Predicate drop) {
    for (auto entry = order_.begin(); entry != order_.end();) {
      if (!drop(std::as_const(*entry))) {
        ++entry;
        continue;
      }
      index_.erase(entry->first);
      entry = order_.erase(entry);
    }
  }

  std::size_t size() const { return order_.size(); }
  std::size_t capacity() const { return capacity_; }
  /// Most recently used first.
  const std::list<Entry>& entries() const { return order_; }

 private:
  std::size_t capacity_;
  std::list<Entry> order_;
  std::map<Key, typename std::list<Entry>::iterator> index_;
};

}  // namespace platform
