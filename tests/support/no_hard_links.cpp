/*
 * Defines link() and linkat() for the whole executable and switches them with one process-wide
 * flag: while it is set they count the call and fail, otherwise they go to the kernel.
 */
#include "tests/support/no_hard_links.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/foundation/fatal_error.hpp"

namespace korvane::testing_support {
namespace {

std::atomic<bool> refusing{false};
std::atomic<int> refusedCount{0};

int refuse() {
  ++refusedCount;
  errno = EPERM;  // what vfat and exfat answer
  return -1;
}

}  // namespace

NoHardLinks::NoHardLinks() {
  if (refusing.exchange(true)) platform::fatalError("NoHardLinks: one instance at a time");
  refusedCount = 0;
}

NoHardLinks::~NoHardLinks() {
  refusing = false;
}

int NoHardLinks::refused() const {
  return refusedCount;
}

}  // namespace korvane::testing_support

// The stand-ins: the executable's definitions come before the C library's.
extern "C" int link(const char* from, const char* to) noexcept {
  if (korvane::testing_support::refusing) return korvane::testing_support::refuse();
  // Goes straight to the system call because link() here is this very function. AT_FDCWD makes
  // relative paths start at the working directory, and flags 0 links a symbolic link itself, not
  // its target.
  return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                      int flags) noexcept {
  if (korvane::testing_support::refusing) return korvane::testing_support::refuse();
  return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}
