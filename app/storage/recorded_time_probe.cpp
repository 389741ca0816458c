#include "app/storage/recorded_time_probe.hpp"

#include <algorithm>
#include <string>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/files.hpp"
#include "platform/store/database.hpp"

namespace korvane {

std::optional<platform::Date> lastInterruptedPointTime(const std::filesystem::path& documents) {
  const std::string query = "SELECT max(\"timestamp\") FROM " +
                            platform::quoteIdentifier(TrackingDataModel::kRoutePointInterrupted);
  std::optional<double> latest;
  for (const char* name :
       {CoreDataProvider::kStoreFileName, CoreDataProvider::kLocalStoreFileName}) {
    const auto path = documents / name;
    // Only a regular file: SQLite's open would wait for a FIFO's writer.
    if (!platform::files::checkRegularFile(path).ok()) continue;
    auto database = platform::Database::open(path, platform::Database::OpenMode::readOnly);
    if (!database.ok()) continue;
    const auto value = database.value()->queryValue(query);  // none without the table
    const auto time = value ? value->realValue() : std::nullopt;
    if (time) latest = std::max(latest.value_or(*time), *time);
  }
  if (!latest) return std::nullopt;
  return platform::Date{*latest};
}

}  // namespace korvane
