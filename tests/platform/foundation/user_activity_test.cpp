/*
 * Checks how donated activities are kept in a JSON file inside a sandbox folder: one entry for
 * each activity, stamped with the time of a virtual clock. The tests call becomeCurrent on a
 * UserActivity and then look at the outcome through ActivityDonations or in the raw file. Bad
 * files and activities that cannot be encoded are tried as well.
 */
#include "platform/foundation/user_activity.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

class ActivityDonationsTest : public ::testing::Test {
 protected:
  files::ScratchDirectory folder_{"korvane-donations"};
  std::shared_ptr<VirtualClock> clock_ =
      std::make_shared<VirtualClock>(Date::fromUnixTime(1700000000));
  // Folder and clock are declared above because members are built in that order and this one takes
  // both.
  ActivityDonations donations_{ActivityDonations::fileIn(Sandbox(folder_.path())), clock_};
  const UserActivity start_{"org.example.Start", "Start",         true, true,
                            "org.example.Start", "Start My Track"};
};

TEST_F(ActivityDonationsTest, EachActivityIsKeptOnceWithItsLatestTime) {
  EXPECT_FALSE(donations_.read());  // no file yet
  EXPECT_EQ(donations_.file(), folder_.path() / "Library" / "Donations" / "donations.json");
  ASSERT_TRUE(start_.becomeCurrent(donations_));
  clock_->advance(5);
  // Without a persistent identifier the type tells activities apart.
  const UserActivity other{"org.example.Other", "Other", false, true, "", ""};
  ASSERT_TRUE(other.becomeCurrent(donations_));
  clock_->advance(5);
  // The copy keeps the persistent identifier, so it replaces the entry of start_ at 1700000000 + 5
  // + 5 = 1700000010.
  UserActivity renamed = start_;
  renamed.title = "Start again";
  ASSERT_TRUE(renamed.becomeCurrent(donations_));
  ASSERT_TRUE(renamed.becomeCurrent(donations_));

  EXPECT_EQ(donations_.read(),
            (std::vector<ActivityDonation>{{renamed, 1700000010}, {other, 1700000005}}));
  // A clock set back does not make the entry older.
  clock_->advance(-60);
  ASSERT_TRUE(start_.becomeCurrent(donations_));
  EXPECT_EQ(donations_.read()->front(), (ActivityDonation{start_, 1700000010}));
}

TEST_F(ActivityDonationsTest, AFileThatDoesNotDecodeIsSetAsideNotOverwritten) {
  ASSERT_TRUE(files::createDirectories(donations_.file().parent_path()));
  // The clock stands still in this test, so each round yields this same name and has to remove the
  // copy at its end.
  const std::string aside = donations_.file().string() + ".corrupt-1700000000";
  // Blanks after [] are valid JSON, so only the size, two bytes over the limit, can make this text
  // bad.
  const std::string tooLong = "[]" + std::string(ActivityDonations::kMaxFileBytes, ' ');
  for (const std::string& bad :
       {std::string("[{\"type\": 3}]"), std::string("not json"), std::string("{}"), tooLong}) {
    ASSERT_TRUE(files::writeAtomically(donations_.file(), bad));
    EXPECT_FALSE(donations_.read()) << bad;
    ASSERT_TRUE(start_.becomeCurrent(donations_)) << bad;
    EXPECT_EQ(donations_.read(), (std::vector<ActivityDonation>{{start_, 1700000000}}));
    EXPECT_EQ(files::read(aside), bad);
    ASSERT_TRUE(files::remove(aside));
  }
}

TEST_F(ActivityDonationsTest, AnActivityThatCannotBeWrittenLeavesTheFileAsItWas) {
  ASSERT_TRUE(start_.becomeCurrent(donations_));
  const std::optional<std::string> before = files::read(donations_.file());
  UserActivity broken = start_;
  // A new identifier makes this a second entry, so the test covers a failed addition.
  broken.persistentIdentifier = "other";
  broken.title = "\xff\xfe";  // not UTF-8
  EXPECT_FALSE(broken.becomeCurrent(donations_));
  EXPECT_EQ(files::read(donations_.file()), before);
}

}  // namespace
}  // namespace platform
