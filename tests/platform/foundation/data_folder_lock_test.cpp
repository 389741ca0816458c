// The data folder's lock where its file cannot be made: a folder its user may not write, without
// an app.lock, admits one app at a time by locking the folder itself.

#include "platform/foundation/data_folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

// What the child below found, as its exit status.
enum ChildOutcome { kBothAsExpected = 0, kCannotSwitchUser, kFirstRefused, kSecondNotInUse };

TEST(DataFolderLockTest, AFolderNobodyMayWriteIsLockedItselfWhenItHasNoLockFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder root cannot write needs another user";
  files::ScratchDirectory scratch{"data-folder-lock"};
  const std::filesystem::path data = scratch.path() / "data";
  ASSERT_TRUE(files::createDirectories(data));
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0555), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::syscall(SYS_setresuid, 65534, 65534, 65534) != 0) ::_exit(kCannotSwitchUser);
    auto first = DataFolderLock::acquire(data);
    if (!first.ok()) ::_exit(kFirstRefused);
    // A second app, here a second descriptor: the folder's lock is taken.
    auto second = DataFolderLock::acquire(data);
    ::_exit(!second.ok() && second.error().inUse ? kBothAsExpected : kSecondNotInUse);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kBothAsExpected);
  EXPECT_FALSE(std::filesystem::exists(data / DataFolderLock::kFileName));
}

}  // namespace
}  // namespace platform
