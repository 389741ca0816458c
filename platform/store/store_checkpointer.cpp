#include "platform/store/store_checkpointer.hpp"

#include <unistd.h>

#include <cstdint>
#include <random>

namespace platform {
namespace {

using FileToken = write_ahead_log_owner::FileToken;

/// A token other than `current`, and not 0, which stands for none.
FileToken newToken(FileToken current) {
  std::random_device random;
  FileToken token = 0;
  while (token == 0 || token == current) token = static_cast<FileToken>(random());
  return token;
}

}  // namespace

Result<void, std::string> StoreCheckpointer::start(Database& db, std::string_view schema) {
  std::lock_guard lock(mutex_);  // guards token_, wroteRecord_
  write_ahead_log_owner::removeUnfinishedRecords(store_);
  // The record of a log the load folded in names a file this one is, or grew from by carrying
  // pages of that log in: it stays when it cannot be rewritten.
  return recordTheFile(db, schema,
                       foldedALog_ ? IfUnwritten::keepTheRecord : IfUnwritten::removeIt);
}

Result<void, std::string> StoreCheckpointer::recordTheFile(Database& db, std::string_view schema,
                                                           IfUnwritten ifUnwritten) {
  const auto start = db.readFileStart(schema, write_ahead_log_owner::kLargestPageBytes);
  const auto state =
      start ? write_ahead_log_owner::stateOf(start->bytes, start->size) : std::nullopt;
  auto written = state ? write_ahead_log_owner::writeRecord(store_, {*state})
                       : Result<void, std::string>(Failure{std::string(
                             "the store file cannot be read to record what its write-ahead log "
                             "is written for")});
  if (!written.ok()) {
    // A record that names an older file would send a crash's log away from this one.
    if (ifUnwritten == IfUnwritten::removeIt) {
      ::unlink(write_ahead_log_owner::recordPath(store_).c_str());
      wroteRecord_ = false;
    }
    return written;
  }
  token_ = state->token;
  wroteRecord_ = true;
  return {};
}

bool StoreCheckpointer::wroteRecord() const {
  std::lock_guard lock(mutex_);  // guards wroteRecord_
  return wroteRecord_;
}

void StoreCheckpointer::logGrew(int pages) {
  if (pages <= 0) return;
  hasCommits_ = true;
  if (pages >= kDuePages) due_ = true;  // invariant 3
}

Result<bool, std::string> StoreCheckpointer::checkpoint(Database& db, std::string_view schema) {
  std::unique_lock lock(mutex_, std::try_to_lock);  // invariant 6
  if (!lock || keeping_->isKept()) return false;
  if (!committed_) {
    const FileToken token = newToken(token_);
    // The header takes a signed 32-bit number; its bytes are the token's (invariant 2).
    if (!db.execute("PRAGMA " + quoteIdentifier(schema) +
                    ".application_id = " + std::to_string(static_cast<std::int32_t>(token)))) {
      return Failure{"the store file's new token cannot be committed: " + db.lastErrorMessage()};
    }
    committed_ = token;
  }
  hasCommits_ = false;  // a commit from now on is told again
  bool emptied = false;
  keeping_->run([&](bool kept) { emptied = !kept && db.checkpoint(schema); });  // invariant 5
  if (!emptied) {
    hasCommits_ = true;
    due_ = true;  // invariant 4
    return false;
  }
  committed_.reset();
  due_ = false;
  // The log is empty: the next commit starts it afresh over the file as it is (invariant 1).
  if (auto recorded = recordTheFile(db, schema, IfUnwritten::removeIt); !recorded.ok()) {
    return Failure{recorded.error()};
  }
  return true;
}

}  // namespace platform
