// The probe of the interrupted trip's newest point: it reads both store files, and passes over
// what is not a regular file instead of waiting on it.

#include "app/storage/recorded_time_probe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/storage/core_data_provider.hpp"
#include "platform/foundation/files.hpp"
#include "platform/store/database.hpp"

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

}  // namespace
}  // namespace korvane
