#include "app/storage/store_damage_watch.hpp"

#include <algorithm>
#include <utility>

#include "app/storage/rescued_trips.hpp"
#include "platform/store/met_damage.hpp"
#include "platform/store/store_contents_walk.hpp"
#include "platform/store/store_rescue.hpp"

namespace korvane {

using platform::StoreError;

std::optional<StoreError> StoreDamageWatch::damage() const {
  std::lock_guard lock(mutex_);  // guards damage_
  return damage_;
}

void StoreDamageWatch::afterGroup(platform::PersistentContainer& container,
                                  std::vector<std::optional<StoreError>>& failures) {
  // A commit into a file another program removed, replaced or cut is not where the app will
  // look for it: the group is not stored.
  auto intact =
      container.persistentStoreCoordinator()->checkStoreFiles(platform::StoreFileCheck::identity);
  bool doubted = false;
  for (auto& failure : failures) {
    if (!intact.ok()) failure = intact.error();
    if (failure && failure->code == StoreError::Code::corrupt) {
      failure = noticed(*failure, container);
    }
    doubted = doubted || (failure && platform::StoreContentsWalk::castsDoubt(*failure));
  }
  if (doubted && !isDamaged()) {
    checkContents(container, "a write failed with an I/O error");
  }
}

DatabaseProvider::WriteBlock StoreDamageWatch::filesCheck(
    std::weak_ptr<platform::PersistentContainer> container) {
  return [this, checked = std::move(container)](platform::ManagedObjectContext& context) {
    isCheckQueued_ = false;
    auto stores = checked.lock();
    if (!stores) return;
    if (auto intact = stores->persistentStoreCoordinator()->checkStoreFiles(
            platform::StoreFileCheck::firstPages);
        !intact.ok()) {
      context.refuseWrite(intact.error());
    }
  };
}

void StoreDamageWatch::checkContents(platform::PersistentContainer& container,
                                     const std::string& reason) {
  {
    std::lock_guard lock(reasonsMutex_);  // guards contentsReasons_
    if (std::find(contentsReasons_.begin(), contentsReasons_.end(), reason) !=
        contentsReasons_.end()) {
      return;
    }
    contentsReasons_.push_back(reason);
  }
  contents_.start(*container.persistentStoreCoordinator(), reason);
}

StoreError StoreDamageWatch::noticed(const StoreError& found,
                                     platform::PersistentContainer& container) {
  {
    std::lock_guard lock(mutex_);  // guards damage_
    if (damage_) return *damage_;
  }
  // Before anything closes a connection: a checkpoint would carry what the log holds into the
  // damaged file, and end by deleting the log.
  const auto coordinator = container.persistentStoreCoordinator();
  coordinator->keepFilesAsTheyAre();
  StoreError damage = found;
  std::string kept;
  // SQLite's verdict, not another program's change: the file is damaged (invariant 5).
  const bool damagedPages = platform::MetDamage::isDamage(found.sqliteCode);
  if (auto rescue =
          coordinator->rescueStoreFiles(damagedPages ? platform::FileFinding::damagedPages
                                                     : platform::FileFinding::changedOutside);
      rescue.ok()) {
    // Said of what reads back from the folder, not of what the rescue tried.
    std::vector<std::string> names;
    for (const auto& store : coordinator->persistentStores()) {
      names.push_back(store.url.filename().string());
    }
    const auto rescued = RescuedTrips::readBack(rescue.value().folder, names);
    rescued.describeIn(damage);
    kept = "; " + rescued.description();
    // Said in the same line: a reader of the log learns at once what the folder lacks.
    for (const auto& problem : rescue.value().problems) kept += "; " + problem;
  } else {
    kept = "; nothing could be kept aside: " + rescue.error().description;
  }
  {
    std::lock_guard lock(mutex_);  // guards damage_
    damage_ = damage;
  }
  isDamaged_ = true;
  log_(trellium::LogPriority::error,
       std::string(damagedPages ? "SQLite found the store file damaged: "
                                : "The store file changed under the app: ") +
           found.description + " " + found.userInfoDescription() +
           "; nothing more is written to it" + kept,
       provider_operation::kEnqueue);
  return damage;
}

std::vector<RescuedTrips> StoreDamageWatch::takeUntoldRescueFolders(
    const std::vector<std::filesystem::path>& stores) {
  std::vector<std::string> names;
  for (const auto& store : stores) names.push_back(store.filename().string());
  std::vector<RescuedTrips> untold;
  for (const auto& store : stores) {
    for (auto& folder : platform::store_rescue::untoldFolders(store)) {
      auto rescued = RescuedTrips::readBack(folder, names);
      const char* what = rescued.emptyStoreFile ? "A rescue folder holds what a start set aside: "
                         : rescued.damagedStoreFile
                             ? "A rescue folder is left of an earlier run whose store file "
                               "SQLite found damaged: "
                             : "A rescue folder is left of an earlier run whose store file "
                               "changed under the app: ";
      log_(trellium::LogPriority::warning, what + rescued.description(),
           provider_operation::kLoading);
      if (!platform::store_rescue::markTold(folder)) {
        log_(trellium::LogPriority::error, "The rescue folder cannot be marked as told",
             provider_operation::kLoading);
      }
      untold.push_back(std::move(rescued));
    }
  }
  return untold;
}

}  // namespace korvane
