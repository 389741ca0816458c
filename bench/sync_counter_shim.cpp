// A preload library that counts the disk syncs of a program it is loaded into (fsync and
// fdatasync, whoever calls them: our files layer or SQLite) and passes every call on.
//
//   LD_PRELOAD=<this library> KORVANE_SYNC_COUNTER=<file of 8 bytes> program ...
//
// The count lives in the named file, mapped shared, so it survives any way the program ends and
// a benchmark reads it without the program's help.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t>* syncCounterShimCounter() {
  static std::atomic<std::uint64_t>* counter = []() -> std::atomic<std::uint64_t>* {
    const char* path = std::getenv("KORVANE_SYNC_COUNTER");
    if (path == nullptr) return nullptr;
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* mapped =
        ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*>(mapped);
  }();
  return counter;
}

template <class Function>
Function syncCounterShimNext(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void syncCounterShimCount() {
  if (auto* counter = syncCounterShimCounter()) counter->fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto next = syncCounterShimNext<int (*)(int)>("fsync");
  syncCounterShimCount();
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto next = syncCounterShimNext<int (*)(int)>("fdatasync");
  syncCounterShimCount();
  return next(fd);
}
