#include "platform/store/write_ahead_log_owner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

namespace platform::write_ahead_log_owner {
namespace {

namespace fs = std::filesystem;

// SQLite's documented file formats: the database header is the first 100 bytes of the file, the
// log's header its first 32, and each frame a 24-byte header and one page.
constexpr std::size_t kDatabaseHeaderBytes = 100;
constexpr std::size_t kLogHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr char kDatabaseMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr std::uint32_t kLogMagic = 0x377f0682;       // the low bit chooses the checksum order

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

/// The first `count` bytes of `file`; none when it holds fewer or cannot be read.
template <std::size_t count>
std::optional<std::array<unsigned char, count>> headerOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, count> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), count)) return std::nullopt;
  return bytes;
}

std::optional<struct stat> statOf(const fs::path& path, bool followLinks) {
  struct stat status {};
  const int failed = followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (failed != 0) return std::nullopt;
  return status;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

fs::path logPath(const fs::path& store) {
  return store.string() + "-wal";
}

/// Whether the database at `store` (of `size` bytes) is whole enough to take a log of pages of
/// `logPageSize` bytes (invariant 1).
bool takesLogOf(const fs::path& store, std::uint64_t size, std::uint32_t logPageSize) {
  const auto header = headerOf<kDatabaseHeaderBytes>(store);
  if (!header || std::memcmp(header->data(), kDatabaseMagic, sizeof kDatabaseMagic) != 0) {
    return false;
  }
  // Bytes 16-17: the page size, 1 standing for 65536.
  const std::uint32_t stored = std::uint32_t{(*header)[16]} << 8 | (*header)[17];
  const std::uint32_t pageSize = stored == 1 ? 65536 : stored;
  if (pageSize != logPageSize) return false;
  // Bytes 28-31: the size in pages, valid while bytes 92-95 repeat the change counter (24-27).
  const bool sizeValid = bigEndian32(header->data() + 92) == bigEndian32(header->data() + 24);
  const std::uint64_t pages = bigEndian32(header->data() + 28);
  return !sizeValid || pages * pageSize <= size;
}

}  // namespace

fs::path linkPath(const fs::path& store) {
  return store.parent_path() / ("." + store.filename().string() + "-wal-owner");
}

LeftLog check(const fs::path& store) {
  const fs::path log = logPath(store);
  const auto logStatus = statOf(log, false);
  if (!logStatus) return LeftLog::none;
  const auto header = headerOf<kLogHeaderBytes>(log);
  if (!header || (bigEndian32(header->data()) & ~1u) != kLogMagic) return LeftLog::none;
  const std::uint32_t pageSize = bigEndian32(header->data() + 8);
  // Without one whole frame there is nothing to fold in.
  if (static_cast<std::uint64_t>(logStatus->st_size) <
      kLogHeaderBytes + kFrameHeaderBytes + std::uint64_t{pageSize}) {
    return LeftLog::none;
  }
  const auto owner = statOf(linkPath(store), false);
  const auto file = statOf(store, true);
  if (!owner || !file || !S_ISREG(file->st_mode) || !sameFile(*owner, *file)) {
    return LeftLog::doesNotBelong;
  }
  return takesLogOf(store, static_cast<std::uint64_t>(file->st_size), pageSize)
             ? LeftLog::belongs
             : LeftLog::doesNotBelong;
}

std::string claim(const fs::path& store) {
  const fs::path link = linkPath(store);
  const auto file = statOf(store, true);
  if (!file) return "the store file cannot be read: " + std::string(std::strerror(errno));
  if (const auto owner = statOf(link, false); owner && sameFile(*owner, *file)) return {};
  // Made under another name and renamed over the old link: a link is always there to read.
  const fs::path made = link.string() + ".new";
  ::unlink(made.c_str());
  if (::link(store.c_str(), made.c_str()) != 0 || ::rename(made.c_str(), link.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(made.c_str());
    return "the store file cannot be marked as its log's owner: " + why;
  }
  return {};
}

void release(const fs::path& store) {
  if (statOf(logPath(store), false)) return;  // invariant 2
  const auto owner = statOf(linkPath(store), false);
  const auto file = statOf(store, true);
  if (owner && file && sameFile(*owner, *file)) ::unlink(linkPath(store).c_str());
}

bool ownsAnotherFile(const fs::path& store) {
  const auto owner = statOf(linkPath(store), false);
  if (!owner) return false;
  const auto file = statOf(store, true);
  return !file || !sameFile(*owner, *file);
}

}  // namespace platform::write_ahead_log_owner
