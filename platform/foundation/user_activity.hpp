#pragma once

// User activities: what a program tells the system the user is doing, so the system can offer it
// again (search, suggestions, a voice phrase). becomeCurrent() donates the activity to the
// system's memory, IActivityDonations. Here that memory is one file per data folder,
//
//   <data>/Library/Donations/donations.json
//   [{"type", "title", "persistentIdentifier", "phrase",
//     "eligibility": {"search": Boolean, "prediction": Boolean}, "time": unix seconds}, ...]
//
// which the assistant's stand-in reads to offer the phrase.
//
// Invariants of ActivityDonations:
//  1. The file is only replaced whole (temporary file, rename), so a reader sees the old or the
//     new list, never part of one.
//  2. One entry per persistent identifier (the activity type when it has none): a donation
//     replaces the entry it matches, keeping the newer of the two times, or else appends.
//  3. A file that does not decode is moved aside as "donations.json.corrupt-<unix seconds>"
//     before a new list is written, so nothing in it is overwritten unseen.
// Not locked: one writer per data folder (the app).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/sandbox.hpp"

namespace platform {

class IActivityDonations;

struct UserActivity {
  std::string activityType;
  std::string title;
  bool isEligibleForSearch = false;
  bool isEligibleForPrediction = false;
  std::string persistentIdentifier;
  std::string suggestedInvocationPhrase;

  /// Donates the activity to `system`; false when it could not be recorded.
  bool becomeCurrent(IActivityDonations& system) const;

  bool operator==(const UserActivity&) const = default;
};

/// The system's memory of donated activities.
class IActivityDonations {
 public:
  virtual ~IActivityDonations() = default;
  /// Records `activity` as the user's latest; false when it could not be recorded.
  virtual bool donate(const UserActivity& activity) = 0;
};

/// One entry of the donations file.
struct ActivityDonation {
  UserActivity activity;
  double time = 0;  // unix seconds of the latest donation
  bool operator==(const ActivityDonation&) const = default;
};

/// The donations file of one data folder.
class ActivityDonations final : public IActivityDonations {
 public:
  /// The donations file of a data folder.
  static std::filesystem::path fileIn(const Sandbox& sandbox);

  /// `clock` (not null) dates the donations.
  ActivityDonations(std::filesystem::path file, std::shared_ptr<const Clock> clock);

  bool donate(const UserActivity& activity) override;

  /// Bytes the file may hold: the app's few activities take a few hundred.
  static constexpr std::uint64_t kMaxFileBytes = 1ull << 20;

  /// The entries in the file, in the order first donated; nothing when it is missing, larger
  /// than kMaxFileBytes or does not decode.
  std::optional<std::vector<ActivityDonation>> read() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace platform
