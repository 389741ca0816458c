#pragma once

// The korvane host as a child process, for the host's end-to-end tests (stderr to a file), and
// readers of what it leaves behind.

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace korvane::testing_support {

class Child : public ChildProcess {
 public:
  /// `environment` holds NAME=value entries that replace (or add to) the test's own.
  Child(const std::vector<std::string>& arguments, const std::filesystem::path& errFile,
        const std::vector<std::string>& environment = {})
      : ChildProcess(KORVANE_BINARY, arguments, {errFile, environment}) {}
};

/// Rows of a table of the trip store (SQLite, read-only); -1 when it cannot be read.
inline long long rows(const std::filesystem::path& store, const std::string& table) {
  sqlite3* db = nullptr;
  long long count = -1;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

/// The arguments of a run that records the sample drive from a cold launch by the widget's deep
/// link, pauses it at 300 s, ends and saves it at 305 s and stops at 320 s; `extra` goes first.
inline std::vector<std::string> recordSampleTrip(const std::filesystem::path& data,
                                                 const std::string& sample,
                                                 std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"--data-dir", data.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  for (const char* a : {"--consent", "--answer", "Action__Accept", "--open-url",
                        "widget://startRecording", "--replay"}) {
    arguments.push_back(a);
  }
  arguments.push_back(sample);
  for (const char* a : {"--speed", "max", "--open-url", "widget://pauseRecording", "--at", "300",
                        "--open-url", "widget://endRecording", "--at", "305", "--answer",
                        "Action__Save", "--answer", "Action__OK", "--run-for", "320"}) {
    arguments.push_back(a);
  }
  return arguments;
}

}  // namespace korvane::testing_support
