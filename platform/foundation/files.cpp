#include "platform/foundation/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/uuid.hpp"

namespace platform::files {

namespace fs = std::filesystem;

namespace {

/// Closes a descriptor when it leaves scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  /// Closes now, reporting whether the close succeeded (a late write error shows up here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool syncDirectory(const Path& folder) {
  FileDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && ::fsync(dir.get()) == 0;
}

}  // namespace

bool exists(const Path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool isDirectory(const Path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::optional<std::uintmax_t> size(const Path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t bytes = fs::file_size(path, error);
  if (error) return std::nullopt;
  return bytes;
}

std::vector<Path> list(const Path& path) {
  std::vector<Path> entries;
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool createDirectories(const Path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return fs::is_directory(path, error);
}

bool remove(const Path& path) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return false;
  fs::remove_all(path, error);
  return !error;
}

bool move(const Path& from, const Path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

bool writeAtomically(const Path& path, std::string_view bytes) {
  const Path folder = path.parent_path();
  // A random name in the same folder: the rename must not cross file systems, and two writers of
  // the same file must not share a temporary.
  const Path temporary =
      folder / ("." + path.filename().string() + "." + makeUUIDString() + ".tmp");
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.valid()) return false;
  const bool written = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close();
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The new content is in place; a failed folder sync only weakens durability across power loss.
  syncDirectory(folder);
  return true;
}

std::optional<Path> makeTemporaryDirectory(std::string_view prefix) {
  std::error_code error;
  const Path base = fs::temp_directory_path(error);
  if (error) return std::nullopt;
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return Path(pattern);
}

ScratchDirectory::ScratchDirectory(std::string_view prefix) {
  auto made = makeTemporaryDirectory(prefix);
  if (!made) fatalError("Cannot create a temporary folder");
  path_ = std::move(*made);
}

ScratchDirectory::~ScratchDirectory() { files::remove(path_); }

std::optional<std::string> read(const Path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  std::string content;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace platform::files
