#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/widgets/widget_center.hpp"
#include "tests/support/folder_removals.hpp"

namespace platform::widgets {
namespace {

// The writers an app runs while its data folder is renamed or removed under it: settings in the
// program's domain and in the group's suite, widget reloads and the sandbox's own folders. None of
// them brings anything back at the old path.
TEST(DataFolderGoneTest, NoWriterMakesAnythingAtTheOldPath) {
  for (const auto& removal : korvane::testing_support::kFolderRemovals) {
    SCOPED_TRACE(removal.what);
    const files::ScratchDirectory scratch("korvane-data-folder-gone");
    const files::Path data = scratch.path() / "data";
    const Sandbox sandbox(data);
    const std::string group = "group.test";
    sandbox.documents();  // made at launch, before the anchor
    const files::CreationAnchor anchor(data);
    auto standard = UserDefaults::standard(sandbox);
    auto shared = UserDefaults::suite(sandbox, group);
    auto clock = std::make_shared<VirtualClock>(Date::fromUnixTime(1700000000));
    WidgetCenter center(sandbox.groupContainer(group), clock);
    center.reloadTimelines("org.example.quickStartWidget");
    ASSERT_TRUE(files::exists(data / "Group" / group / "WidgetKit"));

    ASSERT_TRUE(removal.takeAway(data, scratch.path() / "elsewhere"));
    standard->set(true, "afterwards");
    standard->synchronize();
    shared->set(true, "afterwards");
    shared->synchronize();
    center.reloadTimelines("org.example.quickStartWidget");
    WidgetCenter(sandbox.groupContainer(group), clock).reloadTimelines("org.example.lastTrip");
    UserDefaults::suite(sandbox, "another")->set(std::int64_t{1}, "key");
    sandbox.caches();
    sandbox.temporary();
    EXPECT_FALSE(files::exists(data));
  }
}

}  // namespace
}  // namespace platform::widgets
