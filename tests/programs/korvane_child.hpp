#pragma once

// The korvane host as a child process, for the host's end-to-end tests (stderr to a file), and
// readers of what it leaves behind.

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "tests/support/child_process.hpp"

namespace korvane::testing_support {

class Child : public ChildProcess {
 public:
  /// `environment` holds NAME=value entries that replace (or add to) the test's own.
  Child(const std::vector<std::string>& arguments, const std::filesystem::path& errFile,
        const std::vector<std::string>& environment = {},
        const std::filesystem::path& workingDirectory = {})
      : ChildProcess(KORVANE_BINARY, arguments, {errFile, environment, workingDirectory}) {}
};

/// A scratch folder for tests whose children talk over the request socket: a data folder and a
/// private runtime folder of the test's own, so the socket is the test's, never the user's.
class RequestScratch {
 public:
  explicit RequestScratch(std::string_view prefix) : scratch_(prefix) {
    std::filesystem::create_directory(runtime());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
  }
  const std::filesystem::path& folder() const { return scratch_.path(); }
  std::filesystem::path data() const { return folder() / "data"; }
  std::filesystem::path runtime() const { return folder() / "runtime"; }
  /// The children's environment: the runtime folder, `launch` as the launch command (none from
  /// the test's environment) and `extra` NAME=value entries.
  std::vector<std::string> environment(const std::string& launch = "",
                                       std::vector<std::string> extra = {}) const {
    extra.insert(extra.begin(),
                 {"XDG_RUNTIME_DIR=" + runtime().string(), "KORVANE_LAUNCH=" + launch});
    return extra;
  }
  /// The text of a file in the folder (a child's stderr); empty when there is none.
  std::string text(const std::string& name) const {
    return platform::files::read(folder() / name).value_or("");
  }

 private:
  platform::files::ScratchDirectory scratch_;
};

/// The first value of the first row `sql` gives on the trip store (SQLite, read-only); NaN when
/// it gives none or the store cannot be read.
inline double queryNumber(const std::filesystem::path& store, const std::string& sql) {
  sqlite3* db = nullptr;
  double value = std::nan("");
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_double(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

/// Rows of a table of the trip store (SQLite, read-only); -1 when it cannot be read.
inline long long rows(const std::filesystem::path& store, const std::string& table) {
  const double count = queryNumber(store, "SELECT COUNT(*) FROM \"" + table + "\"");
  return std::isnan(count) ? -1 : static_cast<long long>(count);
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
