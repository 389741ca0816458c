/*
 * Keeps scene builders under a storyboard name and scene identifier and turns them into new
 * controllers on request. add() files a builder in the registry; a Storyboard checks its name when
 * constructed, then copies a builder out under the lock and runs it after the lock is released.
 * Both instantiate methods end in build(), which attaches the view loader and wakes the
 * controller. The registry's mutex is not recursive, so code that holds it must not call another
 * registry method that locks.
 */
#include "platform/ui/storyboard.hpp"

#include "platform/ui/view.hpp"

namespace platform {

StoryboardRegistry& StoryboardRegistry::main() {
  static StoryboardRegistry registry;
  return registry;
}

bool StoryboardRegistry::add(const std::string& storyboard, const std::string& identifier,
                             Builder builder, bool initial) {
  std::lock_guard lock(mutex_);
  // operator[] makes the entry on the first scene, which is what makes the storyboard exist for
  // containsStoryboard().
  Content& content = storyboards_[storyboard];
  content.scenes[identifier] = std::move(builder);
  // The last scene added as initial wins; adding a scene without the flag leaves the earlier
  // choice in place.
  if (initial) content.initial = identifier;
  return true;
}

bool StoryboardRegistry::add(const std::string& storyboard, const std::string& identifier,
                             std::function<std::shared_ptr<ViewController>()> make, bool initial) {
  // Takes no lock here, because the other overload locks the same mutex.
  return add(
      storyboard, identifier,
      [make = std::move(make)] {
        // make() runs once for each instantiation, and the empty loader tells build() to leave the
        // controller's own view loading alone.
        return Scene{make(), {}};
      },
      initial);
}

bool StoryboardRegistry::containsStoryboard(std::string_view storyboard) const {
  std::lock_guard lock(mutex_);
  return storyboards_.find(storyboard) != storyboards_.end();
}

bool StoryboardRegistry::containsScene(std::string_view storyboard,
                                       std::string_view identifier) const {
  std::lock_guard lock(mutex_);
  auto it = storyboards_.find(storyboard);
  return it != storyboards_.end() && it->second.scenes.find(identifier) != it->second.scenes.end();
}

std::vector<std::string> StoryboardRegistry::sceneIdentifiers(std::string_view storyboard) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> identifiers;
  if (auto it = storyboards_.find(storyboard); it != storyboards_.end()) {
    for (const auto& [identifier, builder] : it->second.scenes) identifiers.push_back(identifier);
  }
  return identifiers;
}

void StoryboardRegistry::remove(std::string_view storyboard) {
  std::lock_guard lock(mutex_);
  if (auto it = storyboards_.find(storyboard); it != storyboards_.end()) storyboards_.erase(it);
}

Storyboard::Storyboard(std::string name, StoryboardRegistry& registry)
    : name_(std::move(name)), registry_(&registry) {
  if (!registry.containsStoryboard(name_)) {
    fatalError("Could not find a storyboard named '" + name_ + "' in the bundle");
  }
}

std::shared_ptr<ViewController> Storyboard::build(
    const StoryboardRegistry::Builder& builder) const {
  Scene scene = builder();
  if (!scene.controller) fatalError("A scene of storyboard '" + name_ + "' built no controller");
  // Attached before awakeFromNib(), so the loader is already in place if that call asks for the
  // view.
  if (scene.loadView) scene.controller->setViewLoader(std::move(scene.loadView));
  scene.controller->awakeFromNib();
  return scene.controller;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(
    std::string_view identifier) const {
  StoryboardRegistry::Builder builder;
  {
    std::lock_guard lock(registry_->mutex_);
    const auto& content = registry_->storyboards_.find(name_)->second;
    auto it = content.scenes.find(identifier);
    if (it == content.scenes.end()) {
      fatalError("Storyboard '" + name_ + "' doesn't contain a view controller with identifier '" +
                 std::string(identifier) + "'");
    }
    builder = it->second;  // built outside the lock: a builder may instantiate other scenes
  }
  return build(builder);
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() const {
  // Copied out in its own scope, since instantiateViewController() locks the same mutex again.
  std::string initial;
  {
    std::lock_guard lock(registry_->mutex_);
    initial = registry_->storyboards_.find(name_)->second.initial;
  }
  if (initial.empty()) fatalError("Storyboard '" + name_ + "' has no initial view controller");
  return instantiateViewController(initial);
}

}  // namespace platform
