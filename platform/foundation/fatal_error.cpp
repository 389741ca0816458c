/*
 * Writes a last message, then aborts without running destructors.
 */
#include "platform/foundation/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>

namespace platform {

void fatalError(std::string_view message) {
  // The precision bounds the read: a string_view may lack a terminator.
  std::fprintf(stderr, "Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
