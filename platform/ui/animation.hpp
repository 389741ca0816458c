#pragma once

// Animator: the headless stand-in for view animations.
//
// Nothing moves on screen: an animation block runs at once, so every property holds its final
// value when animate() returns. What stays observable is the record of each animation (its
// kind, duration, delay and options) and the timing of its completion, which runs on the main
// run loop when the clock passes delay + duration.
//
// Invariants:
//   1. Every animate() and commitAnimations() call appends exactly one record, in call order,
//      also for a zero duration (so "animated once" can be told from "animated twice").
//   2. A completion never runs inside the call that scheduled it; it runs from the run loop,
//      with finished = true, once virtual time reaches start + delay + duration.
//   3. Begin/commit blocks nest; only the outermost commit records and schedules.
//   4. A transaction's completion runs after the last animation recorded inside it ends.
//   5. The log keeps the most recent records only (logLimit), so a long-running host does not
//      grow without bound; tests clear it in SetUp and stay far below the limit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/ui/option_set.hpp"

namespace platform {

/// Options of an animation, as a bit set (the platform's own values).
enum class AnimationOptions : std::uint32_t {
  none = 0,
  layoutSubviews = 1u << 0,
  allowUserInteraction = 1u << 1,
  beginFromCurrentState = 1u << 2,
  repeat = 1u << 3,
  autoreverse = 1u << 4,
  curveEaseInOut = 0,
  curveEaseIn = 1u << 16,
  curveEaseOut = 2u << 16,
  curveLinear = 3u << 16,
  transitionFlipFromLeft = 1u << 20,
  transitionCrossDissolve = 5u << 20,
};
template <>
struct IsOptionSet<AnimationOptions> : std::true_type {};

/// One recorded animation.
struct AnimationRecord {
  enum class Kind { block, beginCommit, transition, transaction };
  Kind kind = Kind::block;
  std::string name;           // begin/commit name or transition type; empty otherwise
  TimeInterval duration = 0;  // seconds
  TimeInterval delay = 0;     // seconds
  AnimationOptions options = AnimationOptions::none;
  Date start;  // run-loop time when it was recorded
  Date end() const { return start.addingTimeInterval(delay + duration); }
};

class Animator {
 public:
  using Completion = std::function<void(bool finished)>;

  /// The main thread's animator (animations are main-thread only).
  static Animator& main();

  void animate(TimeInterval duration, TimeInterval delay, AnimationOptions options,
               const std::function<void()>& animations, Completion completion = {});
  void animate(TimeInterval duration, const std::function<void()>& animations,
               Completion completion = {}) {
    animate(duration, 0, AnimationOptions::none, animations, std::move(completion));
  }
  /// Runs the block without recording (and its completion not at all: there is none).
  void performWithoutAnimation(const std::function<void()>& actions);

  // Begin/commit blocks: property changes between the two are the animation.
  void beginAnimations(std::string name = {});
  void setAnimationDuration(TimeInterval duration);
  void setAnimationDelay(TimeInterval delay);
  void setAnimationOptions(AnimationOptions options);
  void setAnimationCompletion(Completion completion);
  void commitAnimations();

  // Transactions: group the animations inside; the completion block runs after the last ends.
  void beginTransaction();
  void setTransactionDuration(TimeInterval duration);
  void setTransactionCompletion(std::function<void()> completion);
  void commitTransaction();

  /// A layer transition (for example "fade" or "push"); recorded like an animation.
  void recordTransition(std::string type, TimeInterval duration);

  bool areAnimationsEnabled() const { return enabled_; }
  void setAnimationsEnabled(bool enabled) { enabled_ = enabled; }

  static constexpr std::size_t logLimit = 4096;
  /// Oldest first.
  const std::vector<AnimationRecord>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  /// Completions scheduled and neither run nor discarded yet.
  int pendingCompletions() const { return pending_; }

 private:
  struct Block {
    std::string name;
    TimeInterval duration = 0.2;
    TimeInterval delay = 0;
    AnimationOptions options = AnimationOptions::none;
    Completion completion;
  };
  struct Transaction {
    std::optional<TimeInterval> duration;
    std::function<void()> completion;
    TimeInterval longest = 0;  // seconds after begin when the last animation inside ends
  };

  void record(AnimationRecord record, Completion completion);
  void schedule(TimeInterval after, std::function<void()> fn);

  std::vector<AnimationRecord> log_;
  std::vector<Block> blocks_;              // open begin/commit blocks, innermost last
  std::vector<Transaction> transactions_;  // open transactions, innermost last
  bool enabled_ = true;
  int pending_ = 0;
};

}  // namespace platform
