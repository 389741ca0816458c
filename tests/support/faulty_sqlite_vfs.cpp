/*
 * Builds an SQLite VFS whose functions forward to the default layer found on first use. openFile()
 * places a File in front of the real layer's file object, and later calls on that file go through
 * it to the real methods; opens, writes and syncs first ask a Fault, which counts them and may
 * answer with an error code instead. The counts, the plan and the tables sit in one static Layer,
 * which the members of FaultySqliteVfs change or read.
 */
#include "tests/support/faulty_sqlite_vfs.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <type_traits>

namespace korvane::testing_support {
namespace {

/// A planned fault of one kind of call.
struct Fault {
  std::atomic<std::size_t> from{FaultySqliteVfs::kNever};
  std::atomic<int> code{SQLITE_OK};
  std::atomic<std::size_t> calls{0};

  // SQLITE_OK, or the code this call (counted) fails with.
  int next(std::atomic<std::size_t>& injected) {
    // plan(3, SQLITE_FULL) lets calls 1 and 2 pass (1 < 3, 2 < 3) and fails call 3 and the later
    // ones. A number already passed takes effect at once: after 10 calls, plan(4, ...) fails call
    // 11, since 11 < 4 is false.
    if (++calls < from.load()) return SQLITE_OK;
    ++injected;
    return code.load();
  }
  void plan(std::size_t n, int c) {
    // The code goes in before the threshold: a call on another thread that sees the new number
    // then finds its code, where the other order could count a failure and return SQLITE_OK.
    code = c;
    from = n;
  }
  void reset() {
    from = FaultySqliteVfs::kNever;
    calls = 0;
  }
};

/// A file of the layer: SQLite's view first, the real layer's file right behind it.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
  bool isDatabase;  // a database file, not a log, journal or temporary file
};

/// The layer's tables and plan: SQLite keeps pointers to them for as long as a file is open.
struct Layer {
  sqlite3_vfs* real = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods{};
  Fault writes, syncs, opens;
  std::atomic<std::size_t> injected{0};
  std::atomic<std::size_t> databasePageReads{0};
  std::atomic<bool> readOnlyOpens{false};
  std::atomic<bool> inUse{false};
};

Layer& layer();

sqlite3_file* realFile(sqlite3_file* file) {
  return reinterpret_cast<File*>(file)->real;  // NOLINT: SQLite's own layout
}

const sqlite3_io_methods& realMethods(sqlite3_file* file) {
  return *realFile(file)->pMethods;
}

sqlite3_vfs& real() {
  return *layer().real;
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  Layer& l = layer();
  auto* wrapper = reinterpret_cast<File*>(file);                 // NOLINT: SQLite's own layout
  // SQLite calls xClose even after a failed open if pMethods is set, so it must be null before the
  // planned failure below returns.
  wrapper->base.pMethods = nullptr;                              // closed only once opened
  wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);  // NOLINT: see szOsFile
  wrapper->isDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  if (const int code = l.opens.next(l.injected); code != SQLITE_OK) return code;
  if (l.readOnlyOpens && (flags & SQLITE_OPEN_READWRITE)) {
    // Create goes away along with read-write, since it is only valid with it; a missing file then
    // fails to open. For a main database, 0x106 (read-write, create, main database) becomes 0x101,
    // read-only.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  const int rc = l.real->xOpen(l.real, name, wrapper->real, flags, outFlags);
  // Looks at pMethods and not at rc: a real layer that fails but sets pMethods still expects
  // xClose, which reaches it only through our table.
  if (wrapper->real->pMethods) wrapper->base.pMethods = &l.methods;
  return rc;
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  Layer& l = layer();
  // Fails before the real layer is called, so a refused write leaves no part of its data in the
  // file.
  if (const int code = l.writes.next(l.injected); code != SQLITE_OK) return code;
  return realMethods(file).xWrite(realFile(file), data, amount, offset);
}

int syncFile(sqlite3_file* file, int flags) {
  Layer& l = layer();
  if (const int code = l.syncs.next(l.injected); code != SQLITE_OK) return code;
  return realMethods(file).xSync(realFile(file), flags);
}

// Adds one per call whatever the amount, so a read of the file header alone counts as well.
void countDatabaseRead(sqlite3_file* file) {
  if (reinterpret_cast<File*>(file)->isDatabase) ++layer().databasePageReads;  // NOLINT: as above
}

void fillMethods(sqlite3_io_methods& m) {
  m.iVersion = 3;
  m.xClose = [](sqlite3_file* f) { return realMethods(f).xClose(realFile(f)); };
  m.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    countDatabaseRead(f);
    return realMethods(f).xRead(realFile(f), data, amount, offset);
  };
  m.xWrite = &writeFile;
  m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
    return realMethods(f).xTruncate(realFile(f), size);
  };
  m.xSync = &syncFile;
  m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
    return realMethods(f).xFileSize(realFile(f), size);
  };
  m.xLock = [](sqlite3_file* f, int lock) { return realMethods(f).xLock(realFile(f), lock); };
  m.xUnlock = [](sqlite3_file* f, int lock) { return realMethods(f).xUnlock(realFile(f), lock); };
  m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
    return realMethods(f).xCheckReservedLock(realFile(f), out);
  };
  m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
    return realMethods(f).xFileControl(realFile(f), op, arg);
  };
  m.xSectorSize = [](sqlite3_file* f) { return realMethods(f).xSectorSize(realFile(f)); };
  m.xDeviceCharacteristics = [](sqlite3_file* f) {
    return realMethods(f).xDeviceCharacteristics(realFile(f));
  };
  m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realMethods(f).xShmMap(realFile(f), region, size, extend, out);
  };
  m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
    return realMethods(f).xShmLock(realFile(f), offset, n, flags);
  };
  m.xShmBarrier = [](sqlite3_file* f) { realMethods(f).xShmBarrier(realFile(f)); };
  m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
    return realMethods(f).xShmUnmap(realFile(f), deleteFlag);
  };
  m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    const int rc = realMethods(f).xFetch(realFile(f), offset, amount, out);
    // A null page means the real layer did not map it and SQLite falls back to xRead, which does
    // its own counting; counting here too would count it twice.
    if (*out) countDatabaseRead(f);  // a page read through the file's map
    return rc;
  };
  m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realMethods(f).xUnfetch(realFile(f), offset, page);
  };
}

// Everything but opening goes straight to the real layer.
void fillVfs(sqlite3_vfs& v, const sqlite3_vfs& r) {
  // Version 3 adds the system call entries, which stay null here, so a real version 3 is announced
  // as 2. A real version 1 stays 1, and SQLite then leaves xCurrentTimeInt64 alone.
  v.iVersion = std::min(r.iVersion, 2);
  // SQLite allocates this many bytes per file, room for the real object that openFile() puts at
  // wrapper + 1. With a File of 24 bytes and a real object of 120, that is 144.
  v.szOsFile = static_cast<int>(sizeof(File)) + r.szOsFile;
  v.mxPathname = r.mxPathname;
  v.zName = "korvane-faulty";
  v.xOpen = &openFile;
  v.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
    return real().xDelete(&real(), name, syncDir);
  };
  v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
    return real().xAccess(&real(), name, flags, out);
  };
  v.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
    return real().xFullPathname(&real(), name, size, out);
  };
  v.xDlOpen = [](sqlite3_vfs*, const char* name) { return real().xDlOpen(&real(), name); };
  v.xDlError = [](sqlite3_vfs*, int size, char* out) { real().xDlError(&real(), size, out); };
  v.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
    return real().xDlSym(&real(), handle, symbol);
  };
  v.xDlClose = [](sqlite3_vfs*, void* handle) { real().xDlClose(&real(), handle); };
  v.xRandomness = [](sqlite3_vfs*, int size, char* out) {
    return real().xRandomness(&real(), size, out);
  };
  v.xSleep = [](sqlite3_vfs*, int micro) { return real().xSleep(&real(), micro); };
  v.xCurrentTime = [](sqlite3_vfs*, double* out) { return real().xCurrentTime(&real(), out); };
  v.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
    return real().xGetLastError(&real(), size, out);
  };
  v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
    return real().xCurrentTimeInt64(&real(), out);
  };
}

// Trivially destructible, so nothing tears it down at exit: open files point into it.
static_assert(std::is_trivially_destructible_v<Layer>);

Layer& layer() {
  static Layer made;
  static const bool ready = [] {
    // Looked up once, before our VFS is registered: a later lookup could return our own layer,
    // which would then forward to itself. The initializer works on `made`, since calling layer()
    // from here would enter the same initialization again.
    made.real = sqlite3_vfs_find(nullptr);
    if (!made.real) {
      std::cerr << "FaultySqliteVfs: SQLite has no default file layer\n";
      std::abort();
    }
    fillMethods(made.methods);
    fillVfs(made.vfs, *made.real);
    return true;
  }();
  (void)ready;
  return made;
}

}  // namespace

FaultySqliteVfs::FaultySqliteVfs() {
  Layer& l = layer();
  if (l.inUse.exchange(true)) {
    std::cerr << "FaultySqliteVfs: one instance at a time\n";
    std::abort();
  }
  // Needed besides reset() to clear the read-only mode. The counts restart below because
  // connections left from an earlier instance may have gone on adding to them.
  heal();
  for (Fault* f : {&l.writes, &l.syncs, &l.opens}) f->reset();
  l.injected = 0;
  l.databasePageReads = 0;
  sqlite3_vfs_register(&l.vfs, 1);
}

FaultySqliteVfs::~FaultySqliteVfs() {
  Layer& l = layer();
  heal();
  sqlite3_vfs_register(l.real, 1);  // the real layer is the default again
  // Released last: a new instance on another thread could otherwise register its layer and lose
  // the default to the line above.
  l.inUse = false;
}

void FaultySqliteVfs::failWritesFrom(std::size_t n, int code) {
  layer().writes.plan(n, code);
}

void FaultySqliteVfs::failSyncsFrom(std::size_t n, int code) {
  layer().syncs.plan(n, code);
}

void FaultySqliteVfs::failOpensFrom(std::size_t n, int code) {
  layer().opens.plan(n, code);
}

void FaultySqliteVfs::setReadOnlyOpens(bool readOnly) {
  layer().readOnlyOpens = readOnly;
}

void FaultySqliteVfs::heal() {
  Layer& l = layer();
  // Leaves the counts alone, so a later plan still numbers calls from creation.
  for (Fault* f : {&l.writes, &l.syncs, &l.opens}) f->from = kNever;
  l.readOnlyOpens = false;
}

std::size_t FaultySqliteVfs::writes() const {
  return layer().writes.calls;
}

std::size_t FaultySqliteVfs::syncs() const {
  return layer().syncs.calls;
}

std::size_t FaultySqliteVfs::opens() const {
  return layer().opens.calls;
}

std::size_t FaultySqliteVfs::databasePageReads() const {
  return layer().databasePageReads;
}

// Opens turned read-only are not among them: openFile() changes their flags without counting a
// failure.
std::size_t FaultySqliteVfs::injectedFailures() const {
  return layer().injected;
}

}  // namespace korvane::testing_support
