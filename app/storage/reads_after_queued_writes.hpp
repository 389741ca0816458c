#pragma once

// ReadsAfterQueuedWrites: the store provider's reads, each of which sees every write queued
// before it, from any thread.
//
// Invariants:
//   1. fetch() and readRows() first wait until every write queued before them ended
//      (UnfinishedWrites), and for nothing queued after.
//   2. A read inside a write (on the writer thread, within a WriterScope) does not wait: the
//      queue's order is its order. Nor does one while the queue cannot run (`queueIsStopped`
//      answers true: no store loaded): those writes end later or never. A reader already
//      waiting asks again whenever a write ends or wakeReaders() runs.
//   3. A read that fails is logged with the class it reads, and answers none.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storage/database_provider.hpp"
#include "app/storage/provider_log.hpp"
#include "app/storage/unfinished_writes.hpp"
#include "platform/store/managed_object_context.hpp"

namespace korvane {

class ReadsAfterQueuedWrites {
 public:
  ReadsAfterQueuedWrites(ProviderLog log, std::function<bool()> queueIsStopped)
      : log_(std::move(log)), queueIsStopped_(std::move(queueIsStopped)) {}

  /// `count` writes queued now, together; answers the place of the first.
  std::uint64_t queued(std::size_t count = 1) { return unfinished_.queued(count); }
  /// The write at `place` ended (stored, failed or dropped).
  void ended(std::uint64_t place) { unfinished_.ended(place); }
  /// Waiting readers ask `queueIsStopped` again (a reload suspended the queue).
  void wakeReaders() { unfinished_.wakeWaiters(); }

  /// While it lives, reads on this thread run inside these writes (invariant 2).
  class WriterScope {
   public:
    explicit WriterScope(const ReadsAfterQueuedWrites& reads);
    ~WriterScope();
    WriterScope(const WriterScope&) = delete;
    WriterScope& operator=(const WriterScope&) = delete;

   private:
    const ReadsAfterQueuedWrites* outer_;  // the writes this thread was running, if any
  };

  /// The objects `request` finds, read in `context` as `className`; none when the read fails.
  std::optional<DatabaseProvider::Objects> fetch(const platform::FetchRequest& request,
                                                 platform::ManagedObjectContext& context,
                                                 std::string_view className);
  /// Hands `row` the `attributes` of each row `request` finds; how many, or none on failure.
  std::optional<std::size_t> readRows(const platform::FetchRequest& request,
                                      const std::vector<std::string>& attributes,
                                      const std::function<void(const platform::RowValues&)>& row,
                                      platform::ManagedObjectContext& context,
                                      std::string_view className);

 private:
  /// Waits until every write queued before now has ended (invariants 1, 2).
  void waitForQueuedWrites(std::string_view function);
  void logReadError(std::string_view className, const platform::StoreError& error,
                    std::string_view function) const;

  const ProviderLog log_;
  const std::function<bool()> queueIsStopped_;
  UnfinishedWrites unfinished_;
  // The reads whose writes this thread is running, if any (invariant 2).
  static thread_local const ReadsAfterQueuedWrites* writingOnThisThread_;
};

}  // namespace korvane
