#pragma once

// DataFolderLock: one app at a time in a data folder. Two processes writing one trip store and
// one set of settings would mix their trips; the app takes this lock before it touches the store
// and holds it for its whole life.
//
// Design note. Invariants:
//  1. The lock is an exclusive flock on "<data folder>/app.lock", taken without waiting: a second
//     app is told at once that the folder is in use, by which process, instead of queueing.
//  2. The kernel releases the lock when its descriptor closes: when this object goes, and when
//     the process ends in any way (a crash or SIGKILL included), so a stale lock file never keeps
//     the next app out. The file itself stays; only the flock counts.
//  3. The holder writes its process id into the file, for the refusal's message only. On a
//     read-only disk an existing lock file is locked through a read-only descriptor (flock needs
//     no write access), so a data folder nobody can write still admits one app at a time; where
//     such a folder holds no lock file, none can be made, and the folder itself is locked.
//  4. The descriptor is close-on-exec: programs the app starts do not inherit the lock.
// Readers (the widget programs) take no lock: they read beside a running app.

#include <filesystem>
#include <string>

#include "platform/foundation/result.hpp"

namespace platform {

class DataFolderLock {
 public:
  /// The lock file's name inside the data folder.
  static constexpr const char* kFileName = "app.lock";

  /// Why the lock was not taken.
  struct Refusal {
    bool inUse = false;   // another process holds it; otherwise the lock file failed
    std::string message;  // "the data folder <folder> is in use by another app (process <pid>)",
                          // or "cannot open <lock file>: <reason>"
  };

  /// Takes the lock of `dataFolder` (which must exist) without waiting, or says why not.
  static Result<DataFolderLock, Refusal> acquire(const std::filesystem::path& dataFolder);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}

  int fd_ = -1;  // open while the lock is held
};

}  // namespace platform
