#include "platform/foundation/data_folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

/// " (process <pid>)" from the holder's lock file, or nothing when it names none yet.
std::string lockHolderText(int fd) {
  char buffer[32] = {};
  const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
  if (got <= 0 || !std::isdigit(static_cast<unsigned char>(buffer[0]))) return "";
  std::string pid;
  for (ssize_t i = 0; i < got && std::isdigit(static_cast<unsigned char>(buffer[i])); ++i) {
    pid += buffer[i];
  }
  return " (process " + pid + ")";
}

/// Opens what is locked (invariant 3): the lock file, created when missing, or read-only in a
/// folder that cannot be written; there, without a lock file, the folder itself. `onFolder` says
/// which. A link or a FIFO at the lock file's path is neither followed nor waited on.
int openDataFolderLock(const std::filesystem::path& dataFolder, bool& onFolder) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  const std::filesystem::path path = dataFolder / DataFolderLock::kFileName;
  onFolder = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd >= 0 || (errno != EROFS && errno != EACCES)) return fd;
  fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  onFolder = true;
  return ::open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

Result<DataFolderLock, DataFolderLock::Refusal> DataFolderLock::acquire(
    const std::filesystem::path& dataFolder) {
  bool onFolder = false;
  const int fd = openDataFolderLock(dataFolder, onFolder);
  const std::filesystem::path path = onFolder ? dataFolder : dataFolder / kFileName;
  if (fd < 0) return Refusal{false, "cannot open " + path.string() + ": " + std::strerror(errno)};
  DataFolderLock lock(fd);  // closes the file on every way out below
  struct stat status {};
  if (!onFolder && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
    return Refusal{false, path.string() + " is not a regular file"};
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      return Refusal{true, "the data folder " + dataFolder.string() + " is in use by another app" +
                               lockHolderText(fd)};
    }
    return Refusal{false, "cannot lock " + path.string() + ": " + std::strerror(errno)};
  }
  // For the message of the next one to come (invariant 3); best effort.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (!onFolder && ::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return lock;
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock (invariant 2)
}

}  // namespace platform
