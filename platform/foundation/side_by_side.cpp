#include "platform/foundation/side_by_side.hpp"

#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void runSideBySide(int count, const std::function<void(int)>& part) {
  if (count <= 0) return;
  std::vector<std::thread> others;
  others.reserve(static_cast<std::size_t>(count - 1));
  for (int k = 1; k < count; ++k) {
    try {
      others.emplace_back(part, k);
    } catch (const std::system_error&) {
      part(k);  // no thread to be had: this one runs it
    }
  }
  part(0);
  for (std::thread& other : others) other.join();
}

}  // namespace platform
