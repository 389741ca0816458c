/*
 * Compares what the server reports of its history with what this install recorded, before an
 * export. A difference in incarnation or a newest change below the acknowledged one makes the
 * install forget its server copies, log a warning and return true.
 */
#include "platform/cloud/mirror_server_loss.hpp"

#include "platform/cloud/mirror_metadata.hpp"

namespace platform {

Result<bool, std::string> noticeServerLoss(MirroredStore& store, CloudRecordStore& records) {
  auto history = records.serverHistory();
  if (!history) return history.error().localizedDescription;
  MirrorMetadata meta(*store.db);
  auto known = meta.token(MirrorMetadata::kServerIncarnation);
  if (!known) return known.error().description;
  auto acknowledged = meta.acknowledgedChange();
  if (!acknowledged) return acknowledged.error().description;
  // A known incarnation of 0 means none was recorded yet, which is no sign of a loss.
  const bool remade = known.value() != 0 && known.value() != history->incarnation;
  // Equal is fine: with 40 acknowledged, a newest change of 40 passes and 39 is a loss.
  const bool behind = history->newestChange < acknowledged.value();
  if (!remade && !behind) {
    // Reached with a difference just when none was recorded, so this stores the first one.
    if (known.value() != history->incarnation) {
      auto kept = meta.setToken(MirrorMetadata::kServerIncarnation, history->incarnation);
      if (!kept.ok()) return kept.error().description;
    }
    return false;
  }
  auto forgotten = meta.forgetServerCopies(history->incarnation);
  if (!forgotten) return forgotten.error().description;
  store.write(
      LogLevel::warning,
      std::string("The cloud database no longer holds what it acknowledged to this "
                  "install (") +
          (remade ? "its records are in a table made anew: the schema was made again or "
                    "the database restored"
                  : "its newest change of this user is " + std::to_string(history->newestChange) +
                        ", this install had " + std::to_string(acknowledged.value()) +
                        ": its records were emptied or restored from an older copy") +
          "); this install sends again the " + std::to_string(forgotten.value()) +
          " records it holds and reads the server's changes from the start");
  return true;
}

}  // namespace platform
