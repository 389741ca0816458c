#include "app/storage/recorded_time_probe.hpp"

#include <algorithm>
#include <string>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/files.hpp"
#include "platform/store/database.hpp"
#include "platform/store/write_ahead_log_owner.hpp"

namespace korvane {

std::optional<platform::Date> lastInterruptedPointTime(const std::filesystem::path& documents) {
  using platform::write_ahead_log_owner::LeftLog;
  const std::string query = "SELECT max(\"timestamp\") FROM " +
                            platform::quoteIdentifier(TrackingDataModel::kRoutePointInterrupted);
  std::optional<double> latest;
  for (const char* name :
       {CoreDataProvider::kStoreFileName, CoreDataProvider::kLocalStoreFileName}) {
    const auto path = documents / name;
    // Only a regular file: SQLite's open would wait for a FIFO's writer. An empty one holds no
    // trip, and SQLite would remove the log beside it.
    if (!platform::files::checkRegularFile(path).ok() ||
        platform::files::size(path).value_or(0) == 0) {
      continue;
    }
    // The log is judged before SQLite may see it: only one the load folds in is read with it.
    const bool withItsLog = platform::write_ahead_log_owner::check(path) == LeftLog::belongs;
    auto database =
        platform::Database::open(path, withItsLog ? platform::Database::OpenMode::readOnly
                                                  : platform::Database::OpenMode::immutable);
    if (!database.ok()) continue;
    // Closing leaves the log for the load, which judges it again.
    if (withItsLog) database.value()->keepWriteAheadLogOnClose();
    const auto value = database.value()->queryValue(query);  // none without the table
    const auto time = value ? value->realValue() : std::nullopt;
    if (time) latest = std::max(latest.value_or(*time), *time);
  }
  if (!latest) return std::nullopt;
  return platform::Date{*latest};
}

}  // namespace korvane
