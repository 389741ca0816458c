#include "platform/foundation/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  files::ScratchDirectory scratch_{"korvane-files-test"};
  const std::filesystem::path& root_ = scratch_.path();
};

TEST_F(FilesTest, CreatesFoldersWithTheirParents) {
  const auto nested = root_ / "a" / "b" / "c";
  EXPECT_FALSE(files::exists(nested));
  EXPECT_TRUE(files::createDirectories(nested));
  EXPECT_TRUE(files::isDirectory(nested));
  EXPECT_TRUE(files::createDirectories(nested)) << "an existing folder is fine";

  ASSERT_TRUE(files::writeAtomically(root_ / "plain", "x"));
  EXPECT_FALSE(files::createDirectories(root_ / "plain" / "child")) << "a file is in the way";
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  const auto path = root_ / "settings.json";
  ASSERT_TRUE(files::writeAtomically(path, "first, longer content"));
  ASSERT_TRUE(files::writeAtomically(path, "second"));
  EXPECT_EQ(files::read(path), "second");
  EXPECT_EQ(files::size(path), 6u);
  EXPECT_EQ(files::list(root_), std::vector<files::Path>{path});
}

TEST_F(FilesTest, AtomicWriteKeepsBytesExactly) {
  std::string bytes;
  for (int i = 0; i < 256 * 300; ++i) bytes.push_back(static_cast<char>(i % 256));
  const auto path = root_ / "binary";
  ASSERT_TRUE(files::writeAtomically(path, bytes));
  EXPECT_EQ(files::read(path), bytes);
  ASSERT_TRUE(files::writeAtomically(path, ""));
  EXPECT_EQ(files::read(path), "");
  EXPECT_EQ(files::size(path), 0u);
}

TEST_F(FilesTest, FailedAtomicWriteLeavesTheOldFile) {
  const auto folder = root_ / "locked";
  ASSERT_TRUE(files::createDirectories(folder));
  const auto path = folder / "keep";
  ASSERT_TRUE(files::writeAtomically(path, "old"));
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  if (::geteuid() == 0) {
    ::chmod(folder.c_str(), 0700);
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
  errno = 0;
  EXPECT_FALSE(files::read(root_ / "ten", 9));
  EXPECT_EQ(errno, EFBIG);
  errno = 0;
  EXPECT_FALSE(files::read("/dev/zero", 1 << 20)) << "a stream without end";
  EXPECT_EQ(errno, EFBIG);
}

TEST_F(FilesTest, AReaderHandsOutPeekedBytesFirst) {
  ASSERT_TRUE(files::writeAtomically(root_ / "text", "abcdefgh"));
  auto reader = files::FileReader::open(root_ / "text", 8);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->peek(3), "abc");
  EXPECT_EQ(reader->peek(100), "abcdefgh") << "no more than the file holds";
  char buffer[5];
  ASSERT_EQ(reader->read(buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  ASSERT_EQ(reader->read(buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "fgh");
  EXPECT_EQ(reader->read(buffer), 0) << "end of file";

  auto small = files::FileReader::open(root_ / "text", 4);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->peek(8), "abcd") << "peeking stops at the limit";
  ASSERT_EQ(small->read(buffer), 4);
  EXPECT_EQ(small->read(buffer), -1) << "and the failure comes with the next read";
  EXPECT_EQ(errno, EFBIG);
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
  EXPECT_FALSE(files::move(root_ / "from", root_ / "elsewhere"));
}

}  // namespace
}  // namespace platform
