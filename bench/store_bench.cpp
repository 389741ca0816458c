// The trip store against the plainest SQLite program doing the same rows, in the same run.
//
// Recording: 20,000 fixes written as the recorder writes them -- per fix a point insert and a
// rewrite of the trip's header, queued together -- against a bare program doing the same SQL
// (INSERT the point, UPDATE the header) with prepared statements and the same commits. Both on
// a WAL file with synchronous=FULL, run in pairs, medians of kPairs:
//   StoreRecording/one_fix_per_commit  each fix waited for (a 1 Hz recording: every fix pays
//                                      its own commit); the bare program commits every fix
//   StoreRecording/all_queued          all fixes queued at once (a replay at full speed: the
//                                      queue commits what waits together, at most
//                                      kMaxGroupSize writes); the bare program, run after
//                                      ours in each pair, commits exactly as ours did: as many
//                                      fixes in each commit, in the same order
// Every connection's commits are logged with the point rows each wrote (SQLite's commit and
// update hooks, set on each connection as it opens): ours_commits and bare_commits say both
// committed alike, fixes_per_commit how many fixes ours put in a commit.
// Counters: ours_ms and bare_ms (wall), x_bare_wall and x_bare_cpu (ours over bare; CPU of the
// whole process, the writer thread's included; below 1: cheaper), each side's cpu_us and user_us
// per fix (the difference is kernel time: file calls, and for ours the hand-off to the writer
// thread), and each side's syncs_per_fix (file syncs SQLite asked for, counted by a VFS that
// passes every call on), which shows that both commit alike.
// With one fix per commit the bare program runs the recorder's way: its fixes handed one at a
// time to a writer thread and waited for (a mutex and a condition variable, nothing else), so
// both sides pay the same hand-off. It also runs on the calling thread alone:
// x_direct_bare_cpu and x_direct_bare_wall compare ours with that, and bare_cpu_us less
// direct_bare_cpu_us is what the hand-off between two threads alone costs on this machine.
//
// Reads: a 100,000-point trip read back, as its points alone and as a Route (points and the
// statistics recomputed from them), against a bare program reading the same rows into structs
// with the store's own SQL and index (time order), pairs alternating, medians of kPairs. Counters:
// points_per_second, bare_points_per_second and x_bare (ours' time over bare's).
//
// Paged read: StoreReadTripPages/1000000, the export screen's read of a 1M-point trip a page at a
// time against the whole-trip read, pairs alternating, medians of kPairs: paged_ms, whole_ms and
// x_whole_read (paged over whole).
//
// Files go to $KORVANE_BENCH_DIR when set (see bench/trip_store.hpp); the recording's figures
// are for a disk, where every commit waits for its sync.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "bench/trip_store.hpp"
#include "bench/wall_clock.hpp"
#include "tracking/location_point_calculator.hpp"

namespace {

constexpr int kFixes = 20000;
constexpr int kPoints = 100000;
constexpr std::uint64_t kRouteID = 1000;
constexpr int kPairs = 5;

// --- a VFS that counts syncs and passes everything on to the default one ---

std::atomic<long> fileSyncs{0};
sqlite3_vfs* realVfs = nullptr;

struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;  // the default VFS's file, allocated right after this one
};

sqlite3_file* real(sqlite3_file* file) {
  return reinterpret_cast<CountingFile*>(file)->real;
}

const sqlite3_io_methods countingMethods = {
    3,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
      return real(f)->pMethods->xRead(real(f), b, n, o);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      return real(f)->pMethods->xWrite(real(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
    [](sqlite3_file* f, int flags) {
      fileSyncs.fetch_add(1, std::memory_order_relaxed);
      return real(f)->pMethods->xSync(real(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) {
      return real(f)->pMethods->xFileSize(real(f), size);
    },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) {
      return real(f)->pMethods->xFileControl(real(f), op, arg);
    },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
      return real(f)->pMethods->xFetch(real(f), o, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) {
      return real(f)->pMethods->xUnfetch(real(f), o, p);
    },
};

int countingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                 int* outFlags) {
  auto* counting = reinterpret_cast<CountingFile*>(file);
  counting->real = reinterpret_cast<sqlite3_file*>(counting + 1);
  const int rc = realVfs->xOpen(realVfs, name, counting->real, flags, outFlags);
  counting->base.pMethods = counting->real->pMethods ? &countingMethods : nullptr;
  return rc;
}

// --- every connection's commits, with the point rows each wrote ---

// The point rows the calling thread's open transaction inserted: a transaction's statements and
// its commit run on one thread.
thread_local std::size_t pointsInTransaction = 0;
std::mutex commitsMutex;
std::vector<std::size_t> pointsPerCommit;  // guarded by commitsMutex; commits that wrote points

void countPointInsert(void*, int operation, const char*, const char* table, sqlite3_int64) {
  if (operation == SQLITE_INSERT && std::string_view(table).starts_with("RoutePoint")) {
    ++pointsInTransaction;
  }
}

int logCommit(void*) {
  if (pointsInTransaction > 0) {
    std::lock_guard lock(commitsMutex);  // guards pointsPerCommit
    pointsPerCommit.push_back(pointsInTransaction);
  }
  pointsInTransaction = 0;
  return 0;  // the commit goes ahead
}

void forgetRolledBack(void*) {
  pointsInTransaction = 0;
}

int watchCommits(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, countPointInsert, nullptr);
  sqlite3_commit_hook(db, logCommit, nullptr);
  sqlite3_rollback_hook(db, forgetRolledBack, nullptr);
  return SQLITE_OK;
}

/// The commits logged since the last call, oldest first: the fixes each one wrote.
std::vector<std::size_t> takeCommits() {
  std::lock_guard lock(commitsMutex);  // guards pointsPerCommit
  return std::exchange(pointsPerCommit, {});
}

// Both made before any connection opens (the first benchmark's setup): the counting VFS the
// default, and every connection's commits logged.
void watchConnections() {
  static const bool hooked =
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchCommits)) == SQLITE_OK;
  if (!hooked) std::abort();
  static sqlite3_vfs counting = [] {
    realVfs = sqlite3_vfs_find(nullptr);
    sqlite3_vfs vfs = *realVfs;
    vfs.zName = "korvane-bench-counting";
    vfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + realVfs->szOsFile;
    vfs.xOpen = countingOpen;
    return vfs;
  }();
  static const bool registered = sqlite3_vfs_register(&counting, 1) == SQLITE_OK;
  if (!registered) std::abort();
}

// --- the two programs ---

trellium::LocationPointPtr pointAt(int i) {
  return std::make_shared<trellium::LocationPoint>(
      trellium::PointType::moving(), 1000.0 + i, 3.0, 4.0, 5.0 + (i % 7), 100.0 + (i % 13),
      platform::Coordinate2D{48.0 + i * 1e-5, 11.0 + i * 1e-5}, 0.0);
}

std::shared_ptr<trellium::Route> routeWith(std::vector<trellium::LocationPointPtr> points) {
  return std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(), std::move(points), 1000.0);
}

using Store = korvane::bench::TripStore;
using korvane::bench::freshFolder;

/// The bare program: the same two tables, prepared statements, nothing else.
struct BareStore {
  std::filesystem::path folder = freshFolder();
  sqlite3* db = nullptr;
  BareStore() {
    sqlite3_open((folder / "bare.sqlite").c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE RoutePoint (objectID INTEGER PRIMARY KEY, routeInfo INTEGER, timestamp REAL,"
        " pointType INTEGER, speed REAL, latitude REAL, longitude REAL, altitude REAL,"
        " horizontalAccuracy REAL, verticalAccuracy REAL);"
        "CREATE INDEX RoutePoint_routeInfo_timestamp ON RoutePoint (routeInfo, timestamp);"
        "CREATE TABLE RouteInfo (objectID INTEGER PRIMARY KEY, identifier INTEGER,"
        " creationTime REAL, name TEXT, distance REAL, stoppedTime REAL, travelledTime REAL,"
        " maxX REAL, minX REAL, maxY REAL, minY REAL, averageSpeedMoving REAL, maxSpeed REAL,"
        " minSpeed REAL, maxElevation REAL, minElevation REAL, pointsCount INTEGER);"
        "CREATE INDEX RouteInfo_identifier ON RouteInfo (identifier);"
        "INSERT INTO RouteInfo (identifier, name) VALUES (1000, 'trip');",
        nullptr, nullptr, nullptr);
  }
  ~BareStore() {
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return statement;
  }
  void insert(sqlite3_stmt* insert, const trellium::LocationPoint& p) {
    sqlite3_bind_int64(insert, 1, kRouteID);
    sqlite3_bind_double(insert, 2, p.timestamp());
    sqlite3_bind_int64(insert, 3, 0);
    sqlite3_bind_double(insert, 4, p.speed());
    sqlite3_bind_double(insert, 5, p.coordinate().latitude);
    sqlite3_bind_double(insert, 6, p.coordinate().longitude);
    sqlite3_bind_double(insert, 7, p.altitude());
    sqlite3_bind_double(insert, 8, p.horizontalAccuracy());
    sqlite3_bind_double(insert, 9, p.verticalAccuracy());
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  /// The recording's statements, prepared once.
  struct RecordingStatements {
    sqlite3_stmt* begin;
    sqlite3_stmt* commit;
    sqlite3_stmt* insertPoint;
    sqlite3_stmt* updateHeader;
  };
  RecordingStatements prepareRecording() {
    return {prepare("BEGIN IMMEDIATE"), prepare("COMMIT"),
            prepare("INSERT INTO RoutePoint VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            prepare("UPDATE RouteInfo SET creationTime = ?, name = ?, distance = ?,"
                    " stoppedTime = ?, travelledTime = ?, maxX = ?, minX = ?, maxY = ?, minY = ?,"
                    " averageSpeedMoving = ?, maxSpeed = ?, minSpeed = ?, maxElevation = ?,"
                    " minElevation = ?, pointsCount = ? WHERE identifier = ?")};
  }
  static void finalize(const RecordingStatements& s) {
    for (sqlite3_stmt* statement : {s.begin, s.commit, s.insertPoint, s.updateHeader}) {
      sqlite3_finalize(statement);
    }
  }
  /// Fix `i`: the point and the header's fifteen values, in the transaction open.
  void recordFix(const RecordingStatements& s, const trellium::LocationPoint& point,
                 std::size_t i) {
    insert(s.insertPoint, point);
    sqlite3_bind_double(s.updateHeader, 1, 1000.0);
    sqlite3_bind_text(s.updateHeader, 2, "trip", -1, SQLITE_STATIC);
    for (int column = 3; column <= 14; ++column) {
      sqlite3_bind_double(s.updateHeader, column, static_cast<double>(i) + column);
    }
    sqlite3_bind_int64(s.updateHeader, 15, static_cast<sqlite3_int64>(i + 1));
    sqlite3_bind_int64(s.updateHeader, 16, kRouteID);
    sqlite3_step(s.updateHeader);
    sqlite3_reset(s.updateHeader);
  }
  static void run(sqlite3_stmt* statement) {
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  /// Fixes `first` to `first + count`, committed together.
  void recordCommit(const RecordingStatements& s,
                    const std::vector<trellium::LocationPointPtr>& points, std::size_t first,
                    std::size_t count) {
    run(s.begin);
    for (std::size_t i = first; i < first + count; ++i) recordFix(s, *points[i], i);
    run(s.commit);
  }
  /// The first fixes on the calling thread, in commits of `fixesPerCommit` fixes each in turn.
  void recordFixes(const std::vector<trellium::LocationPointPtr>& points,
                   const std::vector<std::size_t>& fixesPerCommit) {
    const RecordingStatements statements = prepareRecording();
    std::size_t first = 0;
    for (std::size_t count : fixesPerCommit) {
      recordCommit(statements, points, first, count);
      first += count;
    }
    finalize(statements);
  }
  /// Every fix committed alone by a writer thread, handed each fix in turn and waited for: the
  /// recorder's shape (the UI thread hands writes over and does not do them) with nothing else.
  void recordFixesOnWriter(const std::vector<trellium::LocationPointPtr>& points) {
    const RecordingStatements statements = prepareRecording();
    std::mutex mutex;  // guards handed and written
    std::condition_variable changed;
    std::size_t handed = 0;
    std::size_t written = 0;
    std::thread writer([&] {
      std::unique_lock lock(mutex);
      while (written < points.size()) {
        changed.wait(lock, [&] { return handed > written; });
        lock.unlock();
        recordCommit(statements, points, written, 1);
        lock.lock();
        ++written;
        changed.notify_all();
      }
    });
    for (std::size_t i = 0; i < points.size(); ++i) {
      std::unique_lock lock(mutex);
      ++handed;
      changed.notify_all();
      changed.wait(lock, [&] { return written == handed; });
    }
    writer.join();
    finalize(statements);
  }
  /// Every point in one transaction: setup for the reads.
  void insertAll(const std::vector<trellium::LocationPointPtr>& points) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insertPoint =
        prepare("INSERT INTO RoutePoint VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& p : points) insert(insertPoint, *p);
    sqlite3_finalize(insertPoint);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
};

std::vector<trellium::LocationPointPtr> makePoints(int count) {
  std::vector<trellium::LocationPointPtr> result;
  result.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result.push_back(pointAt(i));
  return result;
}

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// User-mode CPU of the whole process: the rest of its CPU is the kernel's (file and thread
/// hand-off system calls).
double processUserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
}

/// One side's run of the recording: wall, process CPU and user CPU seconds, syncs per fix.
struct RecordingRun {
  double wall = 0;
  double cpu = 0;
  double user = 0;
  double syncsPerFix = 0;
  std::vector<std::size_t> fixesPerCommit;  // the commits, in order
};

template <class Work>
RecordingRun measureRecording(std::size_t fixes, Work&& work) {
  takeCommits();  // what came before: setup
  const long syncsBefore = fileSyncs.load();
  const double cpuBefore = processCpuSeconds();
  const double userBefore = processUserSeconds();
  RecordingRun run;
  run.wall = korvane::bench::secondsOf(work);
  run.cpu = processCpuSeconds() - cpuBefore;
  run.user = processUserSeconds() - userBefore;
  run.syncsPerFix = double(fileSyncs.load() - syncsBefore) / double(fixes);
  run.fixesPerCommit = takeCommits();
  return run;
}

RecordingRun bareRecording(const std::vector<trellium::LocationPointPtr>& fixes,
                           const std::vector<std::size_t>& fixesPerCommit) {
  BareStore bare;
  return measureRecording(fixes.size(), [&] { bare.recordFixes(fixes, fixesPerCommit); });
}

RecordingRun bareRecordingOnWriter(const std::vector<trellium::LocationPointPtr>& fixes) {
  BareStore bare;
  return measureRecording(fixes.size(), [&] { bare.recordFixesOnWriter(fixes); });
}

RecordingRun storeRecording(const std::vector<trellium::LocationPointPtr>& fixes,
                            bool waitForEachFix) {
  const auto route = routeWith({});
  Store store;
  store.writeFix(fixes.front(), *route);  // the trip's first fix makes its header
  store.provider->waitUntilWritesFinished();
  return measureRecording(fixes.size() - 1, [&] {
    for (std::size_t i = 1; i < fixes.size(); ++i) {
      store.writeFix(fixes[i], *route);
      if (waitForEachFix) store.provider->waitUntilWritesFinished();
    }
    store.provider->waitUntilWritesFinished();
  });
}

void BM_StoreRecording(benchmark::State& state) {
  watchConnections();
  const bool oneFixPerCommit = state.range(0) == 1;
  const auto fixes = makePoints(kFixes);
  const std::vector<std::size_t> eachFixAlone(fixes.size(), 1);
  std::vector<RecordingRun> ours;
  std::vector<RecordingRun> bare;
  std::vector<RecordingRun> bareDirect;  // one fix per commit: the bare program on one thread
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs; ++pair) {
      if (oneFixPerCommit) {
        bare.push_back(bareRecordingOnWriter(fixes));
        bareDirect.push_back(bareRecording(fixes, eachFixAlone));
        ours.push_back(storeRecording(fixes, true));
      } else {
        ours.push_back(storeRecording(fixes, false));
        bare.push_back(bareRecording(fixes, ours.back().fixesPerCommit));
      }
    }
  }
  const auto median = [](const std::vector<RecordingRun>& runs, double RecordingRun::*figure) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run.*figure);
    return korvane::bench::medianOf(std::move(values));
  };
  state.SetLabel(oneFixPerCommit ? "one_fix_per_commit" : "all_queued");
  state.counters["ours_ms"] = median(ours, &RecordingRun::wall) * 1e3;
  state.counters["bare_ms"] = median(bare, &RecordingRun::wall) * 1e3;
  state.counters["x_bare_wall"] =
      median(ours, &RecordingRun::wall) / median(bare, &RecordingRun::wall);
  state.counters["x_bare_cpu"] =
      median(ours, &RecordingRun::cpu) / median(bare, &RecordingRun::cpu);
  const auto perFix = [](double seconds) { return seconds / kFixes * 1e6; };
  state.counters["ours_cpu_us"] = perFix(median(ours, &RecordingRun::cpu));
  state.counters["bare_cpu_us"] = perFix(median(bare, &RecordingRun::cpu));
  state.counters["ours_user_us"] = perFix(median(ours, &RecordingRun::user));
  state.counters["bare_user_us"] = perFix(median(bare, &RecordingRun::user));
  if (oneFixPerCommit) {
    state.counters["x_direct_bare_cpu"] =
        median(ours, &RecordingRun::cpu) / median(bareDirect, &RecordingRun::cpu);
    state.counters["x_direct_bare_wall"] =
        median(ours, &RecordingRun::wall) / median(bareDirect, &RecordingRun::wall);
    state.counters["direct_bare_cpu_us"] = perFix(median(bareDirect, &RecordingRun::cpu));
  }
  const auto commits = [](const std::vector<RecordingRun>& runs) {
    std::vector<double> counts;
    for (const auto& run : runs) counts.push_back(static_cast<double>(run.fixesPerCommit.size()));
    return korvane::bench::medianOf(std::move(counts));
  };
  state.counters["ours_commits"] = commits(ours);
  state.counters["bare_commits"] = commits(bare);
  state.counters["fixes_per_commit"] = (kFixes - 1) / commits(ours);
  state.counters["ours_syncs_per_fix"] = median(ours, &RecordingRun::syncsPerFix);
  state.counters["bare_syncs_per_fix"] = median(bare, &RecordingRun::syncsPerFix);
}

/// A store holding one trip of `points` points, and the same rows in a bare program's file.
struct StoredTrip : Store {
  std::shared_ptr<trellium::Route> route;
  BareStore bare;
  explicit StoredTrip(int points = kPoints) : route(routeWith(makePoints(points))) {
    storage->saveRoute(*route);
    storage->savePoints(route->locationPointsArray(), route->routeID());  // one write
    provider->waitUntilWritesFinished();
    bare.insertAll(route->locationPointsArray());
  }

  struct Row {
    double t, speed, lat, lon, alt, h, v;
    std::int64_t kind;
  };
  // Kept between reads, as a program reading trips again and again keeps its buffer: the
  // floor pays no page faults for fresh memory.
  std::vector<Row> rows;

  /// The bare program's read: the store's SQL for a trip's points (in time order, along the
  /// same index), each row into a struct.
  std::size_t bareRead() {
    rows.clear();
    sqlite3_stmt* select = bare.prepare(
        "SELECT timestamp, pointType, speed, latitude, longitude, altitude, horizontalAccuracy,"
        " verticalAccuracy FROM RoutePoint WHERE (routeInfo = ?)"
        " ORDER BY timestamp ASC, objectID ASC");
    sqlite3_bind_int64(select, 1, kRouteID);
    while (sqlite3_step(select) == SQLITE_ROW) {
      rows.push_back({sqlite3_column_double(select, 0), sqlite3_column_double(select, 2),
                      sqlite3_column_double(select, 3), sqlite3_column_double(select, 4),
                      sqlite3_column_double(select, 5), sqlite3_column_double(select, 6),
                      sqlite3_column_double(select, 7), sqlite3_column_int64(select, 1)});
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
  }
};

/// Runs `first` and `second` in alternating pairs, kPairs of them per iteration, each expected
/// to read `rows` points: the medians of their times, or none (the row skipped) when one read
/// fewer.
std::optional<std::pair<double, double>> pairedMedians(benchmark::State& state, std::size_t rows,
                                                       const std::function<std::size_t()>& first,
                                                       const std::function<std::size_t()>& second) {
  std::vector<double> firstSeconds;
  std::vector<double> secondSeconds;
  for (auto _ : state) {
    for (int pair = 0; pair < kPairs; ++pair) {
      std::size_t firstRows = 0;
      std::size_t secondRows = 0;
      firstSeconds.push_back(korvane::bench::secondsOf([&] { firstRows = first(); }));
      secondSeconds.push_back(korvane::bench::secondsOf([&] { secondRows = second(); }));
      if (firstRows != rows || secondRows != rows) {
        state.SkipWithError("the trip did not read back whole");
        return std::nullopt;
      }
    }
  }
  return std::pair(korvane::bench::medianOf(std::move(firstSeconds)),
                   korvane::bench::medianOf(std::move(secondSeconds)));
}

/// Reads the trip with the bare program and with `ours` in alternating pairs; the counters say
/// the medians.
void readPairs(benchmark::State& state, const std::function<std::size_t(StoredTrip&)>& ours) {
  StoredTrip trip;
  // One pair untimed: the first reads of fresh files fault their pages in.
  trip.bareRead();
  ours(trip);
  const auto medians = pairedMedians(
      state, kPoints, [&] { return trip.bareRead(); }, [&] { return ours(trip); });
  if (!medians) return;
  const auto [bareMedian, oursMedian] = *medians;
  state.counters["points_per_second"] = kPoints / oursMedian;
  state.counters["bare_points_per_second"] = kPoints / bareMedian;
  state.counters["x_bare"] = oursMedian / bareMedian;
}

void BM_StoreReadTripPoints(benchmark::State& state) {
  readPairs(state, [](StoredTrip& trip) {
    auto read = trip.points->locationPoints(trip.route->routeID());
    benchmark::DoNotOptimize(read);
    return read ? read->size() : 0;
  });
}

void BM_StoreReadTripWithStatistics(benchmark::State& state) {
  readPairs(state, [](StoredTrip& trip) {
    auto read = trip.storage->route(trip.route->routeID(), korvane::WithPoints::yes);
    benchmark::DoNotOptimize(read.get());
    return read ? read->locationPointsArray().size() : 0;
  });
}

/// The export's read of a long trip, a page at a time with no page kept, against the read of
/// the whole trip, in alternating pairs (the whole read first), kPairs of them per iteration:
/// x_whole_read is the paged read's median over the whole read's.
void BM_StoreReadTripPages(benchmark::State& state) {
  constexpr std::size_t kPagePoints = 1024;  // as the export screen's feed pages a trip
  const auto points = static_cast<std::size_t>(state.range(0));
  StoredTrip trip(static_cast<int>(points));
  const auto identifier = trip.route->routeID();
  const auto readWhole = [&] {
    auto read = trip.points->locationPoints(identifier);
    return read ? read->size() : 0;
  };
  const auto readPages = [&] {
    std::size_t read = 0;
    trip.points->readLocationPointPages(identifier, kPagePoints,
                                        [&read](auto page) { read += page.size(); });
    return read;
  };
  readWhole();  // untimed: the first read faults the file's pages in
  const auto medians = pairedMedians(state, points, readWhole, readPages);
  if (!medians) return;
  const auto [whole, paged] = *medians;
  state.counters["paged_ms"] = paged * 1e3;
  state.counters["whole_ms"] = whole * 1e3;
  state.counters["x_whole_read"] = paged / whole;
}

}  // namespace

BENCHMARK(BM_StoreRecording)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StoreReadTripPoints)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreReadTripWithStatistics)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StoreReadTripPages)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
