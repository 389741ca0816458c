/*
 * Keeps placed widgets drawn in a folder while the run loop runs. start watches one reload file
 * per kind and draws everything once; after that, a change to such a file or a timer set from the
 * last policy leads back to renderInstance. Timers remember a widget by its position, so placed_
 * must keep its order.
 */
#include "programs/quillet/widget_server.hpp"

#include <set>

#include "platform/widgets/widget_center.hpp"
#include "programs/quillet/widget_files.hpp"

namespace quillet {

WidgetServer::WidgetServer(const platform::widgets::WidgetHost& host,
                           std::vector<WidgetInstance> instances,
                           platform::widgets::RenderOptions options, std::filesystem::path folder,
                           std::filesystem::path groupContainer, platform::RunLoop& loop,
                           std::ostream& out, std::ostream& err)
    : host_(host),
      options_(options),
      folder_(std::move(folder)),
      groupContainer_(std::move(groupContainer)),
      loop_(loop),
      out_(out),
      err_(err) {
  for (WidgetInstance& instance : instances) {
    // Looked up before the instance is moved from. Later code uses the pointer unchecked, so
    // callers must pass kinds the host knows.
    const auto* configuration = host_.configuration(instance.kind);
    placed_.push_back(Placed{std::move(instance), configuration, std::nullopt});
  }
}

bool WidgetServer::start() {
  std::set<std::string> watchedKinds;
  for (std::size_t index = 0; index < placed_.size(); ++index) {
    const std::string& kind = placed_[index].configuration->kind();
    // Two families of one kind share a watcher, whose callback draws both.
    if (!watchedKinds.insert(kind).second) continue;
    const auto reloadFile = platform::widgets::reloadFilePath(groupContainer_, kind);
    if (!reloadFile) continue;  // not one path component: nothing can ask to reload it
    std::error_code error;
    std::filesystem::create_directories(reloadFile->parent_path(), error);
    auto watcher = std::make_unique<platform::FileWatcher>(*reloadFile, loop_, [this, kind] {
      for (Placed& placed : placed_) {
        if (placed.configuration->kind() == kind) renderInstance(placed);
      }
    });
    if (!watcher->valid()) {
      err_ << "quillet: cannot watch " << reloadFile->string() << ": " << watcher->error() << "\n";
      return false;
    }
    watchers_.push_back(std::move(watcher));
  }
  // Runs after the watchers are made, so the reload files are already watched during the first
  // drawing. A failed drawing does not make start fail.
  for (Placed& placed : placed_) renderInstance(placed);
  return true;
}

void WidgetServer::renderInstance(Placed& placed) {
  // Without this, a reload before the timer's date would leave the old timer running beside the
  // new one.
  if (placed.wakeUp) loop_.cancel(*placed.wakeUp);
  placed.wakeUp.reset();
  platform::widgets::RenderOptions options = options_;
  options.family = placed.instance.family;
  const auto picture =
      instancePicturePath(folder_, placed.configuration->kind(), placed.instance.family);
  const auto result = renderToFiles(host_, *placed.configuration, options, picture);
  if (!result.ok()) {
    err_ << "quillet: " << placed.configuration->kind() << " "
         << platform::widgets::name(placed.instance.family) << ": " << result.error() << "\n";
    // No timer is set after a failure, so the next try waits for a reload.
    return;
  }
  out_ << "rendered " << placed.configuration->kind() << " "
       << platform::widgets::name(placed.instance.family) << " " << picture.string() << std::endl;
  const auto& policy = result->policy;
  if (policy.kind() == platform::widgets::ReloadPolicy::Kind::after) {
    // `placed` must be an element of placed_ itself, not a copy; for the third one the difference
    // is 2.
    const std::size_t index = static_cast<std::size_t>(&placed - placed_.data());
    placed.wakeUp =
        loop_.schedule(*policy.date(), [this, index] { renderInstance(placed_[index]); });
  }
}

}  // namespace quillet
