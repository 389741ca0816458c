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

/// Opens the lock file: created when missing, or read-only on a disk that cannot be written
/// (invariant 3). A link or a FIFO at the path is neither followed nor waited on.
int openDataFolderLockFile(const std::filesystem::path& path) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  return fd;
}

}  // namespace

Result<DataFolderLock, DataFolderLock::Refusal> DataFolderLock::acquire(
    const std::filesystem::path& dataFolder) {
  const std::filesystem::path path = dataFolder / kFileName;
  const int fd = openDataFolderLockFile(path);
  if (fd < 0) return Refusal{false, "cannot open " + path.string() + ": " + std::strerror(errno)};
  DataFolderLock lock(fd);  // closes the file on every way out below
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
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
  if (::ftruncate(fd, 0) == 0) {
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
