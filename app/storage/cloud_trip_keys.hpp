#pragma once

// How the cloud mirror keeps trips of the same second apart: a trip's identifier is the second
// it began, so two installs that start recording in one second give their trips one identifier.
// A trip arriving under an identifier a different trip holds here is stored under the next free
// second (its creation time moved with it, as the recorder moves a trip it starts), and its
// points and its tombstone follow it there. A trip still being recorded holds its second too,
// though only the local-only store has it yet. A header's count of points leaves out the points
// that arrived but did not fit the store, so that a trip is complete with the points it has.

#include <filesystem>
#include <vector>

#include "platform/cloud/key_rule.hpp"

namespace korvane {

/// The trip identifier of "RouteInfo" (with its creation time), held by "RoutePoint"'s
/// `routeInfo` and "RouteInfoDeleted"'s `identifier`, and by "RouteInfoInterrupted" in the
/// local-only store at `localStore` (the recorder's trip); "RouteInfo"'s `pointsCount` counts the
/// trip's points.
std::vector<platform::KeyRule> cloudTripKeys(std::filesystem::path localStore);

}  // namespace korvane
