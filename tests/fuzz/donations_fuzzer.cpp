// The donations file over any bytes: it reads as a list or as nothing, and a donation on top of
// it never loses an entry: a list that was read keeps every entry, with the new activity added
// or its own entry replaced; a file that does not read is set aside and a list of one written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/user_activity.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
namespace files = platform::files;

namespace {

const platform::UserActivity kStartRecording{"com.korvane.start-recording",
                                             "Start recording",
                                             true,
                                             true,
                                             "start-recording",
                                             "Start a ride"};

const std::string& identityOf(const platform::UserActivity& activity) {
  return activity.persistentIdentifier.empty() ? activity.activityType
                                               : activity.persistentIdentifier;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const files::ScratchDirectory scratch("korvane-fuzz-donations");
  const std::filesystem::path folder = scratch.path() / "run";
  files::remove(folder);
  const std::filesystem::path file = folder / "donations.json";
  check(
      files::createDirectories(folder) &&
          files::writeAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size)),
      "the scratch file is written");

  const auto clock = std::make_shared<platform::VirtualClock>(platform::Date{800'000'000});
  platform::ActivityDonations donations(file, clock);
  const auto before = donations.read();
  check(donations.donate(kStartRecording), "a donation is recorded");
  const auto after = donations.read();
  check(after.has_value(), "what a donation writes reads back");

  if (!before) {
    check(after->size() == 1 && after->front().activity == kStartRecording,
          "a file that did not read gives way to a list of one");
    std::size_t setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      setAside += entry.path().filename().string().starts_with("donations.json.corrupt-");
    }
    check(setAside == 1, "a file that did not read is set aside, not overwritten");
    return 0;
  }
  const bool known = std::any_of(before->begin(), before->end(), [](const auto& entry) {
    return identityOf(entry.activity) == identityOf(kStartRecording);
  });
  check(after->size() == before->size() + (known ? 0 : 1), "no entry is lost or doubled");
  bool replaced = false;  // a list written elsewhere may hold an identity twice: the first counts
  for (std::size_t i = 0; i < before->size(); ++i) {
    const platform::ActivityDonation& was = (*before)[i];
    const platform::ActivityDonation& is = (*after)[i];
    if (!replaced && identityOf(was.activity) == identityOf(kStartRecording)) {
      replaced = true;
      check(is.activity == kStartRecording && is.time >= was.time, "the donation replaces its own");
    } else {
      check(is == was, "every other entry stays as it was");
    }
  }
  return 0;
}
