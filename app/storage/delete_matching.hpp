#pragma once

// Deleting stored objects from inside a queued write, through the write's own context.

#include <string>

#include "platform/store/managed_object_context.hpp"

namespace korvane {

/// Deletes every object of `entityName` that `predicate` matches (saved with the write); when
/// the read that finds them fails, nothing is deleted and its error is returned.
platform::Result<void, platform::StoreError> deleteMatching(platform::ManagedObjectContext& context,
                                                            const std::string& entityName,
                                                            platform::Predicate predicate);

}  // namespace korvane
