#pragma once

// FileWatcher: tells the main run loop that one file in a folder was replaced or rewritten.
//
// Design note.
// Invariants:
//  1. The folder is watched, not the file: writers replace the file by renaming a temporary file
//     into place, so a watch on the file itself would follow the old inode and go quiet. Events
//     for other names in the folder (the temporary and lock files) are ignored.
//  2. The inotify watch is in place when the constructor returns, so any change made after that
//     is reported.
//  3. Reports are coalesced: while one report is queued on the loop and has not run yet, further
//     events add nothing. A report means "look again", never "exactly one change happened".
//  4. After the destructor returns, the callback is never called again, and the watching thread
//     has been joined (a report already queued on the loop finds the watcher gone and does
//     nothing).
//
// Threads: one thread of its own blocks in poll() on the inotify descriptor and a wake-up pipe;
// the destructor writes to the pipe and joins it. The callback runs only on `loop`'s thread. The
// state shared with queued reports (`Shared`) is made of atomics and needs no lock. Destroy the
// watcher on the loop's thread: elsewhere, a callback already running may still finish.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/run_loop.hpp"

namespace platform {

class FileWatcher {
 public:
  using Callback = std::function<void()>;

  /// Watches `file` (whose folder must exist) and calls `onChange` on `loop` after it was created,
  /// rewritten, replaced by a rename, or removed. When watching cannot start, valid() is false,
  /// error() says why, and `onChange` is never called.
  FileWatcher(std::filesystem::path file, RunLoop& loop, Callback onChange);
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;
  ~FileWatcher();

  bool valid() const { return inotify_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  struct Shared {
    explicit Shared(Callback callback) : onChange(std::move(callback)) {}
    const Callback onChange;
    std::atomic<bool> alive{true};    // false once the destructor started
    std::atomic<bool> queued{false};  // a report is waiting on the loop (invariant 3)
  };

  void watch();
  // Reads the pending events; true when one of them names the watched file.
  bool drainEvents();
  void queueReport();

  const std::filesystem::path file_;
  const std::string name_;  // file_'s name within its folder
  RunLoop& loop_;
  std::shared_ptr<Shared> shared_;
  int inotify_ = -1;
  int wakeRead_ = -1;  // pipe: the destructor writes one byte to end the thread
  int wakeWrite_ = -1;
  std::string error_;
  std::thread thread_;
};

}  // namespace platform
