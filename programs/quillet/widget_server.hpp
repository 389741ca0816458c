#pragma once

// WidgetServer: `quillet serve`, the widget host as a daemon for a few placed widgets.
//
// Invariants:
//  1. Each instance is rendered once at start, then again whenever its kind's reload file in
//     the group container changes, and when the date of an `after` policy comes; a `never`
//     policy waits for reloads only.
//  2. Each render replaces the PNG and its sidecar atomically and then prints one line
//     "rendered KIND FAMILY PATH", so a reader of the line finds both files whole.
//  3. At most one `after` wake-up is pending per instance: a new rendering cancels the last.
// Everything runs on the loop's thread (the watchers report there).

#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/foundation/file_watcher.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/widgets/widget_host.hpp"
#include "programs/quillet/quillet_options.hpp"

namespace quillet {

class WidgetServer {
 public:
  /// `instances` name configurations of `host` (checked by the caller).
  WidgetServer(const platform::widgets::WidgetHost& host, std::vector<WidgetInstance> instances,
               platform::widgets::RenderOptions options, std::filesystem::path folder,
               std::filesystem::path groupContainer, platform::RunLoop& loop, std::ostream& out,
               std::ostream& err);

  /// Renders every instance and starts the watchers; false when a watcher cannot start.
  bool start();

 private:
  struct Placed {
    WidgetInstance instance;
    const platform::widgets::WidgetConfiguration* configuration;
    std::optional<platform::RunLoop::ScheduledId> wakeUp;
  };

  void renderInstance(Placed& placed);

  const platform::widgets::WidgetHost& host_;
  std::vector<Placed> placed_;
  platform::widgets::RenderOptions options_;
  std::filesystem::path folder_;
  std::filesystem::path groupContainer_;
  platform::RunLoop& loop_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::unique_ptr<platform::FileWatcher>> watchers_;
};

}  // namespace quillet
