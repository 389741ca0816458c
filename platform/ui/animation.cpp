/*
 * Logs animations instead of playing them and schedules their completions on the main run loop.
 * Calls that animate funnel into record(), which stamps the start, extends the open transactions
 * and hands a completion to schedule(). Begin/commit blocks and transactions sit on two separate
 * stacks, where setters touch the innermost entry and a commit pops it. The enabled flag decides
 * whether a call reaches record() at all.
 */
#include "platform/ui/animation.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"

namespace platform {

Animator& Animator::main() {
  static Animator animator;
  return animator;
}

void Animator::schedule(TimeInterval after, std::function<void()> fn) {
  // The count drops when the block runs or when the run loop discards it unrun.
  ++pending_;
  // The pointer owns nothing; its deleter is the decrement. Copies of the closure share it, so the
  // count drops once, with the last copy.
  auto counted = std::shared_ptr<int>(&pending_, [](int* count) { --*count; });
  RunLoop::main().asyncAfter(after, [counted, fn = std::move(fn)] { fn(); });
}

void Animator::record(AnimationRecord entry, Completion completion) {
  entry.start = RunLoop::main().now();
  const TimeInterval total = entry.delay + entry.duration;
  // Nested transactions all wait for this entry, so commitTransaction() has nothing to pass
  // outward. Totals of 0.4 and 0.2 leave longest at 0.4.
  for (auto& transaction : transactions_)
    transaction.longest = std::max(transaction.longest, total);
  // A full log of 4096 loses its oldest 2048 entries in one erase, so the remaining ones are not
  // shifted on each append.
  if (log_.size() >= logLimit) log_.erase(log_.begin(), log_.begin() + logLimit / 2);
  log_.push_back(std::move(entry));
  if (completion) schedule(total, [completion = std::move(completion)] { completion(true); });
}

void Animator::animate(TimeInterval duration, TimeInterval delay, AnimationOptions options,
                       const std::function<void()>& animations, Completion completion) {
  assertMainThread();
  // Runs before the entry is recorded, so animations started inside the block are logged ahead of
  // this one.
  if (animations) animations();
  if (!enabled_) {
    if (completion) schedule(0, [completion = std::move(completion)] { completion(true); });
    return;
  }
  AnimationRecord entry;
  entry.duration = std::max(0.0, duration);
  entry.delay = std::max(0.0, delay);
  entry.options = options;
  record(std::move(entry), std::move(completion));
}

void Animator::performWithoutAnimation(const std::function<void()>& actions) {
  assertMainThread();
  // Restoring the old value, not true, keeps animations off when calls nest.
  const bool was = enabled_;
  enabled_ = false;
  if (actions) actions();
  enabled_ = was;
}

void Animator::beginAnimations(std::string name) {
  assertMainThread();
  Block block;
  block.name = std::move(name);
  blocks_.push_back(std::move(block));
}

void Animator::setAnimationDuration(TimeInterval duration) {
  // With no open block the setters do nothing. Clamping happens here because commitAnimations()
  // passes the values on unchanged.
  if (!blocks_.empty()) blocks_.back().duration = std::max(0.0, duration);
}

void Animator::setAnimationDelay(TimeInterval delay) {
  if (!blocks_.empty()) blocks_.back().delay = std::max(0.0, delay);
}

void Animator::setAnimationOptions(AnimationOptions options) {
  if (!blocks_.empty()) blocks_.back().options = options;
}

void Animator::setAnimationCompletion(Completion completion) {
  if (!blocks_.empty()) blocks_.back().completion = std::move(completion);
}

void Animator::commitAnimations() {
  assertMainThread();
  if (blocks_.empty()) return;  // a commit without a begin changes nothing
  Block block = std::move(blocks_.back());
  blocks_.pop_back();
  if (!blocks_.empty()) {
    // Nested: the outer block carries the animation; keep the inner completion.
    if (block.completion) {
      // Completions chain inner first: with A, B and C nested, they run C, B, A. Set an outer
      // completion before the inner commit, since a later set replaces the chain.
      auto outer = std::move(blocks_.back().completion);
      blocks_.back().completion = [outer = std::move(outer),
                                   inner = std::move(block.completion)](bool finished) {
        inner(finished);
        if (outer) outer(finished);
      };
    }
    return;
  }
  if (!enabled_) {
    if (block.completion) {
      schedule(0, [completion = std::move(block.completion)] { completion(true); });
    }
    return;
  }
  AnimationRecord entry;
  entry.kind = AnimationRecord::Kind::beginCommit;
  entry.name = std::move(block.name);
  entry.duration = block.duration;
  entry.delay = block.delay;
  entry.options = block.options;
  record(std::move(entry), std::move(block.completion));
}

void Animator::beginTransaction() {
  assertMainThread();
  transactions_.push_back(Transaction{});
}

void Animator::setTransactionDuration(TimeInterval duration) {
  if (!transactions_.empty()) transactions_.back().duration = std::max(0.0, duration);
}

void Animator::setTransactionCompletion(std::function<void()> completion) {
  if (!transactions_.empty()) transactions_.back().completion = std::move(completion);
}

void Animator::commitTransaction() {
  assertMainThread();
  if (transactions_.empty()) return;
  Transaction transaction = std::move(transactions_.back());
  transactions_.pop_back();
  // With nothing recorded inside, longest is 0 and the completion is due without delay.
  if (transaction.completion) schedule(transaction.longest, std::move(transaction.completion));
}

void Animator::recordTransition(std::string type, TimeInterval duration) {
  assertMainThread();
  if (!enabled_) return;
  AnimationRecord entry;
  entry.kind = AnimationRecord::Kind::transition;
  entry.name = std::move(type);
  entry.duration = std::max(0.0, duration);
  record(std::move(entry), {});
}

}  // namespace platform
