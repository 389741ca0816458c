#include "app/storage/rescued_trips.hpp"

#include <charconv>
#include <string_view>
#include <system_error>

#include "app/storage/database_provider.hpp"
#include "platform/store/database.hpp"
#include "platform/store/store_rescue.hpp"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeptKey = "rescueKept";
constexpr const char* kSavedTripsKey = "rescuedSavedTrips";
constexpr const char* kDamagedFileKey = "rescuedDamagedFile";
constexpr std::string_view kKeptNames[] = {"whole", "partly", "none"};

/// What one store of the rescue holds: none when nothing reads back from it.
struct StoreReadBack {
  bool whole = false;
  std::size_t savedTrips = 0;
};

std::optional<StoreReadBack> readStore(const fs::path& file) {
  std::error_code missing;
  if (!fs::is_regular_file(file, missing)) return std::nullopt;
  auto opened = platform::Database::open(file, platform::Database::OpenMode::readOnly);
  if (!opened) return std::nullopt;
  platform::Database& db = *opened.value();
  const auto verdict = db.queryValue("PRAGMA quick_check");
  StoreReadBack read;
  read.whole = verdict && verdict->textValue() == "ok";
  // A store of a configuration without saved trips has no such table: it holds none of them.
  const auto hasTrips =
      db.queryValue("SELECT count(*) FROM sqlite_schema WHERE name = 'RouteInfo'");
  if (!hasTrips) return std::nullopt;
  if (hasTrips->integerValue().value_or(0) == 0) return read;
  const auto trips = db.queryValue("SELECT count(*) FROM RouteInfo");
  if (!trips) return std::nullopt;
  read.savedTrips = static_cast<std::size_t>(trips->integerValue().value_or(0));
  return read;
}

}  // namespace

RescuedTrips RescuedTrips::readBack(const fs::path& folder,
                                    const std::vector<std::string>& storeFileNames) {
  RescuedTrips rescued{folder, Kept::none, 0};
  bool allWhole = true;
  bool anyRead = false;
  for (const auto& name : storeFileNames) {
    // The copy the rescue read through the open connection, else the file the log was written
    // for with its log: whichever reads back whole.
    std::optional<StoreReadBack> best;
    bool present = false;
    for (const fs::path& file :
         {folder / name, folder / platform::store_rescue::kWriteAheadLog / name,
          folder / platform::store_rescue::kFoundDamaged / name}) {
      std::error_code unreadable;
      present = present || fs::exists(file, unreadable);
      auto read = readStore(file);
      if (read && (!best || (read->whole && !best->whole))) best = read;
    }
    if (!best) {
      allWhole = allWhole && !present;  // a store the run never loaded is not missing
      continue;
    }
    anyRead = true;
    allWhole = allWhole && best->whole;
    rescued.savedTrips += best->savedTrips;
  }
  if (anyRead) rescued.kept = allWhole ? Kept::whole : Kept::partly;
  std::error_code unreadable;
  rescued.damagedStoreFile = fs::exists(folder / platform::store_rescue::kFoundDamaged, unreadable);
  // A start sets an empty store file aside: there was nothing of the trips to keep.
  rescued.emptyStoreFile =
      !anyRead && fs::exists(folder / platform::store_rescue::kFoundEmpty, unreadable);
  return rescued;
}

void RescuedTrips::describeIn(platform::StoreError& damage) const {
  damage.userInfo[DatabaseProvider::kRescueFolderKey] = folder.string();
  damage.userInfo[kKeptKey] = std::string(kKeptNames[static_cast<int>(kept)]);
  damage.userInfo[kSavedTripsKey] = std::to_string(savedTrips);
  if (damagedStoreFile) damage.userInfo[kDamagedFileKey] = "yes";
}

std::optional<RescuedTrips> RescuedTrips::of(const platform::StoreError& damage) {
  const auto folder = damage.userInfo.find(DatabaseProvider::kRescueFolderKey);
  if (folder == damage.userInfo.end()) return std::nullopt;
  RescuedTrips rescued{folder->second, Kept::none, 0};
  if (const auto kept = damage.userInfo.find(kKeptKey); kept != damage.userInfo.end()) {
    for (int i = 0; i < 3; ++i) {
      if (kept->second == kKeptNames[i]) rescued.kept = static_cast<Kept>(i);
    }
  }
  rescued.damagedStoreFile = damage.userInfo.contains(kDamagedFileKey);
  if (const auto trips = damage.userInfo.find(kSavedTripsKey); trips != damage.userInfo.end()) {
    // Written by describeIn(); a count that does not read (an error made elsewhere) names none.
    const std::string& text = trips->second;
    std::size_t count = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (failed == std::errc{} && end == text.data() + text.size()) rescued.savedTrips = count;
  }
  return rescued;
}

std::string RescuedTrips::description() const {
  if (emptyStoreFile) {
    return "the store file was empty, so it held no trip; it is kept in " + folder.string();
  }
  const std::string inFolder =
      damagedStoreFile ? "the store file SQLite found damaged is kept as it was, with what the run "
                         "committed, in " +
                             folder.string() + ", and a new store file takes its path: "
                       : "what the run committed is kept in " + folder.string() + ": ";
  const std::string trips = std::to_string(savedTrips) + " saved trips read back";
  switch (kept) {
    case Kept::whole:
      return inFolder + trips + " whole";
    case Kept::partly:
      return inFolder + trips + ", some pages could not be read";
    case Kept::none:
      break;
  }
  return inFolder + "no saved trip reads back from it";
}

}  // namespace korvane
