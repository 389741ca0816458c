/*
 * The tests write through a log writer's two interfaces, the app's with a call site and the
 * library's without one, and check the text that lands in its file. The fixture gives each test a
 * scratch directory, a configuration pointing into it and a reader that splits the file into
 * lines. Without debug the lines are written on a worker, so a test has to flush or destroy the
 * writer before it reads; with debug they are there when the write returns. The last two tests
 * need no writer: they check where the log file lives and how a function signature is shortened.
 */
#include "app/core/app_log_writer.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <source_location>
#include <sstream>
#include <thread>

#include "platform/foundation/files.hpp"

namespace korvane {
namespace {

namespace files = platform::files;

class AppLogWriterTest : public ::testing::Test {
 protected:
  // `isDebug` decides two things at once: whether debug lines pass, and whether a write finishes
  // before it returns.
  AppLogWriterConfig fileConfig(bool isDebug) const {
    return {
        .isDebug = isDebug, .isFileOutput = true, .fileURL = logFile(), .isConsoleOutput = false};
  }
  std::filesystem::path logFile() const { return root_ / "Korvane.log"; }
  // A file that can't be read gives no lines, so the size assertions fail before a test indexes
  // into the result.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream text(files::read(logFile()).value_or(""));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
  }

  // Declared before `root_`, which binds to this directory's path: members are initialized in
  // declaration order.
  files::ScratchDirectory scratch_{"korvane-log-writer-test"};
  const std::filesystem::path& root_ = scratch_.path();
};

/// An app call site: the line must name this file and this function. Returns the call site.
std::source_location reportStoreFailure(ILogWriter& writer) {
  // Taken here and kept, so the logged line number is this line's, not that of the `write` call
  // below.
  const auto where = std::source_location::current();
  writer.write(LogPriority::error, "store failed", where);
  return where;
}

TEST_F(AppLogWriterTest, ShippedConfigurationDropsDebugLines) {
  AppLogWriter writer(fileConfig(/*isDebug=*/false));
  EXPECT_FALSE(writer.isDebugLogsEnabled());
  ILogWriter& app = writer;
  app.write(LogPriority::debug, "hidden", std::source_location::current());
  app.write(LogPriority::info, "shown", std::source_location::current());
  writer.flush();  // asynchronous: lines reach the file on the facility's worker
  const auto written = lines();
  // The flush follows both writes, so a single line means the debug one was dropped, not just
  // late.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find("\u2139\uFE0FINFO "), std::string::npos) << written[0];
  EXPECT_NE(written[0].find(" - shown"), std::string::npos) << written[0];
}

TEST_F(AppLogWriterTest, DebugConfigurationWritesDebugLinesBeforeReturning) {
  AppLogWriter writer(fileConfig(/*isDebug=*/true));
  EXPECT_TRUE(writer.isDebugLogsEnabled());
  static_cast<ILogWriter&>(writer).write(LogPriority::debug, "detail",
                                         std::source_location::current());
  const auto written = lines();  // no flush: debug writing is synchronous
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find("\U0001F6E0\uFE0FDEBUG "), std::string::npos) << written[0];
}

TEST_F(AppLogWriterTest, ErrorLineLayoutNamesTheCaller) {
  AppLogWriter writer(fileConfig(/*isDebug=*/false));
  const auto where = reportStoreFailure(writer);
  writer.flush();
  const auto written = lines();
  ASSERT_EQ(written.size(), 1u);
  // time, blank, collision marker and ERROR, blank, file.function:line - message; the function
  // as the compiler spells it (GCC and clang differ), without its return type.
  const std::regex layout(
      "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \U0001F4A5ERROR app_log_writer_test\\.(korvane::.*"
      "::reportStoreFailure\\(.*ILogWriter ?&\\)):(\\d+) - store failed");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(written[0], parts, layout)) << written[0];
  // Both sides come from the same call site, so the check holds for either compiler's spelling.
  EXPECT_EQ(parts[1].str(), ILogWriter::callerFunctionName(where.function_name()));
  EXPECT_EQ(parts[2].str(), std::to_string(where.line()));
}

TEST_F(AppLogWriterTest, LibraryLinesNameTheWriterItself) {
  // Debug is on so that the debug row is written too and the lines can be read without a flush.
  AppLogWriter writer(fileConfig(/*isDebug=*/true));
  trellium::ILogWriter& library = writer;
  const std::vector<std::pair<LogPriority, std::string>> rows = {
      {LogPriority::debug, "\U0001F6E0\uFE0FDEBUG"},
      {LogPriority::info, "\u2139\uFE0FINFO"},
      {LogPriority::warning, "\u26A0\uFE0FWARNING"},
      {LogPriority::error, "\U0001F4A5ERROR"},
  };
  for (const auto& [priority, levelText] : rows) library.write(priority, "from the tracker");
  const auto written = lines();
  ASSERT_EQ(written.size(), rows.size());
  // A set, so two levels sharing a source line would leave three numbers for four rows.
  std::set<std::string> lineNumbers;
  const std::regex layout(
      "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (.+) app_log_writer\\.write\\(_:message:\\):(\\d+) - from "
      "the tracker");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(written[i], match, layout)) << written[i];
    EXPECT_EQ(match[1], rows[i].second);
    lineNumbers.insert(match[2]);
  }
  EXPECT_EQ(lineNumbers.size(), rows.size()) << "a fixed line per level";
}

TEST_F(AppLogWriterTest, WithoutOutputsEveryWriteDoesNothing) {
  // A file URL alone opens nothing: the output flag decides.
  AppLogWriter writer({.isDebug = true, .isFileOutput = false, .fileURL = logFile()});
  EXPECT_EQ(writer.outputCount(), 0u);
  static_cast<ILogWriter&>(writer).write(LogPriority::error, "nowhere",
                                         std::source_location::current());
  static_cast<trellium::ILogWriter&>(writer).write(LogPriority::error, "nowhere");
  writer.flush();
  EXPECT_FALSE(files::exists(logFile()));
}

TEST_F(AppLogWriterTest, SafeFromSeveralThreadsThroughBothInterfaces) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  {
    // The inner block destroys the writer before the file is read; with no flush here, the test
    // relies on that to bring out all 8 * 200 = 1600 lines.
    AppLogWriter writer(fileConfig(/*isDebug=*/false));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&writer, t] {
        for (int i = 0; i < kLines; ++i) {
          // Even threads use the app's interface and odd ones the library's, four of each, so both
          // compete for one file.
          if (t % 2 == 0) {
            static_cast<ILogWriter&>(writer).write(LogPriority::info, "app",
                                                   std::source_location::current());
          } else {
            static_cast<trellium::ILogWriter&>(writer).write(LogPriority::warning, "library");
          }
        }
      });
    }
    // The threads hold a reference to the writer, so they must end before the block does.
    for (auto& thread : threads) thread.join();
  }
  const auto written = lines();
  ASSERT_EQ(written.size(), static_cast<std::size_t>(kThreads * kLines));
  // Two lines run together would upset the count, and a line cut short would lack its ending.
  for (const auto& line : written) {
    ASSERT_TRUE(line.ends_with(" - app") || line.ends_with(" - library")) << line;
  }
}

TEST(LogFileTest, LivesInTheDocumentsFolder) {
  const files::ScratchDirectory scratch("korvane-log-file-test");
  const auto& root = scratch.path();
  EXPECT_EQ(logFileURL(platform::Sandbox(root)), root / "Documents" / "Korvane.log");
}

TEST(CallerFunctionNameTest, DropsOnlyTheReturnType) {
  // The return type ends at the last space before the name that is outside brackets. In
  // `std::map<int, long int> f(int, int)` the spaces within `<>` and `()` don't count, which
  // leaves `f(int, int)`. A constructor and `main` have no such space and stay whole, and a
  // trailing `const` is kept.
  const std::vector<std::pair<std::string_view, std::string_view>> rows = {
      {"void korvane::RouteRecorder::start(double)", "korvane::RouteRecorder::start(double)"},
      {"korvane::RouteRecorder::RouteRecorder()", "korvane::RouteRecorder::RouteRecorder()"},
      {"std::map<int, long int> f(int, int)", "f(int, int)"},
      {"const std::string& korvane::A<int, char>::name() const",
       "korvane::A<int, char>::name() const"},
      {"void korvane::(anonymous namespace)::report(ILogWriter &)",
       "korvane::(anonymous namespace)::report(ILogWriter &)"},
      {"main", "main"},
  };
  for (const auto& [signature, expected] : rows) {
    EXPECT_EQ(ILogWriter::callerFunctionName(signature), expected) << signature;
  }
}

}  // namespace
}  // namespace korvane
