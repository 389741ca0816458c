#pragma once

// Deleting stored objects from inside a queued write, through the write's own context.

#include <cstddef>
#include <string>

#include "platform/store/managed_object_context.hpp"

namespace korvane {

/// The most objects a deletion holds at once: it finds and deletes them a page at a time, each
/// page written into the write's transaction before the next is read (and the last before it
/// returns), so deleting a trip of a million points costs the memory of one page.
inline constexpr std::size_t kDeletionPageObjects = 4096;

/// Deletes every object of `entityName` that `predicate` matches (saved with the write); when
/// a read that finds them fails, the error is returned and the write must not be kept (what
/// pages it deleted before are deleted in it).
platform::Result<void, platform::StoreError> deleteMatching(platform::ManagedObjectContext& context,
                                                            const std::string& entityName,
                                                            platform::Predicate predicate);

}  // namespace korvane
