/*
 * Exercises the file helpers on real files in a scratch folder: making folders, replacing a file
 * in one step, reading within a limit, listing, moving and removing. Several of the write tests
 * compare the folder listing as well as the content, so a leftover temporary fails them even when
 * the bytes are right. The reading tests check the error number or description along with the
 * refusal. Setup steps use ASSERT, since the expectations after them mean nothing if the setup
 * failed.
 */
#include "platform/foundation/files.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/support/folder_removals.hpp"
#include "tests/support/unreadable_input.hpp"

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  files::ScratchDirectory scratch_{"korvane-files-test"};
  // Initialised from scratch_, so scratch_ has to stay declared above it: members are initialised
  // in declaration order.
  const std::filesystem::path& root_ = scratch_.path();
};

TEST_F(FilesTest, CreatesFoldersWithTheirParents) {
  const auto nested = root_ / "a" / "b" / "c";
  EXPECT_FALSE(files::exists(nested));
  EXPECT_TRUE(files::createDirectories(nested));
  EXPECT_TRUE(files::isDirectory(nested));
  EXPECT_TRUE(files::createDirectories(nested)) << "an existing folder is fine";

  // A regular file now holds the name that would have to be a folder for the child to be made.
  ASSERT_TRUE(files::writeAtomically(root_ / "plain", "x"));
  EXPECT_FALSE(files::createDirectories(root_ / "plain" / "child")) << "a file is in the way";
}

// Under an anchor, folders below the root are made while it is there; a root renamed or removed
// is never made again, nor anything at its old path, however deep the folder asked for.
TEST_F(FilesTest, AnAnchoredRootFoundGoneIsNotMadeAgain) {
  const files::Path data = root_ / "data";
  const files::Path deep = data / "Group" / "group.test" / "inner";
  ASSERT_TRUE(files::createDirectories(data));
  {
    // The anchor lives only to the end of this inner block; the last expectation of the test
    // depends on it being gone by then.
    const files::CreationAnchor anchor(data);
    EXPECT_TRUE(files::createDirectories(deep)) << "made level by level below the root";
    EXPECT_TRUE(files::createDirectories(data)) << "the root itself is there";

    for (const auto& removal : korvane::testing_support::kFolderRemovals) {
      SCOPED_TRACE(removal.what);
      // Made afresh for each removal, because the row before leaves only an empty data folder
      // behind.
      ASSERT_TRUE(files::createDirectories(deep));
      ASSERT_TRUE(removal.takeAway(data, root_ / (std::string(removal.what) + "-data")));
      // Three depths are tried: a nested folder that existed a moment ago, a direct child that
      // never did, and the root itself.
      for (const files::Path& folder : {deep, data / "Documents", data}) {
        EXPECT_FALSE(files::createDirectories(folder)) << folder;
      }
      EXPECT_FALSE(files::exists(data));
      // Made with the standard library because files::createDirectories refuses while the anchor
      // lives. It returns true only if it made the folder, so it also shows that nothing had put
      // one there.
      ASSERT_TRUE(std::filesystem::create_directory(data)) << "put back for the next row";
    }
  }
  ASSERT_TRUE(files::remove(data));
  EXPECT_TRUE(files::createDirectories(deep)) << "with the anchor gone, parents are made again";
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  const auto path = root_ / "settings.json";
  ASSERT_TRUE(files::writeAtomically(path, "first, longer content"));
  // Shorter than the first content on purpose: writing over the old bytes in place would leave a
  // tail, and the size would not be 6.
  ASSERT_TRUE(files::writeAtomically(path, "second"));
  EXPECT_EQ(files::read(path), "second");
  EXPECT_EQ(files::size(path), 6u);
  EXPECT_EQ(files::list(root_), std::vector<files::Path>{path});
}

TEST_F(FilesTest, AnUnsyncedReplacementIsSeenWholeByAReaderAtAnyMoment) {
  const auto path = root_ / "derived.json";
  // Sizes that differ, so a torn read shows in the length as well as in the bytes.
  const std::string first(1 << 20, 'a');
  // 786432 bytes against the 1048576 of the first.
  const std::string second(3 << 18, 'b');
  ASSERT_TRUE(files::writeAtomically(path, first, 0666, files::Durability::unsynced));
  std::atomic<bool> writing{true};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  // The file is written once before the reader starts, so a read that finds nothing counts as torn
  // too. The body runs before its condition, which gives at least one read even if the writes
  // finish first.
  std::thread reader([&] {
    do {
      const std::optional<std::string> seen = files::read(path);
      if (!seen || (*seen != first && *seen != second)) ++torn;
      ++reads;
    } while (writing || reads == 0);
  });
  // Failures are counted rather than asserted inside the loop: an ASSERT would return while the
  // thread is still joinable, and destroying it then ends the process.
  int failedWrites = 0;
  for (int i = 0; i < 200; ++i) {
    // Even rounds write second and odd ones first. The last round is 199, so first is what must
    // remain at the end.
    const std::string& bytes = i % 2 == 0 ? second : first;
    if (!files::writeAtomically(path, bytes, 0666, files::Durability::unsynced)) ++failedWrites;
  }
  writing = false;
  reader.join();
  EXPECT_EQ(failedWrites, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(files::read(path), first);
  EXPECT_EQ(files::list(root_).size(), 1u) << "no temporary is left behind";
}

TEST_F(FilesTest, AtomicWriteKeepsBytesExactly) {
  std::string bytes;
  // 76800 bytes holding each byte value 300 times, NUL and both line-ending characters included,
  // so text conversion or stopping at a NUL would show.
  for (int i = 0; i < 256 * 300; ++i) bytes.push_back(static_cast<char>(i % 256));
  const auto path = root_ / "binary";
  ASSERT_TRUE(files::writeAtomically(path, bytes));
  EXPECT_EQ(files::read(path), bytes);
  ASSERT_TRUE(files::writeAtomically(path, ""));
  // An empty file reads as an empty string, unlike a missing one, which gives no value at all.
  EXPECT_EQ(files::read(path), "");
  EXPECT_EQ(files::size(path), 0u);
}

TEST_F(FilesTest, FailedAtomicWriteLeavesTheOldFile) {
  const auto folder = root_ / "locked";
  ASSERT_TRUE(files::createDirectories(folder));
  const auto path = folder / "keep";
  ASSERT_TRUE(files::writeAtomically(path, "old"));
  // Without write permission on the folder no entry can be created or renamed in it, though the
  // file itself stays readable.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  if (::geteuid() == 0) {
    ::chmod(folder.c_str(), 0700);
    // The skip returns from the test, so the folder's mode is put back before it, just as on the
    // normal path.
    GTEST_SKIP() << "root ignores folder permissions";
  }
  EXPECT_FALSE(files::writeAtomically(path, "new"));
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(files::read(path), "old");
  EXPECT_EQ(files::list(folder).size(), 1u);
}

TEST_F(FilesTest, FailedRenameLeavesTheTargetAndNoTemporary) {
  // A non-empty folder where the file should go: the final rename fails, whoever runs the test.
  const auto target = root_ / "target";
  ASSERT_TRUE(files::createDirectories(target / "inner"));
  EXPECT_FALSE(files::writeAtomically(target, "new"));
  EXPECT_TRUE(files::isDirectory(target / "inner"));
  EXPECT_EQ(files::list(root_), std::vector<files::Path>{target});
}

TEST_F(FilesTest, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(files::writeAtomically(root_ / "missing" / "file", "x"));
  EXPECT_FALSE(files::exists(root_ / "missing"));
}

TEST_F(FilesTest, ListsSortedAndReadsNothingWhereNothingIs) {
  // Created out of order, so the sorted result cannot come from the order of creation.
  for (const char* name : {"b", "c", "a"}) ASSERT_TRUE(files::writeAtomically(root_ / name, name));
  EXPECT_EQ(files::list(root_), (std::vector<files::Path>{root_ / "a", root_ / "b", root_ / "c"}));
  EXPECT_TRUE(files::list(root_ / "none").empty());
  EXPECT_FALSE(files::read(root_ / "none"));
  EXPECT_FALSE(files::read(root_)) << "a folder has no content to read";
  EXPECT_FALSE(files::size(root_ / "none"));
  EXPECT_FALSE(files::size(root_)) << "a folder has no file size";
}

TEST_F(FilesTest, ReadsUpToItsLimitAndNoFurther) {
  ASSERT_TRUE(files::writeAtomically(root_ / "ten", "0123456789"));
  EXPECT_EQ(files::read(root_ / "ten", 10), "0123456789") << "exactly the limit";
  // Cleared first so that the value checked below was set by this call and not left by an earlier
  // one.
  errno = 0;
  EXPECT_FALSE(files::read(root_ / "ten", 9));
  EXPECT_EQ(errno, EFBIG);
  errno = 0;
  // The device is refused for its kind, hence EINVAL; reading it up to the limit would have ended
  // in EFBIG instead.
  EXPECT_FALSE(files::read("/dev/zero", 1 << 20)) << "a stream without end is no regular file";
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(FilesTest, OnlyRegularFilesWithinTheLimitAreOpenedAndNothingWaits) {
  using korvane::testing_support::UnreadableInput;
  // 65536 bytes, which the message gives as 64 KiB. The inputs are made with 65537, one more than
  // allowed.
  constexpr std::uint64_t kLimit = 64 << 10;
  const std::map<UnreadableInput::Kind, std::string> expected = {
      {UnreadableInput::Kind::fifo, "it is a FIFO, not a regular file"},
      {UnreadableInput::Kind::folder, "it is a folder, not a file"},
      {UnreadableInput::Kind::oversized, "the file is larger than 64 KiB"},
  };
  for (const auto kind : UnreadableInput::kAll) {
    SCOPED_TRACE(UnreadableInput::name(kind));
    const UnreadableInput input(kind, root_ / std::string(UnreadableInput::name(kind)), kLimit + 1);
    ASSERT_TRUE(input.made());
    // A plain blocking open of a FIFO for reading waits for a writer, and none exists here, so
    // getting an answer at all is part of the check.
    const auto reader = files::FileReader::open(input.path(), kLimit);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().description, expected.at(kind));
    EXPECT_FALSE(files::read(input.path(), kLimit));
    const auto checked = files::checkRegularFile(input.path(), kLimit);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().description, expected.at(kind));
  }
  // A socket cannot even be opened; it is named all the same.
  const auto socketPath = root_ / "socket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding is what creates the socket's entry in the folder; closing the descriptor does not
  // remove it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const auto socketReader = files::FileReader::open(socketPath, kLimit);
  ::close(fd);
  ASSERT_FALSE(socketReader);
  EXPECT_EQ(socketReader.error().description, "it is a socket, not a regular file");

  ASSERT_TRUE(files::writeAtomically(root_ / "small", "abc"));
  // Three bytes under a limit of 3: the limit is inclusive.
  EXPECT_TRUE(files::checkRegularFile(root_ / "small", 3).ok());
  const auto missing = files::checkRegularFile(root_ / "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().errorNumber, ENOENT);
}

TEST_F(FilesTest, AReaderHandsOutPeekedBytesFirst) {
  ASSERT_TRUE(files::writeAtomically(root_ / "text", "abcdefgh"));
  auto reader = files::FileReader::open(root_ / "text", 8);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->peek(3), "abc");
  // Peeking does not advance the reader: this result starts at "a" again, and so does the first
  // read below.
  EXPECT_EQ(reader->peek(100), "abcdefgh") << "no more than the file holds";
  char buffer[5];
  ASSERT_EQ(reader->read(buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  // The 8 bytes come through the 5-byte buffer as 5, then 3, then 0.
  ASSERT_EQ(reader->read(buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "fgh");
  EXPECT_EQ(reader->read(buffer), 0) << "end of file";

  // A file that grows past the limit once opened: the bytes within it, then the failure.
  auto growing = files::FileReader::open(root_ / "text", 10);
  ASSERT_TRUE(growing);
  // The file had 8 bytes when opened under a limit of 10; this makes it 11, which the check at
  // opening could not foresee.
  std::ofstream(root_ / "text", std::ios::app) << "ijk";
  EXPECT_EQ(growing->peek(11), "abcdefghij") << "peeking stops at the limit";
  ASSERT_EQ(growing->read(buffer), 5);
  ASSERT_EQ(growing->read(buffer), 5);
  // The two reads before handed out the 10 permitted bytes. The eleventh is reported as an error,
  // not as an end of file, so a cut-off file cannot pass for a complete one.
  EXPECT_EQ(growing->read(buffer), -1) << "and the failure comes with the next read";
  EXPECT_EQ(errno, EFBIG);
  const auto tooLarge = files::FileReader::open(root_ / "text", 10);
  ASSERT_FALSE(tooLarge) << "a file above the limit is refused unread";
  EXPECT_EQ(tooLarge.error().errorNumber, EFBIG);
  EXPECT_EQ(tooLarge.error().description, "the file is larger than 10 bytes");
  EXPECT_FALSE(files::FileReader::open(root_ / "none", 8));
}

TEST_F(FilesTest, RemovesFilesAndWholeFolders) {
  ASSERT_TRUE(files::createDirectories(root_ / "tree" / "inner"));
  ASSERT_TRUE(files::writeAtomically(root_ / "tree" / "inner" / "leaf", "x"));
  ASSERT_TRUE(files::writeAtomically(root_ / "single", "x"));

  EXPECT_TRUE(files::remove(root_ / "single"));
  EXPECT_TRUE(files::remove(root_ / "tree"));
  EXPECT_FALSE(files::exists(root_ / "tree"));
  EXPECT_FALSE(files::remove(root_ / "tree")) << "nothing left to remove";
}

TEST_F(FilesTest, MoveRenamesOverTheTarget) {
  ASSERT_TRUE(files::writeAtomically(root_ / "from", "new"));
  ASSERT_TRUE(files::writeAtomically(root_ / "to", "old"));
  EXPECT_TRUE(files::move(root_ / "from", root_ / "to"));
  EXPECT_EQ(files::read(root_ / "to"), "new");
  EXPECT_FALSE(files::exists(root_ / "from"));
  // The first move used up the source, so there is nothing left to rename.
  EXPECT_FALSE(files::move(root_ / "from", root_ / "elsewhere"));
}

}  // namespace
}  // namespace platform
