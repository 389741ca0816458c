#pragma once

// The name of an object's first record, made from the install and the object: the same object
// always gets the same name, so an export whose answers were lost (the app ended between the
// server's commit and the store's) sends the same names again, and the server stores them over
// its own copies instead of keeping a second record of each object. Nothing needs storing before
// the send. The install comes first, then the entity and the object's identifier in fixed-width
// hex, so one install's new records follow one another in the server's key and land next to the
// last instead of at random places.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// "<install>.<entity>.<objectID in 16 hex digits>"; <install> is the device identifier without
/// its dashes, cut to 16 characters (60 random bits of a UUID: apart for one user's installs).
std::string recordNameFor(const std::string& deviceID, const std::string& entity,
                          std::int64_t objectID);

/// Who named a record: the part of its name before the first dot (the install, as
/// recordNameFor() puts it). Records named by one install share it; a name without a dot is its
/// own namer.
std::string_view recordNamer(std::string_view recordName);

}  // namespace platform
