#pragma once

// PauseMarkFile: whether the trip being recorded is paused, kept in a small file beside the
// trip store, so that a pause outlives a disk that filled before it. The store keeps a pause as
// the kind of the trip's last stored point; when the disk is full by the time the user pauses,
// that point (or the rewrite of its kind) cannot be stored, and without this file the next launch
// would bring the trip back recording.
//
// Invariants:
//   1. The file's room is taken when a trip starts or comes back (prepare()), while the disk
//      has room; a mark then overwrites the same bytes in place, which needs no new room, so it
//      is on disk before a save can fail.
//   2. A mark names its trip: what the file says of another trip says nothing of this one, and a
//      file that cannot be read says "not paused" (the store's own mark still holds).
// One caller at a time (the recorder, on the main thread): nothing is kept between calls but the
// file's path.

#include <cstdint>
#include <filesystem>

namespace korvane {

/// What a mark says of its trip.
enum class TripMark : bool { recording, paused };

class PauseMarkFile {
 public:
  explicit PauseMarkFile(std::filesystem::path file);

  /// Takes the file's room for the trip `routeID`, marked as recording; false when it cannot
  /// (logged by the caller).
  bool prepare(std::uint64_t routeID);
  /// Marks the trip `routeID` paused or recording, in place (invariant 1); false when it cannot.
  bool mark(std::uint64_t routeID, TripMark mark);
  /// Whether the file says that the trip `routeID` was paused.
  bool isPaused(std::uint64_t routeID) const;

 private:
  /// Whether a write may create the file, or only overwrite what prepare() made.
  enum class Creation : bool { overwriteOnly, mayCreate };

  bool write(std::uint64_t routeID, TripMark mark, Creation creation);

  std::filesystem::path file_;
};

}  // namespace korvane
