#include "app/storage/delete_matching.hpp"

namespace korvane {

platform::Result<void, platform::StoreError> deleteMatching(platform::ManagedObjectContext& context,
                                                            const std::string& entityName,
                                                            platform::Predicate predicate) {
  platform::FetchRequest request(entityName);
  request.predicate = std::move(predicate);
  request.fetchLimit = kDeletionPageObjects;
  for (;;) {
    // Each read first writes the deletions of the page before, so it finds the objects left.
    auto found = context.fetch(request);
    if (!found) return found.error();
    for (const auto& object : found.value()) context.deleteObject(object);
    if (found.value().size() == kDeletionPageObjects) continue;
    // The last page is written too: what the write does next holds a page of its own.
    if (found.value().empty()) return {};
    return context.writePendingChanges();
  }
}

}  // namespace korvane
