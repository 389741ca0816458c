#include "platform/foundation/sandbox.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/files.hpp"

namespace platform {
namespace {

TEST(SandboxTest, DataFolderComesFromTheEnvironment) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> environment;
    std::filesystem::path expected;
  };
  const std::vector<Row> rows = {
      {"explicit folder wins over everything",
       {{"KORVANE_DATA_DIR", "/data/k"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
       "/data/k"},
      {"XDG data home next", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/korvane"},
      {"home fallback", {{"HOME", "/home/u"}}, "/home/u/.local/share/korvane"},
      {"empty values are ignored",
       {{"KORVANE_DATA_DIR", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.local/share/korvane"},
      {"relative values are ignored",
       {{"KORVANE_DATA_DIR", "rel"}, {"XDG_DATA_HOME", "x/y"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/korvane"},
  };
  for (const Row& row : rows) {
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = row.environment.find(name);
      return found == row.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(Sandbox::dataDirectoryFrom(lookup), row.expected) << row.what;
  }
}

TEST(SandboxTest, CreatesItsFoldersOnFirstUse) {
  const files::ScratchDirectory scratch("korvane-sandbox-test");
  const auto& root = scratch.path();
  const Sandbox sandbox(root / "data");
  EXPECT_FALSE(files::exists(root / "data")) << "nothing is created before it is asked for";

  EXPECT_EQ(sandbox.documents(), root / "data" / "Documents");
  EXPECT_EQ(sandbox.preferences(), root / "data" / "Library" / "Preferences");
  EXPECT_EQ(sandbox.caches(), root / "data" / "Library" / "Caches");
  EXPECT_EQ(sandbox.groupContainer("group.test"), root / "data" / "Group" / "group.test");
  for (const auto& folder : {sandbox.documents(), sandbox.preferences(), sandbox.caches(),
                             sandbox.groupContainer("group.test")}) {
    EXPECT_TRUE(files::isDirectory(folder)) << folder;
  }
}

TEST(SandboxDeathTest, GroupIdentifierCannotLeaveTheGroupFolder) {
  const Sandbox sandbox("/nonexistent-korvane-test");
  EXPECT_DEATH(sandbox.groupContainer("../escape"), "Invalid app-group identifier");
  EXPECT_DEATH(sandbox.groupContainer(".."), "Invalid app-group identifier");
  EXPECT_DEATH(sandbox.groupContainer(""), "Invalid app-group identifier");
}

}  // namespace
}  // namespace platform
