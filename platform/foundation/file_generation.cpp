#include "platform/foundation/file_generation.hpp"

#include <map>
#include <mutex>
#include <string>

namespace platform {

std::shared_ptr<FileGeneration> FileGeneration::of(const std::filesystem::path& file) {
  static std::mutex mutex;  // guards `counters`
  // Weak, so a file nobody keeps open any more leaves no entry behind.
  static std::map<std::string, std::weak_ptr<FileGeneration>> counters;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  const std::string key = (error ? file : absolute).lexically_normal().string();

  std::lock_guard guard(mutex);
  std::erase_if(counters, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<FileGeneration> counter = counters[key].lock();
  if (!counter) {
    counter = std::make_shared<FileGeneration>();
    counters[key] = counter;
  }
  return counter;
}

}  // namespace platform
