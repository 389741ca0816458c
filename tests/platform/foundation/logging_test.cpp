/*
 * Drives a LogFacility with a pinned UTC clock, writing to files in a scratch folder, and reads
 * those files back to compare whole lines. Synchronous outputs can be read as soon as write
 * returns. Asynchronous ones need a flush or the facility's destruction first, which is why
 * several tests keep the facility in an inner block and read after it closes.
 */
#include "platform/foundation/logging.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <thread>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

using namespace std::chrono;

/// 2026-12-14 09:05:07.042 UTC.
system_clock::time_point fixedTime() {
  // The first term is midnight UTC of that day, so the rest reads directly as the time of day that
  // the expected lines begin with.
  return system_clock::time_point(seconds(1797206400) + hours(9) + minutes(5) + seconds(7) +
                                  milliseconds(42));
}

// A file that can't be read gives no lines, just like an empty one, so callers check the count.
// The newline that ends the last line adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream text(files::read(path).value_or(""));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

class LogFacilityTest : public ::testing::Test {
 protected:
  // Both settings are needed for exact comparisons: the fixed clock stops the time from moving,
  // and UTC keeps the machine's own zone out of it.
  static LogFacility::Options pinned() { return {.now = fixedTime, .utc = true}; }
  LogFacility::Output fileOutput(bool asynchronous, LogLevel minimum = LogLevel::debug) const {
    return {.kind = LogFacility::Output::Kind::file,
            .file = root_ / "app.log",
            .asynchronous = asynchronous,
            .minimumLevel = minimum,
            .markers = {"[d]", "[i]", "[w]", "[e]"}};
  }

  // Must stay declared before root_, which refers to a path inside it; members are initialised in
  // order of declaration.
  files::ScratchDirectory scratch_{"korvane-logging-test"};
  const std::filesystem::path& root_ = scratch_.path();
};

TEST_F(LogFacilityTest, LineLayout) {
  struct Row {
    const char* what;
    LogLevel level;
    LogSource source;
    const char* message;
    const char* expected;
  };
  const std::vector<Row> rows = {
      {"file cut at its first dot, folder dropped",
       LogLevel::error,
       {"/src/app/storage/CoreDataProvider.impl.cpp", "fetch(_:predicate:)", 161},
       "boom",
       "09:05:07.042 [e]ERROR CoreDataProvider.fetch(_:predicate:):161 - boom"},
      {"debug word", LogLevel::debug, {"a.cpp", "f", 1}, "m", "09:05:07.042 [d]DEBUG a.f:1 - m"},
      {"info word", LogLevel::info, {"b", "g()", 22}, "", "09:05:07.042 [i]INFO b.g():22 - "},
      {"warning word",
       LogLevel::warning,
       {"dir/c.hpp", "h", 3},
       "with - dash",
       "09:05:07.042 [w]WARNING c.h:3 - with - dash"},
      {"no source", LogLevel::info, {}, "plain", "09:05:07.042 [i]INFO - plain"},
  };
  {
    LogFacility facility(pinned());
    ASSERT_TRUE(facility.addOutput(fileOutput(/*asynchronous=*/false)));
    for (const Row& row : rows) facility.write(row.level, row.message, row.source);
  }
  const auto lines = linesOf(root_ / "app.log");
  // Stops the test on a wrong count, since the loop below indexes lines by row number and could
  // run past the end.
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(lines[i], rows[i].expected) << rows[i].what;
}

TEST_F(LogFacilityTest, LevelsBelowTheMinimumAreDropped) {
  for (const bool asynchronous : {false, true}) {
    // Outputs append, so without this the asynchronous round would find the three lines of the
    // synchronous round as well and count six.
    files::remove(root_ / "app.log");
    {
      LogFacility facility(pinned());
      ASSERT_TRUE(facility.addOutput(fileOutput(asynchronous, LogLevel::info)));
      facility.write(LogLevel::debug, "dropped");
      facility.write(LogLevel::info, "info");
      facility.write(LogLevel::warning, "warning");
      facility.write(LogLevel::error, "error");
    }
    const auto lines = linesOf(root_ / "app.log");
    // Four writes less the debug one; the line at exactly the minimum level, info, is kept.
    ASSERT_EQ(lines.size(), 3u) << asynchronous;
    EXPECT_EQ(lines[0], "09:05:07.042 [i]INFO - info");
    EXPECT_EQ(lines[2], "09:05:07.042 [e]ERROR - error");
  }
}

TEST_F(LogFacilityTest, AppendsToAnExistingFileAndFlushesOnDemand) {
  ASSERT_TRUE(files::writeAtomically(root_ / "app.log", "earlier line\n"));
  LogFacility facility(pinned());
  ASSERT_TRUE(facility.addOutput(fileOutput(/*asynchronous=*/true)));
  facility.write(LogLevel::info, "next");
  facility.flush();  // the worker has written the line when flush returns
  const auto lines = linesOf(root_ / "app.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "earlier line");
  EXPECT_EQ(lines[1], "09:05:07.042 [i]INFO - next");
}

TEST_F(LogFacilityTest, SynchronousLineIsInTheFileWhenWriteReturns) {
  LogFacility facility(pinned());
  ASSERT_TRUE(facility.addOutput(fileOutput(/*asynchronous=*/false)));
  facility.write(LogLevel::warning, "now");
  // Read while the facility is still alive and with no flush, so neither of them can be what put
  // the line in the file.
  EXPECT_EQ(linesOf(root_ / "app.log"), std::vector<std::string>{"09:05:07.042 [w]WARNING - now"});
}

TEST_F(LogFacilityTest, OutputsHaveTheirOwnLevels) {
  LogFacility facility(pinned());
  auto quiet = fileOutput(/*asynchronous=*/true, LogLevel::error);
  // The two outputs need separate files so that their lines can be counted apart.
  quiet.file = root_ / "errors.log";
  ASSERT_TRUE(facility.addOutput(quiet));
  ASSERT_TRUE(facility.addOutput(fileOutput(/*asynchronous=*/false, LogLevel::debug)));
  facility.write(LogLevel::debug, "detail");
  facility.write(LogLevel::error, "failure");
  // Needed for errors.log, whose output is asynchronous; app.log is already complete. The debug
  // line reaches only app.log, the error line both, hence one and two.
  facility.flush();
  EXPECT_EQ(linesOf(root_ / "errors.log").size(), 1u);
  EXPECT_EQ(linesOf(root_ / "app.log").size(), 2u);
}

TEST_F(LogFacilityTest, WithoutOutputsEveryWriteDoesNothing) {
  LogFacility facility(pinned());
  EXPECT_EQ(facility.outputCount(), 0u);
  facility.write(LogLevel::error, "nowhere");
  facility.flush();
  // The scratch folder is still empty, so neither the write nor the flush created a file on its
  // own.
  EXPECT_TRUE(files::list(root_).empty());
}

TEST_F(LogFacilityTest, UnopenableFileIsLeftOut) {
  ASSERT_TRUE(files::writeAtomically(root_ / "file", "x"));
  LogFacility facility(pinned());
  auto output = fileOutput(/*asynchronous=*/true);
  output.file = root_ / "file" / "app.log";  // a file stands where the folder should be
  EXPECT_FALSE(facility.addOutput(output));
  EXPECT_EQ(facility.outputCount(), 0u);
  facility.write(LogLevel::error, "nowhere");
}

TEST_F(LogFacilityTest, AFifoWhereTheFileShouldBeIsLeftOutWithoutWaiting) {
  // A plain open of a FIFO for writing blocks until some process opens it for reading. Nobody does
  // here, so an addOutput that waited would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((root_ / "app.log").c_str(), 0600), 0);
  LogFacility facility(pinned());
  EXPECT_FALSE(facility.addOutput(fileOutput(/*asynchronous=*/false)));  // returns: no reader
  EXPECT_EQ(facility.outputCount(), 0u);
}

TEST_F(LogFacilityTest, LinesFromManyThreadsAreWholeAndInOrderPerThread) {
  constexpr int kThreads = 6;
  constexpr int kLines = 300;
  {
    LogFacility facility(pinned());
    ASSERT_TRUE(facility.addOutput(fileOutput(/*asynchronous=*/true)));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&facility, t] {
        for (int i = 0; i < kLines; ++i) {
          // The body carries thread and counter, such as "3:17", so the reader can tell whose line
          // it is and which should come next.
          facility.write(LogLevel::info, std::to_string(t) + ":" + std::to_string(i));
        }
      });
    }
    // The threads hold a reference to the facility, so they must all end before it is destroyed at
    // the close of this block.
    for (auto& thread : threads) thread.join();
  }  // destruction drains the queue
  const auto lines = linesOf(root_ / "app.log");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  // Holds, for each thread, the counter its next line must carry. Lines of different threads may
  // mix freely; within one thread they must run 0, 1, 2 up to 299.
  std::vector<int> next(kThreads, 0);
  const std::string prefix = "09:05:07.042 [i]INFO - ";
  for (const auto& line : lines) {
    // rfind from position 0 matches only at the start of the line. A line torn by another thread's
    // text would fail here or in the number checks below.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const auto body = line.substr(prefix.size());
    const int thread = std::stoi(body.substr(0, body.find(':')));
    const int index = std::stoi(body.substr(body.find(':') + 1));
    EXPECT_EQ(index, next[thread]++) << "thread " << thread;
  }
}

}  // namespace
}  // namespace platform
