#include "platform/store/write_ahead_log_owner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/foundation/files.hpp"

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
constexpr std::size_t kTokenOffset = 68;              // the application id
// A record that names more tokens than this was not written by a store.
constexpr std::size_t kMostTokens = 64;

using DatabaseHeader = std::array<unsigned char, kDatabaseHeaderBytes>;

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

/// The first `count` bytes of the regular file `file`; none when it holds fewer or cannot be
/// read. Anything else at the path is left unopened: a FIFO would block the reader.
template <std::size_t count>
std::optional<std::array<unsigned char, count>> headerOf(const fs::path& file) {
  auto reader = files::FileReader::open(file, std::numeric_limits<std::uint64_t>::max());
  if (!reader) return std::nullopt;
  std::array<unsigned char, count> bytes{};
  const std::string_view read = reader.value().peek(count);
  if (read.size() != count) return std::nullopt;
  std::memcpy(bytes.data(), read.data(), count);
  return bytes;
}

/// The header of the SQLite database at `file`; none when it is no SQLite file.
std::optional<DatabaseHeader> databaseHeaderOf(const fs::path& file) {
  auto header = headerOf<kDatabaseHeaderBytes>(file);
  if (!header || std::memcmp(header->data(), kDatabaseMagic, sizeof kDatabaseMagic) != 0) {
    return std::nullopt;
  }
  return header;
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

/// Whether a database with `header`, of `size` bytes, is whole enough to take a log of pages of
/// `logPageSize` bytes (invariant 1).
bool takesLogOf(const DatabaseHeader& header, std::uint64_t size, std::uint32_t logPageSize) {
  // Bytes 16-17: the page size, 1 standing for 65536.
  const std::uint32_t stored = std::uint32_t{header[16]} << 8 | header[17];
  const std::uint32_t pageSize = stored == 1 ? 65536 : stored;
  if (pageSize != logPageSize) return false;
  // Bytes 28-31: the size in pages, valid while bytes 92-95 repeat the change counter (24-27).
  const bool sizeValid = bigEndian32(header.data() + 92) == bigEndian32(header.data() + 24);
  const std::uint64_t pages = bigEndian32(header.data() + 28);
  return !sizeValid || pages * pageSize <= size;
}

/// What the record beside `store` says: none when there is none, an empty list when it cannot
/// be read.
std::optional<std::vector<FileToken>> recordAt(const fs::path& store) {
  const fs::path record = recordPath(store);
  if (!statOf(record, false)) return std::nullopt;
  const auto text = files::read(record, 4096);
  std::vector<FileToken> tokens;
  if (!text) return tokens;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    const bool hex = line.size() == 8 && std::all_of(line.begin(), line.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex || tokens.size() == kMostTokens) return std::vector<FileToken>{};
    tokens.push_back(static_cast<FileToken>(std::stoul(line, nullptr, 16)));
  }
  return tokens;
}

}  // namespace

fs::path linkPath(const fs::path& store) {
  return store.parent_path() / ("." + store.filename().string() + "-wal-owner");
}

fs::path recordPath(const fs::path& store) {
  return store.parent_path() / ("." + store.filename().string() + "-wal-for");
}

LeftLog check(const fs::path& store) {
  const fs::path log = logPath(store);
  const auto logStatus = statOf(log, false);
  if (!logStatus) return LeftLog::none;
  const auto logHeader = headerOf<kLogHeaderBytes>(log);
  if (!logHeader || (bigEndian32(logHeader->data()) & ~1u) != kLogMagic) return LeftLog::none;
  const std::uint32_t pageSize = bigEndian32(logHeader->data() + 8);
  // Without one whole frame there is nothing to fold in.
  if (static_cast<std::uint64_t>(logStatus->st_size) <
      kLogHeaderBytes + kFrameHeaderBytes + std::uint64_t{pageSize}) {
    return LeftLog::none;
  }
  const auto file = statOf(store, true);
  if (!file || !S_ISREG(file->st_mode)) return LeftLog::doesNotBelong;
  const auto header = databaseHeaderOf(store);
  if (!header || !takesLogOf(*header, static_cast<std::uint64_t>(file->st_size), pageSize)) {
    return LeftLog::doesNotBelong;
  }
  const FileToken token = bigEndian32(header->data() + kTokenOffset);
  const auto record = recordAt(store);
  if (!record) return token == 0 ? LeftLog::belongs : LeftLog::undecided;
  if (record->empty()) return LeftLog::undecided;
  return std::find(record->begin(), record->end(), token) != record->end() ? LeftLog::belongs
                                                                           : LeftLog::doesNotBelong;
}

std::optional<FileToken> tokenOf(const fs::path& file) {
  const auto header = databaseHeaderOf(file);
  if (!header) return std::nullopt;
  return bigEndian32(header->data() + kTokenOffset);
}

std::optional<std::vector<FileToken>> readRecord(const fs::path& store) {
  auto record = recordAt(store);
  if (!record || record->empty()) return std::nullopt;
  return record;
}

Result<void, std::string> writeRecord(const fs::path& store, const std::vector<FileToken>& tokens) {
  std::string text;
  for (const FileToken token : tokens) {
    char line[16];
    std::snprintf(line, sizeof line, "%08x\n", token);
    text += line;
  }
  if (!files::writeAtomically(recordPath(store), text, 0644)) {
    return Failure{"the record of the file its write-ahead log is written for cannot be written: " +
                   std::string(std::strerror(errno))};
  }
  return {};
}

Result<void, std::string> claim(const fs::path& store) {
  const fs::path link = linkPath(store);
  const auto file = statOf(store, true);
  if (!file) {
    return Failure{"the store file cannot be read: " + std::string(std::strerror(errno))};
  }
  if (const auto owner = statOf(link, false); owner && sameFile(*owner, *file)) return {};
  // Made under another name and renamed over the old link: a link is always there to read.
  const fs::path made = link.string() + ".new";
  ::unlink(made.c_str());
  if (::link(store.c_str(), made.c_str()) != 0 || ::rename(made.c_str(), link.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(made.c_str());
    // An older link names another file: a rescue would keep that one as this run's.
    ::unlink(link.c_str());
    return Failure{"the store file cannot be kept by a hard link beside it: " + why};
  }
  return {};
}

void release(const fs::path& store) {
  if (statOf(logPath(store), false)) return;  // invariant 4
  const auto owner = statOf(linkPath(store), false);
  const auto file = statOf(store, true);
  if (owner && file && sameFile(*owner, *file)) ::unlink(linkPath(store).c_str());
  ::unlink(recordPath(store).c_str());
}

bool ownsAnotherFile(const fs::path& store) {
  const auto owner = statOf(linkPath(store), false);
  if (!owner) return false;
  const auto file = statOf(store, true);
  return !file || !sameFile(*owner, *file);
}

}  // namespace platform::write_ahead_log_owner
