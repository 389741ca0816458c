#pragma once

// What a context's save wrote: the objects it inserted, updated and deleted, kept as runs of
// consecutive objectIDs of one entity, so that a transaction of a million rows (a long trip's
// points) is remembered in a few runs rather than in an entry per row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct StoreChanges {
  /// The objects objectID, objectID + 1, ..., objectID + count - 1 of one entity.
  struct Change {
    std::string entityName;
    std::int64_t objectID = 0;
    std::int64_t count = 1;
    bool operator==(const Change&) const = default;
  };
  std::vector<Change> inserted;
  std::vector<Change> updated;
  std::vector<Change> deleted;

  /// Adds one object to `list`: the next of its last run when it continues that run, else a
  /// run of its own (an object listed twice is listed twice).
  static void add(std::vector<Change>& list, const std::string& entityName, std::int64_t objectID);
  /// How many objects `list` names.
  static std::size_t objectsIn(const std::vector<Change>& list);

  /// How far each list reaches at one moment; truncate() takes back what was added since.
  struct Extent {
    std::array<std::size_t, 3> runs{};
    std::array<std::int64_t, 3> lastCount{};
  };
  Extent extent() const;
  void truncate(const Extent& extent);
};

}  // namespace platform
