#pragma once

// SetActor: a set of option values whose every assignment runs the reactions whose condition
// the change meets.
//
// Design note.
//  1. The set keeps its members in arrival order (a member already present keeps its place), so
//     "the first member" means the earliest one still held. Comparisons between sets ignore order.
//  2. Every assignment -- also one that changes nothing -- runs update(old): first every onChange
//     reaction, then onEmpty ones when the set is empty, then the onInsertion reactions whose set
//     equals exactly the members added, then the onRemoval ones whose set equals exactly the
//     members removed. Each phase picks its reactions from one snapshot of the list taken at the
//     start of the assignment.
//  3. A once reaction is dropped (by identity) right after its block returned; a block may assign
//     the set again, which runs a nested update with its own snapshot.
//  4. Adding a reaction never runs it.
//  5. Main thread only: assigning and adding a reaction assert it.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/main_thread.hpp"

namespace korvane {

/// Members in arrival order without duplicates (design note 1).
template <class Member>
class OrderedSet {
 public:
  OrderedSet() = default;
  OrderedSet(std::initializer_list<Member> members) {
    for (const Member& m : members) insert(m);
  }

  bool contains(const Member& m) const {
    return std::find(members_.begin(), members_.end(), m) != members_.end();
  }
  /// True when it was not there yet.
  bool insert(const Member& m) {
    if (contains(m)) return false;
    members_.push_back(m);
    return true;
  }
  bool erase(const Member& m) {
    auto it = std::find(members_.begin(), members_.end(), m);
    if (it == members_.end()) return false;
    members_.erase(it);
    return true;
  }
  bool empty() const { return members_.empty(); }
  std::size_t size() const { return members_.size(); }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }

  /// The members of this set that are not in `other`, in this set's order.
  OrderedSet subtracting(const OrderedSet& other) const {
    OrderedSet result;
    for (const Member& m : members_) {
      if (!other.contains(m)) result.members_.push_back(m);
    }
    return result;
  }
  /// Set equality: same members, order ignored.
  bool operator==(const OrderedSet& other) const {
    return size() == other.size() && subtracting(other).empty();
  }

 private:
  std::vector<Member> members_;
};

template <class Member>
class SetActor {
 public:
  using Set = OrderedSet<Member>;

  struct OnInsertion {
    Set members;
  };
  struct OnRemoval {
    Set members;
  };
  struct OnEmpty {};
  struct OnChange {};
  using Action = std::variant<OnInsertion, OnRemoval, OnEmpty, OnChange>;

  enum class ExecutionType : unsigned char { once = 0, eternal = 1 };

  /// Compared by identity.
  struct Reaction {
    Action action;
    ExecutionType executionType;
    std::function<void()> actionBlock;
  };

  const Set& options() const { return options_; }
  const std::vector<std::shared_ptr<Reaction>>& reactions() const { return reactions_; }

  /// Assigns the set and runs the matching reactions (design note 2).
  void setOptions(Set options) {
    platform::assertMainThread();
    Set old = std::exchange(options_, std::move(options));
    update(old);
  }
  /// One assignment each: a copy with the member added, or removed.
  void insert(const Member& m) {
    Set next = options_;
    next.insert(m);
    setOptions(std::move(next));
  }
  void remove(const Member& m) {
    Set next = options_;
    next.erase(m);
    setOptions(std::move(next));
  }

  std::shared_ptr<Reaction> addReaction(Action action, ExecutionType type,
                                        std::function<void()> block) {
    platform::assertMainThread();
    auto reaction = std::make_shared<Reaction>(Reaction{std::move(action), type, std::move(block)});
    reactions_.push_back(reaction);
    return reaction;
  }

 private:
  void update(const Set& old) {
    const std::vector<std::shared_ptr<Reaction>> snapshot = reactions_;
    const Set inserted = options_.subtracting(old);
    const Set removed = old.subtracting(options_);
    const bool isEmpty = options_.empty();
    runAll(snapshot, [](const Action& a) { return std::holds_alternative<OnChange>(a); });
    if (isEmpty) {
      runAll(snapshot, [](const Action& a) { return std::holds_alternative<OnEmpty>(a); });
    }
    runAll(snapshot, [&](const Action& a) {
      const auto* on = std::get_if<OnInsertion>(&a);
      return on && on->members == inserted;
    });
    runAll(snapshot, [&](const Action& a) {
      const auto* on = std::get_if<OnRemoval>(&a);
      return on && on->members == removed;
    });
  }

  template <class Matches>
  void runAll(const std::vector<std::shared_ptr<Reaction>>& snapshot, Matches matches) {
    std::vector<std::shared_ptr<Reaction>> chosen;
    for (const auto& r : snapshot) {
      if (matches(r->action)) chosen.push_back(r);
    }
    for (const auto& r : chosen) run(r);
  }

  void run(const std::shared_ptr<Reaction>& reaction) {
    if (reaction->actionBlock) reaction->actionBlock();
    if (reaction->executionType == ExecutionType::once) {
      std::erase(reactions_, reaction);
    }
  }

  Set options_;
  std::vector<std::shared_ptr<Reaction>> reactions_;
};

}  // namespace korvane
