#include "platform/store/write_ahead_log_owner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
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
// A record that names more states than this was not written by a store.
constexpr std::size_t kMostStates = 64;

using DatabaseHeader = std::array<unsigned char, kDatabaseHeaderBytes>;

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[0]};
}

/// FNV-1a over `bytes`: tells a page from the other pages a store's file may show there.
std::uint64_t digestOf(std::string_view bytes) {
  std::uint64_t digest = 0xcbf29ce484222325u;
  for (const char byte : bytes) {
    digest = (digest ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
  }
  return digest;
}

/// Reads exactly `count` bytes into `into`; false at the end of the file or on a failure.
bool readExactly(files::FileReader& reader, std::string& into, std::size_t count) {
  into.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const std::ptrdiff_t read = reader.read(std::span<char>(into.data() + got, count - got));
    if (read <= 0) return false;
    got += static_cast<std::size_t>(read);
  }
  return true;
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

/// Bytes 16-17: the page size, 1 standing for 65536.
std::uint32_t pageSizeOf(const DatabaseHeader& header) {
  const std::uint32_t stored = std::uint32_t{header[16]} << 8 | header[17];
  return stored == 1 ? 65536 : stored;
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

/// Whether the regular files `a` and `b` hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b) {
  constexpr auto kAny = std::numeric_limits<std::uint64_t>::max();
  auto first = files::FileReader::open(a, kAny);
  auto second = files::FileReader::open(b, kAny);
  if (!first || !second || first.value().status().st_size != second.value().status().st_size) {
    return false;
  }
  std::array<char, 65536> one{};
  std::string other;
  for (;;) {
    const std::ptrdiff_t read = first.value().read(one);
    if (read < 0) return false;
    if (read == 0) return second.value().read(std::span<char>(one.data(), 1)) == 0;
    if (!readExactly(second.value(), other, static_cast<std::size_t>(read)) ||
        std::memcmp(one.data(), other.data(), other.size()) != 0) {
      return false;
    }
  }
}

/// What the committed frames of a log hold, as SQLite reads them when it folds the log in:
/// frames whose salts and running checksum hold, up to the last that ends a transaction.
struct LogFrames {
  std::set<std::uint32_t> pages;             // page numbers
  std::set<std::uint64_t> firstPageDigests;  // of each frame of page 1
};

/// The running checksum of a log over `bytes` (a multiple of 8), its words in the log's order.
void addToChecksum(std::string_view bytes, bool bigEndian, std::uint32_t& s0, std::uint32_t& s1) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    s0 += (bigEndian ? bigEndian32(data + i) : littleEndian32(data + i)) + s1;
    s1 += (bigEndian ? bigEndian32(data + i + 4) : littleEndian32(data + i + 4)) + s0;
  }
}

/// The committed frames of the log at `log`; none when its header does not hold.
std::optional<LogFrames> committedFramesOf(const fs::path& log) {
  auto reader = files::FileReader::open(log, std::numeric_limits<std::uint64_t>::max());
  if (!reader) return std::nullopt;
  std::string header;
  if (!readExactly(reader.value(), header, kLogHeaderBytes)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
  const std::uint32_t magic = bigEndian32(bytes);
  if ((magic & ~1u) != kLogMagic) return std::nullopt;
  const bool bigEndian = (magic & 1u) != 0;
  const std::uint32_t pageSize = bigEndian32(bytes + 8);
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
  std::uint32_t s0 = 0;
  std::uint32_t s1 = 0;
  addToChecksum(std::string_view(header).substr(0, 24), bigEndian, s0, s1);
  if (s0 != bigEndian32(bytes + 24) || s1 != bigEndian32(bytes + 28)) return std::nullopt;
  LogFrames committed;
  LogFrames pending;
  std::string frame;
  while (readExactly(reader.value(), frame, kFrameHeaderBytes + pageSize)) {
    const auto* head = reinterpret_cast<const unsigned char*>(frame.data());
    if (std::memcmp(head + 8, bytes + 16, 8) != 0) break;  // salts of another generation
    addToChecksum(std::string_view(frame).substr(0, 8), bigEndian, s0, s1);
    const std::string_view page = std::string_view(frame).substr(kFrameHeaderBytes);
    addToChecksum(page, bigEndian, s0, s1);
    if (s0 != bigEndian32(head + 16) || s1 != bigEndian32(head + 20)) break;  // torn
    const std::uint32_t number = bigEndian32(head);
    pending.pages.insert(number);
    if (number == 1) pending.firstPageDigests.insert(digestOf(page));
    if (bigEndian32(head + 4) != 0) {  // the frame ends a transaction
      committed.pages.merge(pending.pages);
      committed.firstPageDigests.merge(pending.firstPageDigests);
      pending = {};
    }
  }
  return committed;
}

/// Whether a database with `header`, of `size` bytes, is whole enough to take a log of pages of
/// `logPageSize` bytes, whose committed frames `framesOfTheLog` reads when the file is shorter
/// than its header says (invariant 1): a checkpoint writes the first page before the pages past
/// the file's old end, so a run killed or cut off in one leaves the file short of pages the log
/// still holds, and SQLite reads those from the log.
bool takesLogOf(const DatabaseHeader& header, std::uint64_t size, std::uint32_t logPageSize,
                const std::function<const LogFrames&()>& framesOfTheLog) {
  const std::uint32_t pageSize = pageSizeOf(header);
  if (pageSize != logPageSize) return false;
  // Bytes 28-31: the size in pages, valid while bytes 92-95 repeat the change counter (24-27).
  const bool sizeValid = bigEndian32(header.data() + 92) == bigEndian32(header.data() + 24);
  const std::uint64_t pages = bigEndian32(header.data() + 28);
  if (!sizeValid || pages * pageSize <= size) return true;
  const LogFrames& frames = framesOfTheLog();
  const std::uint64_t whole = size / pageSize;
  if (pages - whole > frames.pages.size()) return false;
  for (std::uint64_t page = whole + 1; page <= pages; ++page) {
    if (!frames.pages.contains(static_cast<std::uint32_t>(page))) return false;
  }
  return true;
}

/// Whether the record's `line` names `file`, with the committed frames of the log, which
/// `framesOfTheLog` reads when a file that grew from the line's by checkpoints needs them
/// (invariants 1a, 2).
bool lineNamesTheFile(const FileState& line, const FileState& file,
                      const std::function<const LogFrames&()>& framesOfTheLog) {
  if (!line.pages) return line.token != 0 && line.token == file.token;
  const std::uint32_t pages = file.pages.value_or(0);
  if (pages < *line.pages) return false;
  if (file.firstPageDigest == line.firstPageDigest && pages == *line.pages) return true;
  const LogFrames& frames = framesOfTheLog();
  if (file.firstPageDigest != line.firstPageDigest &&
      !frames.firstPageDigests.contains(file.firstPageDigest)) {
    return false;
  }
  if (pages - *line.pages > frames.pages.size()) return false;
  for (std::uint32_t page = *line.pages + 1; page <= pages; ++page) {
    if (!frames.pages.contains(page)) return false;
  }
  return true;
}

/// Whether a log left by a build that kept no record belongs to `file`, which has no token
/// (invariant 1b): no owner link names another file, or that file holds the same bytes.
bool keptByNoOtherLink(const fs::path& store, const struct stat& file) {
  const fs::path link = linkPath(store);
  const auto owner = statOf(link, false);
  if (!owner || sameFile(*owner, file)) return true;
  return S_ISREG(owner->st_mode) && sameBytes(link, filesOf(store));
}

/// What the record beside `store` says: none when there is none, an empty list when it cannot
/// be read.
std::optional<std::vector<FileState>> recordAt(const fs::path& store) {
  const fs::path record = recordPath(store);
  if (!statOf(record, false)) return std::nullopt;
  const auto text = files::read(record, 8192);
  std::vector<FileState> states;
  if (!text) return states;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    // "tttttttt pppppppp dddddddddddddddd" (token, pages, digest), or a token alone.
    const bool hex = std::all_of(line.begin(), line.end(), [](char c) {
      return c == ' ' || std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
    const bool full = line.size() == 8 + 1 + 8 + 1 + 16 && line[8] == ' ' && line[17] == ' ';
    if (!hex || (line.size() != 8 && !full) || states.size() == kMostStates) {
      return std::vector<FileState>{};
    }
    FileState state;
    state.token = static_cast<FileToken>(std::stoul(line.substr(0, 8), nullptr, 16));
    if (full) {
      state.pages = static_cast<std::uint32_t>(std::stoul(line.substr(9, 8), nullptr, 16));
      state.firstPageDigest = std::stoull(line.substr(18), nullptr, 16);
    }
    states.push_back(state);
  }
  return states;
}

}  // namespace

fs::path filesOf(const fs::path& store) {
  std::error_code unresolved;
  fs::path resolved = fs::weakly_canonical(store, unresolved);
  return unresolved ? store : resolved;
}

fs::path logPath(const fs::path& store) {
  return filesOf(store).string() + "-wal";
}

fs::path sharedMemoryPath(const fs::path& store) {
  return filesOf(store).string() + "-shm";
}

fs::path linkPath(const fs::path& store) {
  const fs::path file = filesOf(store);
  return file.parent_path() / ("." + file.filename().string() + "-wal-owner");
}

fs::path recordPath(const fs::path& store) {
  const fs::path file = filesOf(store);
  return file.parent_path() / ("." + file.filename().string() + "-wal-for");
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
  const fs::path path = filesOf(store);
  const auto file = statOf(path, true);
  if (!file || !S_ISREG(file->st_mode)) return LeftLog::doesNotBelong;
  std::optional<LogFrames> frames;  // read once, when first needed
  const auto framesOfTheLog = [&]() -> const LogFrames& {
    if (!frames) frames = committedFramesOf(log).value_or(LogFrames{});
    return *frames;
  };
  const auto header = databaseHeaderOf(path);
  if (!header ||
      !takesLogOf(*header, static_cast<std::uint64_t>(file->st_size), pageSize, framesOfTheLog)) {
    return LeftLog::doesNotBelong;
  }
  const FileToken token = bigEndian32(header->data() + kTokenOffset);
  const auto record = recordAt(store);
  if (!record) {
    if (token != 0) return LeftLog::undecided;
    return keptByNoOtherLink(store, *file) ? LeftLog::belongs : LeftLog::doesNotBelong;
  }
  if (record->empty()) return LeftLog::undecided;
  const auto state = stateOf(path);
  if (!state) return LeftLog::doesNotBelong;
  return std::any_of(
             record->begin(), record->end(),
             [&](const FileState& line) { return lineNamesTheFile(line, *state, framesOfTheLog); })
             ? LeftLog::belongs
             : LeftLog::doesNotBelong;
}

std::optional<FileToken> tokenOf(const fs::path& file) {
  const auto header = databaseHeaderOf(file);
  if (!header) return std::nullopt;
  return bigEndian32(header->data() + kTokenOffset);
}

std::optional<FileState> stateOf(const fs::path& file) {
  auto reader = files::FileReader::open(file, std::numeric_limits<std::uint64_t>::max());
  if (!reader) return std::nullopt;
  const std::string_view start = reader.value().peek(kLargestPageBytes);
  return stateOf(start, static_cast<std::uint64_t>(reader.value().status().st_size));
}

std::optional<FileState> stateOf(std::string_view start, std::uint64_t size) {
  if (start.size() < kDatabaseHeaderBytes ||
      std::memcmp(start.data(), kDatabaseMagic, sizeof kDatabaseMagic) != 0) {
    return std::nullopt;
  }
  DatabaseHeader header{};
  std::memcpy(header.data(), start.data(), header.size());
  const std::uint32_t pageSize = pageSizeOf(header);
  if (pageSize < kDatabaseHeaderBytes || start.size() < pageSize) return std::nullopt;
  return FileState{bigEndian32(header.data() + kTokenOffset),
                   static_cast<std::uint32_t>(size / pageSize),
                   digestOf(start.substr(0, pageSize))};
}

std::optional<std::vector<FileState>> readRecord(const fs::path& store) {
  auto record = recordAt(store);
  if (!record || record->empty()) return std::nullopt;
  return record;
}

Result<void, std::string> writeRecord(const fs::path& store, const std::vector<FileState>& states) {
  std::string text;
  for (const FileState& state : states) {
    char line[48];
    if (state.pages) {
      std::snprintf(line, sizeof line, "%08" PRIx32 " %08" PRIx32 " %016" PRIx64 "\n", state.token,
                    *state.pages, state.firstPageDigest);
    } else {
      std::snprintf(line, sizeof line, "%08" PRIx32 "\n", state.token);
    }
    text += line;
  }
  if (!files::writeAtomically(recordPath(store), text, 0644)) {
    return Failure{"the record of the file its write-ahead log is written for cannot be written: " +
                   std::string(std::strerror(errno))};
  }
  return {};
}

void removeUnfinishedRecords(const fs::path& store) {
  const fs::path record = recordPath(store);
  // files::writeAtomically() writes "." + name + "." + a random name + ".tmp" and renames it.
  const std::string prefix = "." + record.filename().string() + ".";
  std::error_code failed;
  std::vector<fs::path> unfinished;
  for (fs::directory_iterator entry(record.parent_path(), failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".tmp")) unfinished.push_back(entry->path());
  }
  for (const fs::path& path : unfinished) ::unlink(path.c_str());
}

Result<void, std::string> claim(const fs::path& store) {
  const fs::path link = linkPath(store);
  const fs::path path = filesOf(store);
  const auto file = statOf(path, true);
  if (!file) {
    return Failure{"the store file cannot be read: " + std::string(std::strerror(errno))};
  }
  if (const auto owner = statOf(link, false); owner && sameFile(*owner, *file)) return {};
  // Made under another name and renamed over the old link: a link is always there to read.
  const fs::path made = link.string() + ".new";
  ::unlink(made.c_str());
  if (::link(path.c_str(), made.c_str()) != 0 || ::rename(made.c_str(), link.c_str()) != 0) {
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
  const auto file = statOf(filesOf(store), true);
  if (owner && file && sameFile(*owner, *file)) ::unlink(linkPath(store).c_str());
  ::unlink(recordPath(store).c_str());
}

bool ownsAnotherFile(const fs::path& store) {
  const auto owner = statOf(linkPath(store), false);
  if (!owner) return false;
  const auto file = statOf(filesOf(store), true);
  return !file || !sameFile(*owner, *file);
}

}  // namespace platform::write_ahead_log_owner
