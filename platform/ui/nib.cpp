/*
 * Maps names to builder functions and turns a named nib into view trees. The registry's mutex
 * guards the map; instantiate copies the builder out, runs it, then wakes each returned tree,
 * parents before their children.
 */
#include "platform/ui/nib.hpp"

#include "platform/ui/view.hpp"

namespace platform {

namespace {

void awakeTree(View& view) {
  view.awakeFromNib();
  for (const auto& child : view.nibChildren()) awakeTree(*child);
}

}  // namespace

NibRegistry& NibRegistry::main() {
  static NibRegistry registry;
  return registry;
}

// A name added twice keeps the later builder; the result is true either way.
bool NibRegistry::add(const std::string& name, Builder builder) {
  std::lock_guard lock(mutex_);
  nibs_[name] = std::move(builder);
  return true;
}

bool NibRegistry::contains(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return nibs_.find(name) != nibs_.end();
}

void NibRegistry::remove(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (auto it = nibs_.find(name); it != nibs_.end()) nibs_.erase(it);
}

Nib::Nib(std::string name, NibRegistry& registry) : name_(std::move(name)), registry_(&registry) {
  if (!registry.contains(name_)) fatalError("Could not load a nib named '" + name_ + "'");
}

std::vector<std::shared_ptr<View>> Nib::instantiate(const NibOwner& owner) const {
  // Copied so that the builder can use the same registry, for a nested nib say, without taking a
  // lock already held.
  NibRegistry::Builder builder;
  {
    std::lock_guard lock(registry_->mutex_);
    builder = registry_->nibs_.find(name_)->second;  // built outside the lock
  }
  auto views = builder(owner);
  for (const auto& view : views) {
    if (view) awakeTree(*view);
  }
  return views;
}

}  // namespace platform
