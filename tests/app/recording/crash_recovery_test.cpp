// The crash-recovery kill test: a real recording in a child process (recording_child) is killed
// with SIGKILL in the middle of a track or just after its trip was saved, and a second run on the
// same data folder recovers it, whatever road the folder took between the two runs (copied, moved,
// on a disk without hard links, left by an older build), and only into the file the killed run
// wrote: a store copied over it is opened as it is. The test never sleeps: it waits on the
// child's output lines, which the child prints only once the writes they name have committed.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/store/store_rescue.hpp"
#include "tests/platform/store/store_test_support.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/folder_copies.hpp"
#include "tracking/location_point.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_additional_info.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kTrack = std::string(KORVANE_SOURCE_DIR) + "/tests/app/recording/long_drive.gpx";
constexpr std::uint8_t kStartPauseByte = 2;

/// The recording child: its lines are read until one is `wanted` (or starts with it and a blank).
class Child : public korvane::testing_support::ChildProcess {
 public:
  explicit Child(const std::vector<std::string>& args) : ChildProcess(RECORDING_CHILD, args) {}
  /// False when the output ended first, or the child finished its track before adding the point
  /// `wanted` waits for. A commit may come after the track's end: a busy machine slows the writer
  /// more than the replay.
  bool readUntil(const std::string& wanted) {
    const bool waitsForACommit = wanted.find("committed") != std::string::npos;
    while (auto line = readLine()) {
      if (*line == wanted || line->starts_with(wanted + " ")) return true;
      if (*line == "finished" && !waitsForACommit) return false;
    }
    return false;
  }
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

/// What the recording run said before it died.
struct Recording {
  std::vector<double> added;             // timestamps, by point index
  std::optional<std::size_t> committed;  // highest index whose writes had all committed
  bool pauseCommitted = false;
};

Recording parseRecording(const std::vector<std::string>& lines) {
  Recording r;
  for (const auto& line : lines) {
    auto w = words(line);
    if (w.size() == 4 && w[0] == "added") {
      EXPECT_EQ(std::stoul(w[1]), r.added.size()) << line;
      r.added.push_back(std::strtod(w[2].c_str(), nullptr));
    } else if (w.size() == 2 && w[0] == "committed") {
      r.committed = std::max<std::size_t>(r.committed.value_or(0), std::stoul(w[1]));
    } else if (line == "pause committed") {
      r.pauseCommitted = true;
    }
  }
  return r;
}

/// What the recovery run found.
struct Recovered {
  int saved = -1;  // saved trips the app lists
  int state = -1;
  std::vector<trellium::LocationPointPtr> points;
  std::vector<double> stats;  // the twelve statistics
  bool done = false;
};

Recovered parseRecovery(const std::vector<std::string>& lines) {
  Recovered r;
  for (const auto& line : lines) {
    auto w = words(line);
    auto value = [&](std::size_t i) { return std::strtod(w.at(i).c_str(), nullptr); };
    if (w.size() == 2 && w[0] == "saved") {
      r.saved = std::stoi(w[1]);
    } else if (w.size() == 2 && w[0] == "state") {
      r.state = std::stoi(w[1]);
    } else if (w.size() == 9 && w[0] == "point") {
      auto kind = trellium::PointType::fromByteValue(static_cast<std::uint8_t>(std::stoi(w[2])));
      EXPECT_TRUE(kind.has_value()) << line;
      r.points.push_back(std::make_shared<trellium::LocationPoint>(
          kind.value_or(trellium::PointType::moving()), value(1), value(8), value(7), value(6),
          value(5), platform::Coordinate2D{value(3), value(4)}, 0));
    } else if (w.size() == 13 && w[0] == "stats") {
      for (std::size_t i = 1; i < 13; ++i) r.stats.push_back(value(i));
    } else if (line == "done") {
      r.done = true;
    }
  }
  return r;
}

std::vector<double> fullComputation(const std::vector<trellium::LocationPointPtr>& points) {
  const trellium::RouteAdditionalInfo s(points, trellium::LocationPointCalculator());
  return {s.distance,     s.minX,         s.maxX,        s.minY,
          s.maxY,         s.minSpeed,     s.maxSpeed,    s.averageSpeedMoving,
          s.minElevation, s.maxElevation, s.totalAscent, s.totalDescent};
}

std::string sqlite(const std::filesystem::path& store, const std::string& sql,
                   const std::string& options = "") {
  const auto out = store.parent_path() / "sqlite-output.txt";
  const std::string command = "sqlite3 -batch " + options + " '" + store.string() + "' \"" + sql +
                              "\" > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return platform::files::read(out).value_or("");
}

class CrashRecoveryTest : public ::testing::Test {
 protected:
  static std::filesystem::path store(const std::filesystem::path& folder) {
    return folder / "Documents" / "TrackedRoutes.sqlite";
  }

  /// Runs the recovery child on `folder` to its end; it must exit normally.
  static Recovered recover(const std::filesystem::path& folder, bool save,
                           const std::vector<std::string>& flags = {}) {
    std::vector<std::string> args{"recover", folder.string()};
    if (save) args.push_back("--save");
    args.insert(args.end(), flags.begin(), flags.end());
    Child child(args);
    EXPECT_TRUE(child.started());
    child.readToEnd();
    EXPECT_EQ(child.wait(), 0);
    return parseRecovery(child.lines());
  }

  /// The checks every recovery must pass: the recovered points are, in order, the first points
  /// the recording added, at least every one whose writes had committed, none twice, and the
  /// statistics are a full computation over them.
  static void expectRecoveredPrefix(const std::filesystem::path& folder, const Recording& recording,
                                    const Recovered& recovered) {
    // A recording killed before its first commit (a busy machine can starve the writer) owes
    // no point back; the order, duplicate and statistics checks below hold all the same.
    const std::size_t owed = recording.committed ? *recording.committed + 1 : 0;
    ASSERT_GE(recovered.points.size(), owed);
    ASSERT_LE(recovered.points.size(), recording.added.size());
    for (std::size_t i = 0; i < recovered.points.size(); ++i) {
      EXPECT_EQ(recovered.points[i]->timestamp(), recording.added[i]) << "point " << i;
    }
    EXPECT_EQ(recovered.stats, fullComputation(recovered.points));
    // The store itself, read by another program: one row per point, none twice.
    const std::string count = std::to_string(recovered.points.size()) + "\n";
    const auto file = store(folder);
    EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RoutePointInterrupted"), count);
    EXPECT_EQ(sqlite(file, "SELECT count(DISTINCT timestamp) FROM RoutePointInterrupted"), count);
    EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RouteInfoInterrupted"), "1\n");
  }
};

TEST_F(CrashRecoveryTest, AKilledRecordingComesBackWithEveryCommittedPoint) {
  // Each row kills a fresh recording at another moment of the track.
  const char* killAfter[] = {
      "added 20",      // a point was just queued: its writes may or may not have committed
      "added 63",      // the same during a stop, where runs of stopping points are dropped
      "committed 90",  // right after a commit, with the next points arriving
  };
  for (const char* line : killAfter) {
    SCOPED_TRACE(line);
    platform::files::ScratchDirectory folder("korvane-crash");
    Recording recording;
    {
      Child child({"record", folder.path().string(), kTrack, "60"});
      ASSERT_TRUE(child.started());
      ASSERT_TRUE(child.readUntil(line)) << "the recording ended early";
      EXPECT_TRUE(child.killHard());
      child.readToEnd();  // what it wrote before it died
      recording = parseRecording(child.lines());
    }
    Recovered recovered = recover(folder.path(), false);
    ASSERT_TRUE(recovered.done);
    if (!recording.committed && recovered.state == 0) {
      // Killed before the writer's first commit (a busy machine can starve it): nothing was
      // stored, so nothing comes back, and the store holds no half-made trip.
      EXPECT_TRUE(recovered.points.empty());
      EXPECT_EQ(sqlite(store(folder.path()), "SELECT count(*) FROM RouteInfoInterrupted"), "0\n");
      continue;
    }
    EXPECT_EQ(recovered.state, 1);  // recording
    expectRecoveredPrefix(folder.path(), recording, recovered);
    for (const auto& p : recovered.points) EXPECT_FALSE(p->pointType().isPause());

    // A second launch recovers the same trip again: recovery itself wrote no points.
    Recovered again = recover(folder.path(), false);
    ASSERT_EQ(again.points.size(), recovered.points.size());
    EXPECT_EQ(again.stats, recovered.stats);
  }
}

TEST_F(CrashRecoveryTest, ARecordingKilledDuringAPauseComesBackPausedAndCanBeSaved) {
  platform::files::ScratchDirectory folder("korvane-crash");
  Recording recording;
  {
    Child child({"record", folder.path().string(), kTrack, "60", "--pause-after", "30"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("pause committed")) << "the recording ended early";
    // Fixes keep coming while paused; they must not enter the trip.
    for (int i = 0; i < 5; ++i) {
      auto line = child.readLine();
      ASSERT_TRUE(line.has_value());
      ASSERT_TRUE(line->starts_with("ignored ")) << *line;
    }
    EXPECT_TRUE(child.killHard());
    child.readToEnd();
    recording = parseRecording(child.lines());
  }
  ASSERT_TRUE(recording.pauseCommitted);
  ASSERT_EQ(recording.added.size(), 31u);

  Recovered recovered = recover(folder.path(), false);
  ASSERT_TRUE(recovered.done);
  EXPECT_EQ(recovered.state, 2);  // suspended
  expectRecoveredPrefix(folder.path(), recording, recovered);
  ASSERT_EQ(recovered.points.size(), 31u);
  EXPECT_EQ(recovered.points.back()->pointType().byteValue(), kStartPauseByte);

  // The next launch recovers it again and the user ends the trip, keeping it.
  Recovered saved = recover(folder.path(), true);
  ASSERT_TRUE(saved.done);
  EXPECT_EQ(saved.state, 2);
  EXPECT_EQ(saved.stats, recovered.stats);

  const auto file = store(folder.path());
  // Saved: the trip moved to the saved-trip entities with each point once, the crash copy gone.
  EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RoutePoint"), "31\n");
  EXPECT_EQ(sqlite(file, "SELECT count(DISTINCT timestamp) FROM RoutePoint"), "31\n");
  EXPECT_EQ(sqlite(file, "SELECT count(*), max(pointsCount) FROM RouteInfo"), "1|31\n");
  EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RoutePointInterrupted"), "0\n");
  EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RouteInfoInterrupted"), "0\n");
  EXPECT_EQ(sqlite(file, "SELECT pointType FROM RoutePoint ORDER BY timestamp DESC LIMIT 1"),
            "1\n");  // the stored code of a start of pause
}

/// How the killed run ended.
enum class Killed { whileRecording, afterTheSavedAlert };

/// What a user or a tool does to the killed run's data folder before the next launch.
struct AfterTheKill {
  const char* name;
  /// Changes the data folder `folder`; the data folder the next launch opens. `scratch` is a
  /// folder for anything else.
  std::function<fs::path(const fs::path& folder, const fs::path& scratch)> apply;
  /// A store copied over the killed run's file in place, which the next launch must open as it
  /// is: a backup of it taken before the killed run, one SQLite made of it during the killed run
  /// (`VACUUM INTO`: the live file's token, its pages laid out anew), or another install's, which
  /// may also take the killed run's file's place as a new file.
  enum class CopiedOver {
    nothing,
    aBackup,
    aVacuumIntoBackup,
    anotherStore,
    anotherStoreAsANewFile,
  } copiedOver = CopiedOver::nothing;
  bool withoutHardLinks = false;  // every run on a file system that makes none
  // The store's path a symbolic link to a file in another folder, from before the killed run on:
  // a store copied over it goes where the link points.
  bool throughASymbolicLink = false;
};

void PrintTo(const AfterTheKill& after, std::ostream* out) {
  *out << after.name;
}
void PrintTo(Killed killed, std::ostream* out) {
  *out << (killed == Killed::whileRecording ? "while recording" : "after the saved alert");
}

std::string bytesOf(const fs::path& file) {
  return platform::files::read(file).value_or("");
}

/// The data folder `folder` copied by `command` into `scratch`: the copy.
fs::path copiedWith(const std::string& command, const fs::path& folder, const fs::path& scratch) {
  const fs::path copy = scratch / "copy";
  EXPECT_TRUE(korvane::testing_support::copyFolder(command, folder, copy));
  return copy;
}

class KilledRunTest : public CrashRecoveryTest,
                      public ::testing::WithParamInterface<std::tuple<Killed, AfterTheKill>> {
 protected:
  const AfterTheKill& after() const { return std::get<1>(GetParam()); }
  std::vector<std::string> withFlags(std::vector<std::string> args) const {
    if (after().withoutHardLinks) args.push_back("--no-hard-links");
    return args;
  }
  /// Records a trip of six points, saves it and is killed; the next run ends as the app ends.
  void saveATrip(const fs::path& folder) {
    Child child(withFlags({"record", folder.string(), kTrack, "60", "--save-after", "5"}));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("save committed")) << "the recording ended early";
    EXPECT_TRUE(child.killHard());
    EXPECT_EQ(recover(folder, false, withFlags({})).saved, 1);
  }
  /// The killed run: what it said before it died. `vacuumedInto`, when given, is where SQLite
  /// backs the store up while the run writes, just before the kill.
  Recording runAndKill(const fs::path& folder, Killed killed,
                       const std::optional<fs::path>& vacuumedInto = std::nullopt) {
    std::vector<std::string> args{"record", folder.string(), kTrack, "60"};
    if (killed == Killed::afterTheSavedAlert) args.insert(args.end(), {"--save-after", "15"});
    Child child(withFlags(args));
    EXPECT_TRUE(child.started());
    EXPECT_TRUE(
        child.readUntil(killed == Killed::whileRecording ? "committed 15" : "save committed"))
        << "the recording ended early";
    if (vacuumedInto) {
      EXPECT_EQ(sqlite(store(folder), "VACUUM INTO '" + vacuumedInto->string() + "'", "-readonly"),
                "");
    }
    EXPECT_TRUE(child.killHard());
    child.readToEnd();
    return parseRecording(child.lines());
  }
};

using CopiedOver = AfterTheKill::CopiedOver;

const AfterTheKill kAfterTheKill[] = {
    {"nothing else", [](const auto& folder, const auto&) { return folder; }},
    // A build that kept no record, made no owner link and wrote no token into the file.
    {"an older build's leftovers",
     [](const auto& folder, const auto&) {
       store_test::leaveAsAnOlderBuildDid(folder / "Documents" / "TrackedRoutes.sqlite");
       return folder;
     }},
    {"the folder copied with cp -a",
     [](const auto& folder, const auto& scratch) { return copiedWith("cp -a", folder, scratch); }},
    // No hard links kept: the owner link becomes a file of its own.
    {"the folder copied with cp -r",
     [](const auto& folder, const auto& scratch) { return copiedWith("cp -r", folder, scratch); }},
    {"a file system without hard links", [](const auto& folder, const auto&) { return folder; },
     CopiedOver::nothing, true},
    {"a backup of the store copied over it in place",
     [](const auto& folder, const auto&) { return folder; }, CopiedOver::aBackup},
    {"a VACUUM INTO backup of the store copied over it in place",
     [](const auto& folder, const auto&) { return folder; }, CopiedOver::aVacuumIntoBackup},
    {"another store copied over it in place",
     [](const auto& folder, const auto&) { return folder; }, CopiedOver::anotherStore},
    {"the store a symbolic link", [](const auto& folder, const auto&) { return folder; },
     CopiedOver::nothing, false, true},
    {"the store a symbolic link whose target another store replaced",
     [](const auto& folder, const auto&) { return folder; }, CopiedOver::anotherStoreAsANewFile,
     false, true},
};

TEST_P(KilledRunTest, TheNextLaunchBringsTheRunBackIntoItsOwnFileAndChangesNoOther) {
  const Killed killed = std::get<0>(GetParam());
  platform::files::ScratchDirectory scratch("korvane-killed");
  const fs::path folder = scratch.path() / "data";
  saveATrip(folder);
  if (after().throughASymbolicLink) {
    const fs::path target = scratch.path() / "elsewhere" / "TrackedRoutes.sqlite";
    fs::create_directories(target.parent_path());
    fs::rename(store(folder), target);
    fs::create_symlink(target, store(folder));
  }
  const fs::path backup = scratch.path() / "backup.sqlite";
  fs::copy_file(store(folder), backup);
  const fs::path vacuumed = scratch.path() / "vacuumed.sqlite";
  const Recording recording = runAndKill(
      folder, killed,
      after().copiedOver == CopiedOver::aVacuumIntoBackup ? std::optional(vacuumed) : std::nullopt);
  // Beside the file SQLite opened, which a symbolic link at the path names.
  const std::string log = bytesOf(platform::write_ahead_log_owner::logPath(store(folder)));
  ASSERT_FALSE(log.empty());

  // What sqlite3 reads from the store copied over the path: its saved trips, and the points of
  // its interrupted recording.
  std::string tripsCopied;
  std::string pointsCopied;
  if (after().copiedOver != CopiedOver::nothing) {
    fs::path copied = backup;
    const bool anotherStore = after().copiedOver == CopiedOver::anotherStore ||
                              after().copiedOver == CopiedOver::anotherStoreAsANewFile;
    if (anotherStore) {
      saveATrip(scratch.path() / "another install");
      copied = store(scratch.path() / "another install");
    } else if (after().copiedOver == CopiedOver::aVacuumIntoBackup) {
      copied = vacuumed;
    }
    tripsCopied = sqlite(copied, "SELECT count(*) FROM RouteInfo");
    pointsCopied = sqlite(copied, "SELECT count(*) FROM RoutePointInterrupted");
    if (after().copiedOver == CopiedOver::anotherStoreAsANewFile) {
      const fs::path killedFile = fs::canonical(store(folder));
      fs::copy_file(copied, killedFile.string() + ".incoming");
      fs::rename(killedFile.string() + ".incoming", killedFile);
    } else {
      korvane::testing_support::copyOverInPlace(copied, store(folder));
    }
  }
  const fs::path launched = after().apply(folder, scratch.path());
  const fs::path file = store(launched);
  const std::string atThePath = bytesOf(file);
  const Recovered next = recover(launched, false, withFlags({}));
  ASSERT_TRUE(next.done);
  const auto rescues = platform::store_rescue::untoldFolders(file);

  if (after().copiedOver == CopiedOver::nothing) {
    // The killed run comes back whole: the trip saved before it, the one it saved, or the
    // recording it was making.
    EXPECT_TRUE(rescues.empty());
    if (killed == Killed::afterTheSavedAlert) {
      EXPECT_EQ(next.saved, 2);
      EXPECT_EQ(next.state, 0);
      EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RoutePoint"), "22\n");
    } else {
      EXPECT_EQ(next.saved, 1);
      EXPECT_EQ(next.state, 1);
      expectRecoveredPrefix(launched, recording, next);
    }
    return;
  }
  // Another file at the path opens as it is: not one byte of the killed run's log goes into it.
  // A VACUUM INTO backup holds the recording as it stood then, which comes back from it, and is
  // in SQLite's rollback journal: the launch switches it to the write-ahead log.
  if (after().copiedOver != CopiedOver::aVacuumIntoBackup) {
    EXPECT_TRUE(bytesOf(file) == atThePath) << "the file at the path changed";
  }
  EXPECT_EQ(std::to_string(next.saved) + "\n", tripsCopied);
  EXPECT_EQ(std::to_string(next.points.size()) + "\n", pointsCopied);
  EXPECT_EQ(sqlite(file, "SELECT count(*) FROM RoutePointInterrupted"), pointsCopied);
  EXPECT_EQ(sqlite(file, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(next.state, pointsCopied == "0\n" ? 0 : 1);
  // The log is kept aside whole, beside the file it was written for when that file was put
  // aside as a new one took its place (the owner link keeps it), and alone when it was
  // overwritten where it stood.
  ASSERT_EQ(rescues.size(), 1u);
  const fs::path aside = rescues[0] / platform::store_rescue::kWriteAheadLog;
  EXPECT_TRUE(bytesOf(aside / "TrackedRoutes.sqlite-wal") == log) << "the log is kept whole";
  const bool itsFileKept = after().copiedOver == CopiedOver::anotherStoreAsANewFile;
  EXPECT_EQ(fs::exists(aside / "TrackedRoutes.sqlite"), itsFileKept);
  if (itsFileKept) {
    EXPECT_EQ(sqlite(aside / "TrackedRoutes.sqlite", "PRAGMA integrity_check"), "ok\n");
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, KilledRunTest,
                         ::testing::Combine(::testing::Values(Killed::whileRecording,
                                                              Killed::afterTheSavedAlert),
                                            ::testing::ValuesIn(kAfterTheKill)),
                         [](const ::testing::TestParamInfo<KilledRunTest::ParamType>& info) {
                           std::string name = std::get<0>(info.param) == Killed::whileRecording
                                                  ? "WhileRecording_"
                                                  : "AfterTheSavedAlert_";
                           for (const char* c = std::get<1>(info.param).name; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
