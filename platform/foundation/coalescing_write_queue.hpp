#pragma once

// CoalescingWriteQueue: file writes that need not hold up the caller (files derived from data
// kept elsewhere, such as the widgets' suite and reload files), run one at a time in the order
// they were asked for, off the caller's thread.
//
// Design note.
//  1. Each write names the file it writes (its key). A write whose key is already waiting (not
//     yet started) replaces the waiting one in its place: a busy writer skips values nobody would
//     read, and the writes of one file, and of files written together, keep their order.
//  2. One write runs at a time, whichever thread runs it: the runner's or a drain().
//  3. drain() runs what is waiting on the calling thread, after the write in progress (if any);
//     on return nothing asked for before the call is left unwritten. The destructor drains.
//  4. The runner gets one pump at a time, only when writes wait and no pump is due: a burst of
//     writes wakes it once. A pump runs the writes waiting when it began; when more were asked
//     for meanwhile, it hands them to the runner as the next pump, which gathers first (5).
//  5. The background worker gathers: its pump starts kGatherTime (wall time) after it was asked
//     for, so the writes asked for meanwhile go out together. A recording replayed at full speed
//     changes the widgets' suite thousands of times a second, and each write rewrites the file
//     and holds the suite's lock against its next change: the file is written at most once per
//     gathering, not as fast as the worker can. At one change a second nothing waits noticeably.
// Any thread.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class CoalescingWriteQueue {
 public:
  using Write = std::function<void()>;
  /// Runs a pump later, on some other thread (or, in tests, when the test says so).
  using Runner = std::function<void(std::function<void()> pump)>;

  explicit CoalescingWriteQueue(Runner runner);
  /// How long the background worker gathers writes before it writes them (design note 5).
  static constexpr std::chrono::milliseconds kGatherTime{2};
  /// Writes on a serial dispatch queue of its own (background thread, `label`), `gather` after
  /// it is woken (design note 5; zero: at once).
  static std::shared_ptr<CoalescingWriteQueue> background(
      const std::string& label, std::chrono::milliseconds gather = kGatherTime);

  ~CoalescingWriteQueue();
  CoalescingWriteQueue(const CoalescingWriteQueue&) = delete;
  CoalescingWriteQueue& operator=(const CoalescingWriteQueue&) = delete;

  /// Queues `write` of `file` (design note 1).
  void submit(const std::string& file, Write write);
  /// Design note 3.
  void drain();
  /// Writes asked for and not yet started.
  std::size_t waiting() const;

 private:
  struct Pending {
    std::string file;
    Write write;
  };
  struct State {
    std::mutex writing;         // held while a write runs (design note 2); taken before `mutex`
    mutable std::mutex mutex;   // guards the fields below
    std::deque<Pending> queue;  // in the order first asked for
    bool pumpDue = false;       // a pump is queued or running (design note 4)
    // Runs what waits, until nothing does; a pump (`pumping`) runs only what waited when it
    // began, and says whether writes are left for the next pump.
    bool runWaiting(bool pumping);
  };
  // Hands the runner a pump that queues the next one when writes are left (design note 4).
  static void pump(const std::shared_ptr<State>& state,
                   const std::shared_ptr<const Runner>& runner);

  std::shared_ptr<State> state_;          // shared with the pumps the runner holds
  std::shared_ptr<const Runner> runner_;  // held weakly by its pumps
};

}  // namespace platform
