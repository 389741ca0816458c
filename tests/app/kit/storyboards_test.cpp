#include "app/kit/storyboards.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/application.hpp"

namespace korvane {
namespace {

TEST(StoryboardChoiceTest, TheTabletVariantIsUsedOnlyWhereItExists) {
  platform::StoryboardRegistry registry;
  const auto scene = [] { return std::make_shared<platform::ViewController>(); };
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

TEST(StoryboardsTest, EachStoryboardIsChosenOnceForTheDevice) {
  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  auto app = platform::Application::create(platform::DeviceProfile::tablet(), center);
  auto& registry = platform::StoryboardRegistry::main();
  const auto scene = [] { return std::make_shared<platform::ViewController>(); };
  registry.add("Controls", "Sheet", scene);
  registry.add("Controls_pad", "Sheet", scene);
  const platform::Storyboard& first = Storyboards::controls();
  EXPECT_EQ(first.name(), "Controls_pad");
  EXPECT_EQ(&Storyboards::controls(), &first);  // kept for the process
  registry.remove("Controls_pad");
  EXPECT_EQ(Storyboards::controls().name(), "Controls_pad");
}

TEST(StoryboardsDeathTest, AStoryboardTheBundleLacksStopsTheProgram) {
  EXPECT_DEATH(
      {
        platform::testing::TaskEnvironment env;
        platform::NotificationCenter center;
        auto app = platform::Application::create(platform::DeviceProfile::phone(), center);
        Storyboards::trip();
      },
      "storyboard named 'Trip'");
}

}  // namespace
}  // namespace korvane
