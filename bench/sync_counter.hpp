#pragma once

// The benchmark's side of bench/sync_counter_shim.cpp: a counter file of 8 bytes, and the
// environment that makes a spawned program count its disk syncs into it.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/fatal_error.hpp"

extern char** environ;

namespace korvane::bench {

class SyncCounter {
 public:
  /// A fresh counter at `file` (replaced), read through a shared mapping.
  explicit SyncCounter(std::filesystem::path file) : file_(std::move(file)) {
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeof(std::uint64_t)) != 0) {
      platform::fatalError("cannot make the sync counter " + file_.string());
    }
    void* mapped =
        ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) platform::fatalError("cannot map the sync counter");
    count_ = static_cast<std::atomic<std::uint64_t>*>(mapped);
  }
  ~SyncCounter() {
    ::munmap(count_, sizeof(std::uint64_t));
    std::filesystem::remove(file_);
  }
  SyncCounter(const SyncCounter&) = delete;
  SyncCounter& operator=(const SyncCounter&) = delete;

  /// Syncs counted since the counter was made or last reset.
  std::uint64_t count() const { return count_->load(); }
  void reset() { count_->store(0); }

  /// This process's environment plus what loads the shim at `shim` counting into this file.
  std::vector<std::string> environment(const std::string& shim) const {
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) words.emplace_back(*entry);
    words.push_back("LD_PRELOAD=" + shim);
    words.push_back("KORVANE_SYNC_COUNTER=" + file_.string());
    // A sanitized program would refuse to start with the shim loaded ahead of its runtime.
    words.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return words;
  }

 private:
  std::filesystem::path file_;
  std::atomic<std::uint64_t>* count_ = nullptr;
};

}  // namespace korvane::bench
