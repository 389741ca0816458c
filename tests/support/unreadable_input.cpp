/*
 * The constructor makes one input on disk, and the destructor ends the helper thread and closes
 * the handle but leaves the path in place. Two flags carry the FIFO shutdown: stopping_ tells the
 * thread to leave its loop, and unblockerDone_ tells the destructor that no open is left waiting.
 */
#include "tests/support/unreadable_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace korvane::testing_support {

std::string_view UnreadableInput::name(Kind kind) {
  switch (kind) {
    case Kind::fifo:
      return "FIFO";
    case Kind::folder:
      return "folder";
    case Kind::oversized:
      return "oversized";
  }
  return "?";
}

UnreadableInput::UnreadableInput(Kind kind, std::filesystem::path path,
                                 std::uint64_t oversizedBytes)
    : path_(std::move(path)) {
  switch (kind) {
    case Kind::fifo:
      // An O_PATH open neither waits for a peer nor counts as a reader or writer.
      made_ = ::mkfifo(path_.c_str(), 0600) == 0 &&
              (fifo_ = ::open(path_.c_str(), O_PATH | O_CLOEXEC)) >= 0;
      if (made_) {
        unblocker_ = std::thread([this] {
          while (!stopping_.load()) {
            const int fd =
                ::open(reopenPath().c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
            if (fd >= 0) ::close(fd);
          }
          unblockerDone_.store(true);
        });
      }
      break;
    case Kind::folder: {
      std::error_code error;
      made_ = std::filesystem::create_directory(path_, error);
      break;
    }
    case Kind::oversized: {
      // O_EXCL refuses an existing path, so no earlier file is resized.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      made_ = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(oversizedBytes)) == 0;
      if (fd >= 0) ::close(fd);
      break;
    }
  }
  if (!made_) std::perror(("UnreadableInput: cannot make " + path_.string()).c_str());
}

UnreadableInput::~UnreadableInput() {
  if (unblocker_.joinable()) {
    stopping_.store(true);
    // The unblocker may wait in its open for a reader: be one until it has seen the stop.
    while (!unblockerDone_.load()) {
      // One open may come before the thread's last wait, hence the loop; O_NONBLOCK lets it return
      // without a writer.
      const int fd = ::open(reopenPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::yield();
    }
    unblocker_.join();
  }
  // Closed after the join, because the thread reopens the FIFO through this number.
  if (fifo_ >= 0) ::close(fifo_);
}

std::string UnreadableInput::reopenPath() const {
  return "/proc/self/fd/" + std::to_string(fifo_);
}

}  // namespace korvane::testing_support
