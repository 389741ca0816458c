#pragma once

// Names for new records: UUIDs of version 7, the time in milliseconds first, so the names of a
// trip's points follow one another in the server's key and the mirror's own index, and each
// record is stored next to the last instead of at a random place. The random part is drawn once
// per maker and counted up for each name (the UUID's "monotonic random" form): drawing it for every
// name cost more than the rest of making the record.

#include <cstdint>
#include <string>

namespace platform {

class RecordNameMaker {
 public:
  /// Draws the random part.
  RecordNameMaker();

  /// A name no earlier call made, for `unixMilliseconds` (since 1970-01-01).
  std::string next(std::int64_t unixMilliseconds);

 private:
  std::string random_;     // a random UUID's text; its variant and random digits are kept
  std::uint64_t counter_;  // the last 48 bits, counted up for each name
};

}  // namespace platform
