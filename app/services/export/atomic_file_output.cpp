#include "app/services/export/atomic_file_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace korvane {
namespace {

std::error_code lastError() {
  return std::error_code(errno, std::generic_category());
}

bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

platform::Result<std::unique_ptr<AtomicFileOutput>, std::error_code> AtomicFileOutput::open(
    const std::filesystem::path& target, unsigned mode) {
  // A hidden, unpredictable name beside the target, so the rename stays on one file system.
  // O_EXCL with the mode lets the kernel apply the umask (mkstemp would fix 0600).
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
    const std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + "." + suffix)).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd >= 0) {
      return std::unique_ptr<AtomicFileOutput>(new AtomicFileOutput(target, temporary, fd));
    }
    if (errno != EEXIST) break;
  }
  return lastError();
}

AtomicFileOutput::AtomicFileOutput(std::filesystem::path target, std::string temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

AtomicFileOutput::~AtomicFileOutput() {
  if (!committed_) abandon();
}

bool AtomicFileOutput::drain(std::string_view block) {
  while (!block.empty()) {
    const ssize_t written = ::write(fd_, block.data(), block.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = lastError();
      return false;
    }
    block.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

platform::Result<void, std::error_code> AtomicFileOutput::commit() {
  if (committed_) return {};
  if (fd_ < 0) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
  if (!flush()) {
    abandon();
    return error_;
  }
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    error_ = lastError();
    fd_ = -1;
    abandon();
    return error_;
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = lastError();
    abandon();
    return error_;
  }
  committed_ = true;
  // The text is safe once renamed; a folder that cannot be synced only weakens durability
  // across a power loss, so it does not turn the export into a failure.
  syncFolder(target_.parent_path());
  return {};
}

void AtomicFileOutput::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace korvane
