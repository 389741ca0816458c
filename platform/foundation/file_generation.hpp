#pragma once

// FileGeneration: a change counter shared by every object of this process that keeps a cache of
// the same file, so a write through one of them tells the others at once, with no system call.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace platform {

class FileGeneration {
 public:
  /// The counter of `file`, one per file (its path made absolute and normal) while anything
  /// holds it. Bump it after replacing or removing the file.
  static std::shared_ptr<FileGeneration> of(const std::filesystem::path& file);

  std::uint64_t current() const { return value_.load(std::memory_order_acquire); }
  /// Counts a change of the file; returns the new generation.
  std::uint64_t bump() { return value_.fetch_add(1, std::memory_order_acq_rel) + 1; }

 private:
  std::atomic<std::uint64_t> value_{0};
};

}  // namespace platform
