/*
 * Keeps donated activities in a JSON list on disk, one entry per identity. Each donation reads the
 * whole list, updates or appends one entry and writes the whole list back; nothing is cached
 * between calls, so the file is the only state. Failures come back as false or an empty optional.
 */
#include "platform/foundation/user_activity.hpp"

#include <algorithm>
#include <cmath>

#include "platform/foundation/files.hpp"
#include "platform/foundation/json.hpp"

namespace platform {

namespace {

// The key names must stay in step with donationFromJson(), which reads the same ones back.
json::Json donationToJson(const ActivityDonation& donation) {
  const UserActivity& activity = donation.activity;
  return json::Json{{"type", activity.activityType},
                    {"title", activity.title},
                    {"persistentIdentifier", activity.persistentIdentifier},
                    {"phrase", activity.suggestedInvocationPhrase},
                    {"eligibility",
                     {{"search", activity.isEligibleForSearch},
                      {"prediction", activity.isEligibleForPrediction}}},
                    {"time", donation.time}};
}

// The values fill UserActivity by position, so they must follow its field order; two swapped
// strings would still compile.
ActivityDonation donationFromJson(const json::Json& value) {
  const json::Json& eligibility = json::member(value, "eligibility");
  return ActivityDonation{
      UserActivity{json::getString(value, "type"), json::getString(value, "title"),
                   json::getBool(eligibility, "search"), json::getBool(eligibility, "prediction"),
                   json::getString(value, "persistentIdentifier"),
                   json::getString(value, "phrase")},
      json::getDouble(value, "time")};
}

// Returns a reference into `activity`, valid only as long as that object is.
const std::string& donationIdentity(const UserActivity& activity) {
  return activity.persistentIdentifier.empty() ? activity.activityType
                                               : activity.persistentIdentifier;
}

}  // namespace

bool UserActivity::becomeCurrent(IActivityDonations& system) const {
  return system.donate(*this);
}

std::filesystem::path ActivityDonations::fileIn(const Sandbox& sandbox) {
  return sandbox.dataDirectory() / "Library" / "Donations" / "donations.json";
}

ActivityDonations::ActivityDonations(std::filesystem::path file, std::shared_ptr<const Clock> clock)
    : file_(std::move(file)), clock_(std::move(clock)) {}

std::optional<std::vector<ActivityDonation>> ActivityDonations::read() const {
  const std::optional<std::string> bytes = files::read(file_, kMaxFileBytes);
  if (!bytes) return std::nullopt;
  try {
    const json::Json list = json::parse(*bytes);
    std::vector<ActivityDonation> donations;
    // A DecodeError from one entry discards the whole list, so donate() sets the file aside rather
    // than rewriting it without that entry.
    for (const json::Json& entry : json::getArray(list)) {
      donations.push_back(donationFromJson(entry));
    }
    return donations;
  } catch (const json::DecodeError&) {
    return std::nullopt;
  }
}

bool ActivityDonations::donate(const UserActivity& activity) {
  // Read once, so the name of a file set aside and the new entry's time agree.
  const double now = clock_->now().unixTime();
  std::vector<ActivityDonation> donations;
  // A missing file means an empty list. One that exists but yields no list is moved away first; at
  // 1700000000.9 its new name ends in ".corrupt-1700000000".
  if (files::exists(file_)) {
    if (std::optional<std::vector<ActivityDonation>> stored = read()) {
      donations = std::move(*stored);
    } else if (!files::move(file_, file_.string() + ".corrupt-" +
                                       std::to_string(static_cast<long long>(std::floor(now))))) {
      return false;  // invariant 3: never write over what could not be set aside
    }
  }
  const auto same = std::find_if(donations.begin(), donations.end(), [&](const auto& entry) {
    return donationIdentity(entry.activity) == donationIdentity(activity);
  });
  // A match keeps its place in the list and takes all the new fields. If the clock was set back,
  // the stored time wins: 100 stored and 90 now leaves 100.
  if (same != donations.end()) {
    *same = ActivityDonation{activity, std::max(same->time, now)};
  } else {
    donations.push_back(ActivityDonation{activity, now});
  }
  json::Json list = json::Json::array();
  for (const ActivityDonation& entry : donations) list.push_back(donationToJson(entry));
  // The text is encoded in full before writeAtomically() starts, so an EncodeError cannot leave a
  // partial file. The folder is created first, as the first donation may find none.
  try {
    return files::createDirectories(file_.parent_path()) &&
           files::writeAtomically(file_, json::dump(list, 2));
  } catch (const json::EncodeError&) {
    return false;  // a text that is not UTF-8: the file stays as it was
  }
}

}  // namespace platform
