/*
 * Gathers a save's objects into runs of consecutive objectIDs, and can shrink the lists back to an
 * extent taken earlier.
 */
#include "platform/store/store_changes.hpp"

namespace platform {

void StoreChanges::add(std::vector<Change>& list, const std::string& entityName,
                       std::int64_t objectID) {
  if (!list.empty()) {
    Change& last = list.back();
    // A run with objectID 5 and count 3 holds 5, 6 and 7, so only 8 of the same entity extends it.
    if (last.objectID + last.count == objectID && last.entityName == entityName) {
      ++last.count;
      return;
    }
  }
  list.push_back({entityName, objectID, 1});
}

std::size_t StoreChanges::objectsIn(const std::vector<Change>& list) {
  std::size_t objects = 0;
  for (const auto& change : list) objects += static_cast<std::size_t>(change.count);
  return objects;
}

StoreChanges::Extent StoreChanges::extent() const {
  Extent extent;
  const std::vector<Change>* lists[] = {&inserted, &updated, &deleted};
  for (std::size_t i = 0; i < 3; ++i) {
    extent.runs[i] = lists[i]->size();
    extent.lastCount[i] = lists[i]->empty() ? 0 : lists[i]->back().count;
  }
  return extent;
}

// The lists may only have grown through add() since the extent was taken: resize() drops later
// runs, but would add blank ones to a shorter list.
void StoreChanges::truncate(const Extent& extent) {
  std::vector<Change>* lists[] = {&inserted, &updated, &deleted};
  for (std::size_t i = 0; i < 3; ++i) {
    std::vector<Change>& list = *lists[i];
    list.resize(extent.runs[i]);
    // Objects added since may have gone onto the run that was last then.
    if (!list.empty()) list.back().count = extent.lastCount[i];
  }
}

}  // namespace platform
