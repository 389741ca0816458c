#include "app/services/pause_mark_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace korvane {

namespace {

// One record of a fixed length, so that every mark overwrites the same bytes: "<trip id, twenty
// digits> <1 paused | 0 recording>\n".
constexpr std::size_t kPauseRecordLength = 23;

std::string pauseRecord(std::uint64_t routeID, TripMark mark) {
  char text[kPauseRecordLength + 1];
  std::snprintf(text, sizeof text, "%020llu %d\n", static_cast<unsigned long long>(routeID),
                mark == TripMark::paused ? 1 : 0);
  return std::string(text, kPauseRecordLength);
}

}  // namespace

PauseMarkFile::PauseMarkFile(std::filesystem::path file) : file_(std::move(file)) {}

bool PauseMarkFile::prepare(std::uint64_t routeID) {
  return write(routeID, TripMark::recording, Creation::mayCreate);
}

bool PauseMarkFile::mark(std::uint64_t routeID, TripMark mark) {
  return write(routeID, mark, Creation::overwriteOnly);
}

bool PauseMarkFile::write(std::uint64_t routeID, TripMark mark, Creation creation) {
  const int fd = ::open(
      file_.c_str(),
      O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (creation == Creation::mayCreate ? O_CREAT : 0), 0600);
  if (fd < 0) return false;
  const std::string bytes = pauseRecord(routeID, mark);
  // In place, never truncated: the bytes it had are the room it needs (invariant 1).
  const bool written =
      ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
      ::fdatasync(fd) == 0;
  return ::close(fd) == 0 && written;
}

bool PauseMarkFile::isPaused(std::uint64_t routeID) const {
  std::ifstream in(file_, std::ios::binary);
  std::string text(kPauseRecordLength, '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return false;
  return text == pauseRecord(routeID, TripMark::paused);
}

}  // namespace korvane
