#pragma once

// A server that lost what it acknowledged to this install: its records emptied by a crash (a
// table someone made unlogged), restored from an older dump, or the schema made anew. The
// install then holds records, change tags and a token the server no longer has, so it would
// never send them again, and other installs would never get them. As a sync engine does when the
// server's change history is reset, the install forgets the server's copies and sends again
// everything it holds (MirrorMetadata invariant 5).

#include <string>

#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/mirrored_store.hpp"

namespace platform {

/// Checks, before an export, that the server still holds what it acknowledged to this install;
/// when it does not, forgets every server copy and says so once in the log. True: the export is
/// to send everything the store holds. An error leaves everything as it was (the export that
/// follows meets the same server).
Result<bool, std::string> noticeServerLoss(MirroredStore& store, CloudRecordStore& records);

}  // namespace platform
