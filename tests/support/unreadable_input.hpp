#pragma once

// UnreadableInput: what a reader of outside input must refuse at once, unread, made at a path of
// the test's choosing: a FIFO nobody writes to (a plain open or read of it waits for ever), a
// folder, and a sparse file above the reader's size limit (large on paper, no disk used).
//
// While a FIFO input lives, a thread of its own keeps opening the FIFO for writing and closing it
// again, so that a reader that does block (a regression) meets a writer and then an end of file
// instead of hanging the test: the test fails on the reader's result, not on a timeout. The FIFO
// is reopened through a handle on it (/proc/self/fd), so a reader may move it aside meanwhile.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace korvane::testing_support {

class UnreadableInput {
 public:
  enum class Kind { fifo, folder, oversized };
  static constexpr Kind kAll[] = {Kind::fifo, Kind::folder, Kind::oversized};
  static std::string_view name(Kind kind);

  /// Makes the input at `path` (its folder must exist). `oversizedBytes` is the size of an
  /// oversized file: one more than the reader's limit.
  UnreadableInput(Kind kind, std::filesystem::path path, std::uint64_t oversizedBytes = 0);
  ~UnreadableInput();
  UnreadableInput(const UnreadableInput&) = delete;
  UnreadableInput& operator=(const UnreadableInput&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Whether the input was made (a failure is reported to the test).
  bool made() const { return made_; }

 private:
  /// A path that opens the FIFO wherever it has been moved.
  std::string reopenPath() const;

  std::filesystem::path path_;
  bool made_ = false;
  int fifo_ = -1;  // an O_PATH handle on the FIFO
  std::atomic<bool> stopping_{false};
  std::atomic<bool> unblockerDone_{false};
  std::thread unblocker_;  // FIFOs only
};

}  // namespace korvane::testing_support
