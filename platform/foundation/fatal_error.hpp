#pragma once

#include <string_view>

namespace platform {

/// Stops the program: for programmer and packaging errors only (a missing resource,
/// a service read before it was registered). Prints the message to stderr, then aborts.
[[noreturn]] void fatalError(std::string_view message = {});

}  // namespace platform
