#include "platform/foundation/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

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

/// A byte count as a limit is worded: "4 MiB", "64 KiB", "10 bytes".
std::string readLimitText(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

/// Why a file of `status` is not read under a limit of `maxBytes`; nothing when it is.
std::optional<ReadError> readRefusal(const struct stat& status, std::uint64_t maxBytes) {
  const mode_t type = status.st_mode & S_IFMT;
  if (type == S_IFREG) {
    if (static_cast<std::uint64_t>(status.st_size) <= maxBytes) return std::nullopt;
    return readError(EFBIG, maxBytes);
  }
  if (type == S_IFDIR) return ReadError{EISDIR, "it is a folder, not a file"};
  const char* kind = type == S_IFIFO    ? "a FIFO"
                     : type == S_IFSOCK ? "a socket"
                     : type == S_IFCHR  ? "a character device"
                     : type == S_IFBLK  ? "a block device"
                                        : "something";
  return ReadError{EINVAL, std::string("it is ") + kind + ", not a regular file"};
}

bool syncDirectory(const Path& folder) {
  FileDescriptor dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && ::fsync(dir.get()) == 0;
}

std::mutex& anchorsMutex() {
  static std::mutex mutex;
  return mutex;
}

/// The roots of the live CreationAnchors, guarded by anchorsMutex().
std::vector<Path>& anchors() {
  static std::vector<Path> roots;
  return roots;
}

/// Whether `path` is `root` or lies below it, compared name by name.
bool isWithin(const Path& path, const Path& root) {
  auto names = path.begin();
  for (const Path& rootName : root) {
    if (rootName.empty()) continue;  // the trailing separator of "/data/"
    if (names == path.end() || *names != rootName) return false;
    ++names;
  }
  return true;
}

/// The root of the innermost live anchor that `path` is within.
std::optional<Path> anchoredRoot(const Path& path) {
  const Path normal = path.lexically_normal();
  const std::lock_guard lock(anchorsMutex());
  std::optional<Path> found;
  for (const Path& root : anchors()) {
    if (isWithin(normal, root) && (!found || isWithin(root, *found))) found = root;
  }
  return found;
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
  const std::optional<Path> root = anchoredRoot(path);
  if (!root) {
    fs::create_directories(path, error);
    return fs::is_directory(path, error);
  }
  // mkdir() of a child fails when its parent is gone, so the root is never made again, even
  // when it goes between two steps.
  Path folder = *root;
  for (const Path& name : path.lexically_normal().lexically_relative(*root)) {
    if (name.empty() || name == ".") continue;
    folder /= name;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(path, error);
}

CreationAnchor::CreationAnchor(Path root) : root_(root.lexically_normal()) {
  const std::lock_guard lock(anchorsMutex());
  anchors().push_back(root_);
}

CreationAnchor::~CreationAnchor() {
  const std::lock_guard lock(anchorsMutex());
  auto& roots = anchors();
  roots.erase(std::find(roots.begin(), roots.end(), root_));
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

bool writeAtomically(const Path& path, std::string_view bytes, unsigned mode,
                     Durability durability) {
  const bool synced = durability == Durability::synced;
  const Path folder = path.parent_path();
  // A random name in the same folder: the rename must not cross file systems, and two writers of
  // the same file must not share a temporary.
  const Path temporary =
      folder / ("." + path.filename().string() + "." + makeUUIDString() + ".tmp");
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!file.valid()) return false;
  const bool written =
      writeAll(file.get(), bytes) && (!synced || ::fsync(file.get()) == 0) && file.close();
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The new content is in place; a failed folder sync only weakens durability across power loss.
  if (synced) syncDirectory(folder);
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

ScratchDirectory::~ScratchDirectory() {
  files::remove(path_);
}

ReadError readError(int errorNumber, std::uint64_t maxBytes) {
  if (errorNumber == EFBIG) return {EFBIG, "the file is larger than " + readLimitText(maxBytes)};
  return {errorNumber, std::string("cannot read it: ") + std::strerror(errorNumber)};
}

Result<void, ReadError> checkRegularFile(const Path& path, std::uint64_t maxBytes) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int error = errno;
    return ReadError{error, std::string("cannot open it: ") + std::strerror(error)};
  }
  if (auto refused = readRefusal(status, maxBytes)) return *refused;
  return {};
}

std::optional<std::string> read(const Path& path, std::uint64_t maxBytes) {
  auto reader = FileReader::open(path, maxBytes);
  if (!reader) {
    errno = reader.error().errorNumber;
    return std::nullopt;
  }
  auto content = reader->readToEnd();
  if (!content) {
    errno = content.error().errorNumber;
    return std::nullopt;
  }
  return std::move(content).value();
}

Result<FileReader, ReadError> FileReader::open(const Path& path, std::uint64_t maxBytes) {
  // Non-blocking, so that a FIFO without a writer cannot hold the open; reads of a regular file
  // are not affected by the flag.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // A socket cannot be opened at all (ENXIO): say what it is rather than "no such device".
    if (struct stat status{}; error == ENXIO && ::stat(path.c_str(), &status) == 0) {
      if (auto refused = readRefusal(status, maxBytes)) return *refused;
    }
    return ReadError{error, std::string("cannot open it: ") + std::strerror(error)};
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return readError(error, maxBytes);
  }
  if (auto refused = readRefusal(status, maxBytes)) {
    ::close(fd);
    return *refused;
  }
  return FileReader(fd, maxBytes, status);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      maxBytes_(other.maxBytes_),
      status_(other.status_),
      bytesTaken_(other.bytesTaken_),
      peeked_(std::move(other.peeked_)),
      peekError_(other.peekError_),
      overLimit_(other.overLimit_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    maxBytes_ = other.maxBytes_;
    status_ = other.status_;
    bytesTaken_ = other.bytesTaken_;
    peeked_ = std::move(other.peeked_);
    peekError_ = other.peekError_;
    overLimit_ = other.overLimit_;
  }
  return *this;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::ptrdiff_t FileReader::read(std::span<char> buffer) {
  if (!peeked_.empty()) {
    const std::size_t count = std::min(buffer.size(), peeked_.size());
    std::copy_n(peeked_.begin(), count, buffer.begin());
    peeked_.erase(0, count);
    return static_cast<std::ptrdiff_t>(count);
  }
  if (peekError_ != 0) {
    errno = peekError_;
    return -1;
  }
  return readFromFile(buffer);
}

std::string_view FileReader::peek(std::size_t count) {
  char buffer[4096];
  while (peeked_.size() < count && peekError_ == 0) {
    const std::ptrdiff_t got =
        readFromFile(std::span(buffer, std::min(sizeof buffer, count - peeked_.size())));
    if (got < 0) peekError_ = errno;
    if (got <= 0) break;
    peeked_.append(buffer, static_cast<std::size_t>(got));
  }
  return std::string_view(peeked_).substr(0, count);
}

Result<std::string, ReadError> FileReader::readToEnd() {
  std::string content;
  char buffer[65536];
  while (true) {
    const std::ptrdiff_t got = read(buffer);
    if (got < 0) return readError(errno, maxBytes_);
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::ptrdiff_t FileReader::readFromFile(std::span<char> buffer) {
  if (overLimit_) {
    errno = EFBIG;
    return -1;
  }
  // One byte beyond the limit is asked for, so that a file of exactly maxBytes reads whole and
  // a longer one is told apart from it.
  const std::uint64_t room = maxBytes_ - bytesTaken_;
  const std::size_t wanted =
      room < buffer.size() ? static_cast<std::size_t>(room) + 1 : buffer.size();
  ssize_t got;
  do {
    got = ::read(fd_, buffer.data(), wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  if (static_cast<std::uint64_t>(got) > room) {
    // The bytes within the limit are handed out; the next read reports the rest.
    overLimit_ = true;
    got = static_cast<ssize_t>(room);
    if (got == 0) {
      errno = EFBIG;
      return -1;
    }
  }
  bytesTaken_ += static_cast<std::uint64_t>(got);
  return got;
}

}  // namespace platform::files
