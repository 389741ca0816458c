#pragma once

// What a rescue folder holds of the trip store, read back from its files, so that every word
// about it (the log line, the alert, the next launch) says what is there, not what was tried.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store_error.hpp"

namespace korvane {

struct RescuedTrips {
  enum class Kept {
    whole,   // every store of the rescue reads back undamaged
    partly,  // trips read back, but some pages could not be read
    none,    // no store reads back: the folder holds at most what is left of the files
  };
  std::filesystem::path folder;
  Kept kept = Kept::none;
  std::size_t savedTrips = 0;   // saved trips that read back
  bool emptyStoreFile = false;  // it holds only an empty store file found at the path: no trip
  // It holds a store file SQLite found damaged, moved from its path as it was: a new store took
  // the path (or takes it at the next start).
  bool damagedStoreFile = false;

  /// Reads back the stores named `storeFileNames` that `folder` holds: each as the rescue copied
  /// it, the file its write-ahead log was written for, or the damaged file moved there, whichever
  /// reads back best.
  static RescuedTrips readBack(const std::filesystem::path& folder,
                               const std::vector<std::string>& storeFileNames);

  /// Puts what it holds into a damage error's userInfo, beside the folder.
  void describeIn(platform::StoreError& damage) const;
  /// What a damage error's userInfo says the rescue holds; none when it names no folder.
  static std::optional<RescuedTrips> of(const platform::StoreError& damage);
  /// "what the run committed is kept in …: 3 saved trips read back whole", for the log.
  std::string description() const;
};

}  // namespace korvane
