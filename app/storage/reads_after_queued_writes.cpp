/*
 * Holds each read back until the writes queued before it have ended, then runs it in the caller's
 * context and turns an error into a log line and an empty answer. The wait is skipped on a thread
 * that a WriterScope marks as running these writes, since such a read would otherwise wait for the
 * very write it is part of.
 */
#include "app/storage/reads_after_queued_writes.hpp"

#include <utility>

namespace korvane {

thread_local const ReadsAfterQueuedWrites* ReadsAfterQueuedWrites::writingOnThisThread_ = nullptr;

// Keeps the previous mark so that nested scopes unwind in reverse order, each restoring the one
// around it.
ReadsAfterQueuedWrites::WriterScope::WriterScope(const ReadsAfterQueuedWrites& reads)
    : outer_(std::exchange(writingOnThisThread_, &reads)) {}

ReadsAfterQueuedWrites::WriterScope::~WriterScope() {
  writingOnThisThread_ = outer_;
}

std::optional<DatabaseProvider::Objects> ReadsAfterQueuedWrites::fetch(
    const platform::FetchRequest& request, platform::ManagedObjectContext& context,
    std::string_view className) {
  waitForQueuedWrites(provider_operation::kFetch);
  auto result = context.fetch(request);
  if (!result) {
    logReadError(className, result.error(), provider_operation::kFetch);
    return std::nullopt;
  }
  return std::move(result.value());
}

std::optional<std::size_t> ReadsAfterQueuedWrites::readRows(
    const platform::FetchRequest& request, const std::vector<std::string>& attributes,
    const std::function<void(const platform::RowValues&)>& row,
    platform::ManagedObjectContext& context, std::string_view className) {
  waitForQueuedWrites(provider_operation::kReadRows);
  // `row` runs while the read proceeds, so it may have received rows before a failure answers
  // none.
  auto result = context.readRows(request, attributes, row);
  if (!result) {
    logReadError(className, result.error(), provider_operation::kReadRows);
    return std::nullopt;
  }
  return result.value();
}

void ReadsAfterQueuedWrites::waitForQueuedWrites(std::string_view function) {
  // Compared with `this`, not with null: a thread running another instance's writes still has to
  // wait for the ones queued here.
  if (writingOnThisThread_ == this) return;
  // Taken once, before the wait: if the latest place is 7, a write queued as 8 meanwhile does not
  // prolong it.
  const std::uint64_t queuedBefore = unfinished_.latest();
  if (unfinished_.hasEndedUpTo(queuedBefore)) return;
  log_(trellium::LogPriority::debug, "A read waits for the writes queued before it", function);
  // A stopped queue runs nothing until a store loads: waiting then could last for ever.
  unfinished_.waitUntilEnded(queuedBefore, queueIsStopped_);
}

void ReadsAfterQueuedWrites::logReadError(std::string_view className,
                                          const platform::StoreError& error,
                                          std::string_view function) const {
  log_(trellium::LogPriority::error,
       "Could not fetch " + std::string(className) + ": " + error.description + ", " +
           error.userInfoDescription(),
       function);
}

}  // namespace korvane
