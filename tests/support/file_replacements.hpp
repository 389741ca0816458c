#pragma once

// FileReplacements: counts the times a file is replaced by a rename into its folder (how every
// whole-file write of ours lands), from the moment it is made; the kernel queues the events, so
// a count read right after a write includes it and nothing needs waiting for.

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>

namespace korvane::testing_support {

class FileReplacements {
 public:
  explicit FileReplacements(const std::filesystem::path& file)
      : name_(file.filename().string()), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO);
  }
  ~FileReplacements() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReplacements(const FileReplacements&) = delete;
  FileReplacements& operator=(const FileReplacements&) = delete;

  bool valid() const { return fd_ >= 0; }

  /// Replacements seen so far.
  int count() {
    alignas(inotify_event) std::array<char, 8192> buffer{};
    ssize_t length = 0;
    while ((length = ::read(fd_, buffer.data(), buffer.size())) > 0) {
      for (ssize_t at = 0; at < length;) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const char* name = buffer.data() + at + sizeof event;
        if (event.len > 0 && name_ == name) ++count_;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return count_;
  }

 private:
  std::string name_;
  int fd_;
  int count_ = 0;
};

}  // namespace korvane::testing_support
