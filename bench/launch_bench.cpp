// Launching the host over data folders whose stores differ, each beside its baseline in one run:
//
//   LaunchNewestTrip   `korvane --consent --speed max --run-for 1` over a data folder holding two
//                      saved trips, of 1,000,000 points and of 600, each a second apart
//                      (bench/city_drive.hpp): the long one newest (long), or the short one
//                      (short). Both stores are the same size, so what the store's open and
//                      close cost by its size (SQLite's quick check of the file) is the same. Each
//                      folder is launched once before the timed passes, for five seconds at real
//                      time, as if by the app that saved the trip: its preview is drawn and its
//                      widget curve kept. The passes alternate.
//   LaunchStoreSize    `korvane --data-dir D --consent --step 0:answer:Action__Accept --speed max
//                      --run-for 1` over a store of one short trip (600 points: the baseline), a
//                      month of ten-hour drives (30 of 36,000 points) and a year of them (365,
//                      1.14 GB), warm (0) or with the store files' pages dropped from the page
//                      cache before each launch (1: fsync, then POSIX_FADV_DONTNEED, which needs
//                      a folder on a disk, not tmpfs). The month and the year are one saved drive
//                      copied by SQL under shifted identifiers and times, its preview linked under
//                      each copy's name; the three folders are kept in
//                      $KORVANE_BENCH_DIR/korvane-launch-stores-v1 for later runs. The passes
//                      alternate.
//
// Counters, medians of the passes. LaunchNewestTrip: long_s and short_s (the whole run: launch,
// a second of app time and the orderly end), x_short (long over short; the goal is 1.2 or less),
// long_MiB and short_MiB (peak of anonymous memory, sampled). LaunchStoreSize: one_trip_s,
// month_s, year_s, x_month and x_year (over one trip; the goal is 1.2 or less), year_MiB.
// Folders go to $KORVANE_BENCH_DIR when set (e.g. /dev/shm; a disk folder for the cold rows),
// else the system's temporary folder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/services/route_previews_helper.hpp"
#include "bench/child_pass.hpp"
#include "bench/city_drive.hpp"
#include "bench/trip_store.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongTrip = 1'000'000;
constexpr std::size_t kShortTrip = 600;
constexpr std::size_t kTenHourDrive = 36'000;
constexpr int kPasses = 7;
constexpr int kStoreSizePasses = 5;
constexpr double kDay = 86'400;  // seconds between the copied drives

/// The benchmarks' drive of `points` points, begun at `creationTime`.
trellium::RoutePtr driveBegunAt(std::size_t points, double creationTime) {
  const auto drive = korvane::bench::cityDrive(points);
  return std::make_shared<trellium::Route>(drive->pointCalculator(), drive->additionalInfo(),
                                           drive->timeInfo(), drive->locationPointsArray(),
                                           creationTime);
}

/// Saves `trips` in the store of the data folder `data`, made when new.
void saveTrips(const fs::path& data, const std::vector<trellium::RoutePtr>& trips) {
  fs::create_directories(data / "Documents");
  korvane::bench::TripStore store(data / "Documents", false,
                                  korvane::bench::TripStore::Trips::saved);
  for (const auto& trip : trips) {
    store.storage->saveRoute(*trip);
    store.storage->savePoints(trip->locationPointsArray(), trip->routeID());
    store.provider->waitUntilWritesFinished();
    if (!store.storage->route(trip->routeID(), korvane::WithPoints::no)) {
      platform::fatalError("a trip was not stored in " + data.string());
    }
  }
}

/// A data folder whose store holds two saved trips: an older one of `olderPoints` points and the
/// newest of `newestPoints`.
fs::path dataFolderWithTrips(std::size_t olderPoints, std::size_t newestPoints) {
  const fs::path data = korvane::bench::freshFolder();
  saveTrips(data,
            {driveBegunAt(olderPoints, 700'000'000), driveBegunAt(newestPoints, 710'000'000)});
  return data;
}

/// Whether a launch answers the alert that follows the consent (Accept), as a user does.
enum class Accepting : bool { no = false, yes = true };

/// One launch and a second of app time at full speed; `warmUp`: five seconds at real time
/// instead, long enough for the app to draw the trip's preview and make its widget curve.
korvane::bench::Pass launch(const fs::path& data, bool warmUp = false,
                            Accepting accepting = Accepting::no) {
  std::vector<std::string> words = {KORVANE_HOST, "--data-dir", data.string(), "--consent"};
  if (accepting == Accepting::yes) words.insert(words.end(), {"--step", "0:answer:Action__Accept"});
  words.insert(words.end(), {"--speed", warmUp ? "1" : "max", "--run-for", warmUp ? "5" : "1"});
  return korvane::bench::spawned(std::move(words));
}

void LaunchNewestTrip(benchmark::State& state) {
  const fs::path longData = dataFolderWithTrips(kShortTrip, kLongTrip);
  const fs::path shortData = dataFolderWithTrips(kLongTrip, kShortTrip);
  launch(longData, true);
  launch(shortData, true);
  korvane::bench::Passes longLaunches;
  korvane::bench::Passes shortLaunches;
  for (auto _ : state) {
    for (int pass = 0; pass < kPasses; ++pass) {
      longLaunches.add(launch(longData));
      shortLaunches.add(launch(shortData));
    }
  }
  const korvane::bench::Pass longPass = longLaunches.median();
  const korvane::bench::Pass shortPass = shortLaunches.median();
  state.counters["long_s"] = longPass.seconds;
  state.counters["short_s"] = shortPass.seconds;
  state.counters["x_short"] = longPass.seconds / shortPass.seconds;
  state.counters["long_MiB"] = longPass.privatePeakMiB;
  state.counters["short_MiB"] = shortPass.privatePeakMiB;
  fs::remove_all(longData);
  fs::remove_all(shortData);
}

/// Runs `sql` on the open database, or ends the benchmark.
void execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    platform::fatalError("launch bench store: " + message + " in " + sql);
  }
}

/// The columns of `table` but its key, each as an expression: `shifted` ones plus ?1.
std::string copiedColumns(sqlite3* db, const std::string& table,
                          const std::vector<std::string>& shifted, bool expressions) {
  sqlite3_stmt* info = nullptr;
  sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &info, nullptr);
  std::string columns;
  while (sqlite3_step(info) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    if (name == "objectID") continue;
    const bool shift = std::find(shifted.begin(), shifted.end(), name) != shifted.end();
    columns += (columns.empty() ? "" : ", ") + ("\"" + name + "\"") +
               (expressions && shift ? " + ?1" : "");
  }
  sqlite3_finalize(info);
  return columns;
}

/// Adds `copies` copies of the one saved trip of the store in `data`, a day apart, by SQL (what
/// saving them would take hours), and links its preview under each copy's name.
void copyTheTrip(const fs::path& data, std::size_t copies) {
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "Documents" / korvane::CoreDataProvider::kStoreFileName).c_str(), &db) !=
      SQLITE_OK) {
    platform::fatalError("cannot open the launch bench store in " + data.string());
  }
  sqlite3_stmt* first = nullptr;
  sqlite3_prepare_v2(db, "SELECT identifier FROM RouteInfo", -1, &first, nullptr);
  if (sqlite3_step(first) != SQLITE_ROW) platform::fatalError("the launch bench store has no trip");
  const auto original = static_cast<std::uint64_t>(sqlite3_column_int64(first, 0));
  sqlite3_finalize(first);
  const auto copy = [&](const std::string& table, const std::vector<std::string>& shifted,
                        const std::string& key) {
    return "INSERT INTO \"" + table + "\" (" + copiedColumns(db, table, {}, false) + ") SELECT " +
           copiedColumns(db, table, shifted, true) + " FROM \"" + table + "\" WHERE \"" + key +
           "\" = " + std::to_string(original) + " ORDER BY \"objectID\"";
  };
  const std::string headers = copy("RouteInfo", {"identifier", "creationTime"}, "identifier");
  const std::string points = copy("RoutePoint", {"routeInfo", "timestamp"}, "routeInfo");
  execute(db, "BEGIN");
  for (std::size_t day = 1; day <= copies; ++day) {
    for (const std::string* sql : {&headers, &points}) {
      sqlite3_stmt* insert = nullptr;
      sqlite3_prepare_v2(db, sql->c_str(), -1, &insert, nullptr);
      sqlite3_bind_double(insert, 1, static_cast<double>(day) * kDay);
      if (sqlite3_step(insert) != SQLITE_DONE) platform::fatalError(sqlite3_errmsg(db));
      sqlite3_finalize(insert);
    }
  }
  execute(db, "COMMIT");
  sqlite3_close(db);
  for (const fs::path& folder :
       {data / "Documents" / "Route_Map_Previews",
        data / "Group" / "group.org.korvane.Korvane" / "Route_Map_Previews"}) {
    const fs::path picture = folder / korvane::RoutePreviewsHelper::fileName(original);
    for (std::size_t day = 1; day <= copies; ++day) {
      fs::create_hard_link(picture,
                           folder / korvane::RoutePreviewsHelper::fileName(
                                        original + day * static_cast<std::uint64_t>(kDay)));
    }
  }
}

/// The data folder `name` of the store-size launches, made once and kept: one saved trip of
/// `points` points and `copies` copies of it.
fs::path launchStore(const std::string& name, std::size_t points, std::size_t copies) {
  const char* base = std::getenv("KORVANE_BENCH_DIR");
  const fs::path data =
      (base ? fs::path(base) : fs::temp_directory_path()) / "korvane-launch-stores-v1" / name;
  const fs::path made = data / "made";
  if (fs::exists(made)) return data;
  fs::remove_all(data);
  saveTrips(data, {driveBegunAt(points, 700'000'000)});
  launch(data, true, Accepting::yes);  // its preview drawn, as the app that saved it drew it
  if (copies > 0) {
    copyTheTrip(data, copies);
    launch(data, true, Accepting::yes);  // the newest copy's widget curve kept
  }
  std::ofstream(made) << "made\n";
  return data;
}

/// Writes the store files of `data` out and drops their pages from the page cache.
void dropStorePages(const fs::path& data) {
  for (const auto& entry : fs::directory_iterator(data / "Documents")) {
    if (entry.path().filename().string().rfind(korvane::CoreDataProvider::kStoreFileName, 0) != 0) {
      continue;
    }
    const int file = ::open(entry.path().c_str(), O_RDONLY);
    if (file < 0) continue;
    ::fsync(file);
    ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    ::close(file);
  }
}

bool onTmpfs(const fs::path& folder) {
  struct statfs status {};
  return ::statfs(folder.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

void LaunchStoreSize(benchmark::State& state) {
  const bool cold = state.range(0) == 1;
  const fs::path oneTrip = launchStore("one-trip", kShortTrip, 0);
  const fs::path month = launchStore("month", kTenHourDrive, 29);
  const fs::path year = launchStore("year", kTenHourDrive, 364);
  if (cold && onTmpfs(year)) {
    state.SkipWithError("the store's pages can be dropped only on a disk: set KORVANE_BENCH_DIR");
    return;
  }
  korvane::bench::Passes oneTripLaunches, monthLaunches, yearLaunches;
  const auto launchOf = [&](const fs::path& data) {
    if (cold) dropStorePages(data);
    return launch(data, false, Accepting::yes);
  };
  for (auto _ : state) {
    for (int pass = 0; pass < kStoreSizePasses; ++pass) {
      oneTripLaunches.add(launchOf(oneTrip));
      monthLaunches.add(launchOf(month));
      yearLaunches.add(launchOf(year));
    }
  }
  const double oneTripSeconds = oneTripLaunches.median().seconds;
  state.SetLabel(cold ? "cold" : "warm");
  state.counters["one_trip_s"] = oneTripSeconds;
  state.counters["month_s"] = monthLaunches.median().seconds;
  state.counters["year_s"] = yearLaunches.median().seconds;
  state.counters["x_month"] = monthLaunches.median().seconds / oneTripSeconds;
  state.counters["x_year"] = yearLaunches.median().seconds / oneTripSeconds;
  state.counters["year_MiB"] = yearLaunches.median().privatePeakMiB;
}

}  // namespace

BENCHMARK(LaunchNewestTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LaunchStoreSize)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
