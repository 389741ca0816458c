#pragma once

// Dispatch queues: the main queue, the global queues and serial queues.
//
// Invariants:
//  1. The main queue is RunLoop::main(): its blocks run on the main thread when the loop drains.
//  2. A serial queue has one worker thread and runs its blocks one at a time in the order they
//     were queued; a global queue runs its blocks on as many workers as it needs (up to a cap),
//     adding one whenever every worker is busy, so a block that waits for another block of the
//     same global queue cannot starve it.
//  3. sync() returns after its block ran on the queue (its exception is rethrown to the caller).
//     sync() on the queue the caller already runs on would wait for itself: it stops the program.
//  4. Dropping the last pointer to a serial queue runs out the blocks already queued, then ends
//     its worker (also when the last pointer is dropped by a block of that queue). Global
//     queues end with the program: blocks still queued then are dropped, running ones awaited.
//
// Once-initialisation needs no queue type: a function-local static (thread-safe since C++11) or
// std::once_flag with std::call_once does it.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/date.hpp"

namespace platform {

/// How urgent a queue's work is. On Linux, utility and background workers run at a lower
/// scheduling priority (nice 5 and 10); the others at the normal one.
enum class QualityOfService { userInteractive, userInitiated, defaultQoS, utility, background };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
  struct Passkey {};

 public:
  using Task = std::function<void()>;
  enum class Kind { main, global, serial };

  static DispatchQueue& main();
  static DispatchQueue& global(QualityOfService qos = QualityOfService::defaultQoS);
  static std::shared_ptr<DispatchQueue> serial(std::string label,
                                               QualityOfService qos = QualityOfService::defaultQoS);

  DispatchQueue(Passkey, Kind kind, std::string label, QualityOfService qos);
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;
  ~DispatchQueue();

  /// Queues a block and returns at once. Any thread.
  void async(Task task);
  /// Queues a block once `seconds` have passed on the main loop's clock (so virtual time in tests
  /// drives it for every queue). A serial queue dropped meanwhile drops the block.
  void asyncAfter(TimeInterval seconds, Task task);
  /// Runs a block on the queue and waits for it.
  void sync(Task task);

  /// True when the caller runs on this queue (for the main queue: on the main thread).
  bool isCurrent() const;
  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  QualityOfService qualityOfService() const { return qos_; }

 private:
  struct Pool;
  template <QualityOfService qos>
  static DispatchQueue& globalFor();

  Kind kind_;
  std::string label_;
  QualityOfService qos_;
  std::shared_ptr<Pool> pool_;  // worker threads (not for main); shared with them
};

namespace detail {
/// Names the calling worker thread (first 15 bytes) and applies `qos` to it.
void configureWorkerThread(const std::string& name, QualityOfService qos);
}  // namespace detail

}  // namespace platform
