#include "platform/foundation/file_watcher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Created, rewritten and closed, renamed into place, removed or renamed away.
constexpr std::uint32_t kWatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

std::string failure(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

FileWatcher::FileWatcher(std::filesystem::path file, RunLoop& loop, Callback onChange)
    : file_(std::move(file)),
      name_(file_.filename().string()),
      loop_(loop),
      shared_(std::make_shared<Shared>(std::move(onChange))) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    error_ = failure("cannot start inotify");
    return;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error_ = failure("cannot make a wake-up pipe");
    closeIfOpen(inotify_);
    return;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
  if (::inotify_add_watch(inotify_, folder.c_str(), kWatchedEvents | IN_ONLYDIR) < 0) {
    error_ = failure(("cannot watch " + folder.string()).c_str());
    closeIfOpen(inotify_);
    closeIfOpen(wakeRead_);
    closeIfOpen(wakeWrite_);
    return;
  }
  thread_ = std::thread([this] { watch(); });
}

FileWatcher::~FileWatcher() {
  shared_->alive = false;
  if (thread_.joinable()) {
    const char byte = 0;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  closeIfOpen(inotify_);
  closeIfOpen(wakeRead_);
  closeIfOpen(wakeWrite_);
}

void FileWatcher::watch() {
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // cannot happen with valid descriptors; stop watching rather than spin
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      if (drainEvents()) queueReport();
    } else if (fds[0].revents != 0) {
      return;
    }
  }
}

bool FileWatcher::drainEvents() {
  // Aligned as the kernel's records are; large enough for many events at a time.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  bool ours = false;
  while (true) {
    const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
    if (got <= 0) return ours;  // EAGAIN: drained
    for (ssize_t offset = 0; offset < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // IN_Q_OVERFLOW: events were lost, one of them may have been ours.
      if ((event->mask & IN_Q_OVERFLOW) != 0 || (event->len > 0 && name_ == event->name)) {
        ours = true;
      }
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void FileWatcher::queueReport() {
  if (shared_->queued.exchange(true)) return;  // one already waits (invariant 3)
  loop_.post([shared = shared_] {
    shared->queued = false;  // cleared first: an event from now on queues a new report
    if (shared->alive) shared->onChange();
  });
}

}  // namespace platform
