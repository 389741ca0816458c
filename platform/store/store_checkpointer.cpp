#include "platform/store/store_checkpointer.hpp"

#include <algorithm>
#include <cstdint>
#include <random>

namespace platform {
namespace {

using FileToken = write_ahead_log_owner::FileToken;

/// A token none of `taken` is, and not 0, which stands for none.
FileToken newToken(const std::vector<FileToken>& taken) {
  std::random_device random;
  FileToken token = 0;
  while (token == 0 || std::find(taken.begin(), taken.end(), token) != taken.end()) {
    token = static_cast<FileToken>(random());
  }
  return token;
}

}  // namespace

Result<void, std::string> StoreCheckpointer::start() {
  std::lock_guard lock(mutex_);  // guards tokens_, wroteRecord_
  if (auto written = write_ahead_log_owner::writeRecord(store_, tokens_); !written.ok()) {
    return written;
  }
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
    // Named by the record before the file can hold it (invariant 1).
    auto tokens = tokens_;
    const FileToken token = newToken(tokens);
    tokens.push_back(token);
    if (auto written = write_ahead_log_owner::writeRecord(store_, tokens); !written.ok()) {
      return Failure{written.error()};
    }
    tokens_ = std::move(tokens);
    wroteRecord_ = true;
    // The header takes a signed 32-bit number; its bytes are the token's.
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
  // The log is empty: only the token the file holds now may take the next one (invariant 1). A
  // record that cannot be rewritten names more tokens than needed, which keeps every log whole.
  tokens_ = {*committed_};
  committed_.reset();
  due_ = false;
  write_ahead_log_owner::writeRecord(store_, tokens_);
  return true;
}

}  // namespace platform
