#include "app/storage/delete_matching.hpp"

namespace korvane {

platform::Result<void, platform::StoreError> deleteMatching(platform::ManagedObjectContext& context,
                                                            const std::string& entityName,
                                                            platform::Predicate predicate) {
  platform::FetchRequest request(entityName);
  request.predicate = std::move(predicate);
  auto found = context.fetch(request);
  if (!found) return found.error();
  for (const auto& object : found.value()) context.deleteObject(object);
  return {};
}

}  // namespace korvane
