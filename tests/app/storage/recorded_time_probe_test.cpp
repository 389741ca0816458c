// The probe of the interrupted trip's newest point: it reads both store files, passes over what
// is not a regular file instead of waiting on it, and reads a killed run's store as the load will
// find it, changing neither the file nor the log beside it, whatever happened to them since.

#include "app/storage/recorded_time_probe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>

#include "app/storage/core_data_provider.hpp"
#include "platform/foundation/files.hpp"
#include "platform/store/database.hpp"
#include "platform/store/write_ahead_log_owner.hpp"
#include "tests/support/folder_copies.hpp"

namespace korvane {
namespace {

void writeInterruptedPointTimes(const std::filesystem::path& store, const char* values) {
  auto database =
      platform::Database::open(store, platform::Database::OpenMode::readWriteCreate).value();
  ASSERT_TRUE(database->execute("CREATE TABLE RoutePointInterrupted (\"timestamp\" REAL)"));
  ASSERT_TRUE(database->execute(std::string("INSERT INTO RoutePointInterrupted VALUES ") + values));
}

TEST(RecordedTimeProbeTest, TheNewestPointOfBothStoresCounts) {
  platform::files::ScratchDirectory documents("recorded-time-probe");
  EXPECT_FALSE(lastInterruptedPointTime(documents.path()));
  writeInterruptedPointTimes(documents.path() / CoreDataProvider::kStoreFileName, "(10), (30)");
  writeInterruptedPointTimes(documents.path() / CoreDataProvider::kLocalStoreFileName, "(20)");
  EXPECT_EQ(lastInterruptedPointTime(documents.path()), platform::Date{30});
}

TEST(RecordedTimeProbeTest, AFifoInPlaceOfAStoreIsPassedOverWithoutWaiting) {
  platform::files::ScratchDirectory documents("recorded-time-probe");
  ASSERT_EQ(::mkfifo((documents.path() / CoreDataProvider::kStoreFileName).c_str(), 0600), 0);
  writeInterruptedPointTimes(documents.path() / CoreDataProvider::kLocalStoreFileName, "(20)");
  EXPECT_EQ(lastInterruptedPointTime(documents.path()), platform::Date{20});  // returns
}

/// A killed run's store: point 10 in the file with a token, point 30 in the log left beside it,
/// and the record that the log was written over the file as it is.
void leaveAKilledRun(const std::filesystem::path& store) {
  writeInterruptedPointTimes(store, "(10)");  // its close carries the point into the file
  {
    auto database =
        platform::Database::open(store, platform::Database::OpenMode::readWrite).value();
    ASSERT_TRUE(database->execute("PRAGMA journal_mode = WAL; PRAGMA application_id = 7"));
  }
  const auto state = platform::write_ahead_log_owner::stateOf(store);
  ASSERT_TRUE(state);
  ASSERT_TRUE(platform::write_ahead_log_owner::writeRecord(store, {*state}).ok());
  auto database = platform::Database::open(store, platform::Database::OpenMode::readWrite).value();
  ASSERT_TRUE(database->keepWriteAheadLogOnClose());
  ASSERT_TRUE(database->execute("INSERT INTO RoutePointInterrupted VALUES (30)"));
}

/// What the world did to the killed run's store before the next launch, and what the probe
/// reads then: the newest point of what the load will find.
struct BeforeTheLaunch {
  const char* name;
  std::function<void(const std::filesystem::path& store, const std::filesystem::path& other)> apply;
  std::optional<platform::Date> newest;
};

void PrintTo(const BeforeTheLaunch& row, std::ostream* out) {
  *out << row.name;
}

const BeforeTheLaunch kBeforeTheLaunch[] = {
    // The load folds the log in: its point counts.
    {"nothing", [](const auto&, const auto&) {}, platform::Date{30}},
    // SQLite removes the log of an empty database it opens.
    {"the store file emptied",
     [](const auto& store, const auto&) { std::filesystem::resize_file(store, 0); }, std::nullopt},
    // The load sets the log aside and opens the file as it is.
    {"another store copied over it in place",
     [](const auto& store, const auto& other) {
       korvane::testing_support::copyOverInPlace(other, store);
     },
     platform::Date{20}},
    {"the record lost",
     [](const auto& store, const auto&) {
       std::filesystem::remove(platform::write_ahead_log_owner::recordPath(store));
     },
     platform::Date{10}},
};

class RecordedTimeProbeLeftLogTest : public ::testing::TestWithParam<BeforeTheLaunch> {};

TEST_P(RecordedTimeProbeLeftLogTest, ReadsWhatTheLoadWillFindAndChangesNoFileNorLog) {
  platform::files::ScratchDirectory documents("recorded-time-probe");
  const auto store = documents.path() / CoreDataProvider::kStoreFileName;
  const auto other = documents.path() / "other.sqlite";
  writeInterruptedPointTimes(other, "(20)");
  leaveAKilledRun(store);
  GetParam().apply(store, other);
  const auto log = platform::write_ahead_log_owner::logPath(store);
  const auto fileBefore = platform::files::read(store);
  const auto logBefore = platform::files::read(log);
  ASSERT_TRUE(logBefore && !logBefore->empty());

  EXPECT_EQ(lastInterruptedPointTime(documents.path()), GetParam().newest);
  EXPECT_EQ(platform::files::read(store), fileBefore) << "the probe changed the store file";
  EXPECT_EQ(platform::files::read(log), logBefore) << "the probe changed the log";
}

INSTANTIATE_TEST_SUITE_P(KilledRuns, RecordedTimeProbeLeftLogTest,
                         ::testing::ValuesIn(kBeforeTheLaunch), [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace korvane
