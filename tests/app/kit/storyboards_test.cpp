/*
 * Checks how a storyboard is picked for a device family. The name choice is tested first against a
 * local registry, then the accessors that look in the process-wide registry and keep what they
 * found.
 */
#include "app/kit/storyboards.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"

namespace korvane {
namespace {

TEST(StoryboardChoiceTest, TheTabletVariantIsUsedOnlyWhereItExists) {
  platform::StoryboardRegistry registry;
  const auto scene = [] { return std::make_shared<platform::ViewController>(); };
  // Only Main gets an entry with the suffix, so the rows below can tell a tablet's own variant
  // from the fallback to the base.
  registry.add("Main", "Tabs", scene);
  registry.add("Main_pad", "Tabs", scene);
  registry.add("Settings", "Main", scene);
  struct Row {
    std::string_view base;
    bool tablet;
    std::string chosen;
  };
  const Row rows[] = {
      {"Main", true, "Main_pad"},      // a tablet with a "_pad" variant
      {"Settings", true, "Settings"},  // a tablet without one: the base
      {"Main", false, "Main"},         // a phone: the suffix is empty
      {"Settings", false, "Settings"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(storyboardName(row.base, row.tablet, registry), row.chosen)
        << row.base << (row.tablet ? " on a tablet" : " on a phone");
  }
  EXPECT_EQ(storyboardSuffix(true), "_pad");
  EXPECT_EQ(storyboardSuffix(false), "");
}

TEST(StoryboardsTest, EachStoryboardIsChosenOnceForEachDeviceFamily) {
  platform::testing::TaskEnvironment env;
  // This registry is shared by the whole process, so entries added here stay after the test unless
  // they are removed.
  auto& registry = platform::StoryboardRegistry::main();
  const auto scene = [] { return std::make_shared<platform::ViewController>(); };
  registry.add("Controls", "Sheet", scene);
  registry.add("Controls_pad", "Sheet", scene);
  const auto tablet = platform::UserInterfaceIdiom::pad;
  const platform::Storyboard& first = Storyboards::controls(tablet);
  EXPECT_EQ(first.name(), "Controls_pad");
  EXPECT_EQ(&Storyboards::controls(tablet), &first);  // kept for the process
  EXPECT_EQ(Storyboards::controls(platform::UserInterfaceIdiom::phone).name(), "Controls");
  // With the variant gone, a fresh choice would fall back to Controls; still getting Controls_pad
  // shows that the first choice is kept.
  registry.remove("Controls_pad");
  EXPECT_EQ(Storyboards::controls(tablet).name(), "Controls_pad");
}

// The statement runs in a child process, so the environment is built inside it and the stop does
// not end the test run.
TEST(StoryboardsDeathTest, AStoryboardTheBundleLacksStopsTheProgram) {
  EXPECT_DEATH(
      {
        platform::testing::TaskEnvironment env;
        Storyboards::trip(platform::UserInterfaceIdiom::phone);
      },
      "storyboard named 'Trip'");
}

}  // namespace
}  // namespace korvane
